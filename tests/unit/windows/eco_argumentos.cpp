// Test helper: writes each argument it received (after its own name) on a line of its own, in
// hexadecimal UTF-8, so the test sees exactly how the child's C runtime split its command line.
#include <cstdio>
#include <string>

#include "plataforma/texto_ancho.hpp"

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    for (unsigned char c : tindali::utf8_de(argv[i])) std::printf("%02x", c);
    std::printf("\n");
  }
  return argc - 1;
}
