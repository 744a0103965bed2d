#include <gtest/gtest.h>
TEST(Humo, Nada) { EXPECT_EQ(1, 1); }
