// How the catalogue download reads the cloud's paged answers.
#include <gtest/gtest.h>

#include "sesion/paginas_nube.hpp"

namespace tindali {
namespace {

// Only a boolean true in hasMore counts; the text "true" and the number 1 do not. Without it the
// cursor is ignored even when present.
TEST(PaginasNube, SiguienteCursor) {
  struct Caso {
    const char* pagina;
    std::optional<std::string> cursor;
    bool mas;
  };
  for (const Caso& c : {Caso{R"({"hasMore":true,"nextCursor":"abc"})", "abc", true},
                        Caso{R"({"hasMore":true,"nextCursor":null})", std::nullopt, true},
                        Caso{R"({"hasMore":true,"nextCursor":7})", std::nullopt, true},
                        Caso{R"({"hasMore":true})", std::nullopt, true},
                        Caso{R"({"hasMore":"true","nextCursor":"abc"})", std::nullopt, false},
                        Caso{R"({"hasMore":1,"nextCursor":"abc"})", std::nullopt, false},
                        Caso{R"({"hasMore":false,"nextCursor":"abc"})", std::nullopt, false},
                        Caso{R"([true,"abc"])", std::nullopt, false}, Caso{"null", std::nullopt, false}}) {
    const Json p = Json::parse(c.pagina);
    // The two answers are checked separately because they can differ: a page may announce more and
    // carry no usable cursor, as with null or 7, and a caller has to handle that combination.
    EXPECT_EQ(siguiente_cursor(p), c.cursor) << c.pagina;
    EXPECT_EQ(anuncia_mas(p), c.mas) << c.pagina;
  }
}

// Only an integer that fits 64 signed bits is taken. Text, 3.0, a missing field or
// 9223372036854775808, one past the limit, all count as 1 page, while an explicit 0 is kept as 0.
TEST(PaginasNube, TotalPaginas) {
  struct Caso {
    const char* pagina;
    std::int64_t total;
  };
  for (const Caso& c : {Caso{R"({"totalPages":3})", 3}, Caso{R"({})", 1}, Caso{R"({"totalPages":"3"})", 1},
                        Caso{R"({"totalPages":3.0})", 1}, Caso{R"({"totalPages":9223372036854775807})", 9223372036854775807},
                        Caso{R"({"totalPages":9223372036854775808})", 1}, Caso{R"({"totalPages":0})", 0},
                        Caso{"[]", 1}}) {
    EXPECT_EQ(total_paginas(Json::parse(c.pagina)), c.total) << c.pagina;
  }
}

// The items must be an array under "data". A bare array at the top level, or data of another type,
// gives an empty list instead of an error.
TEST(PaginasNube, Elementos) {
  EXPECT_EQ(elementos_pagina(Json::parse(R"({"data":[1,2]})")).size(), 2u);
  for (const char* p : {R"({"data":{"a":1}})", R"({"data":"x"})", "[1,2]", "null"})
    EXPECT_TRUE(elementos_pagina(Json::parse(p)).empty()) << p;
}

}  // namespace
}  // namespace tindali
