#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plataforma/texto_ancho.hpp"
#include "pos_cmd.hpp"

// Windows hands the arguments over in UTF-16: read as such (never through the ANSI code page, which
// loses what it cannot spell) and turned into UTF-8. Standard output and error are binary: the bytes
// written are the bytes a script reads, no CR added before each LF.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> utf8;
  for (int i = 0; i < argc; ++i) utf8.push_back(tindali::utf8_de(argv[i]));
  std::vector<char*> punteros;
  for (auto& a : utf8) punteros.push_back(a.data());
  punteros.push_back(nullptr);
  return pos_cmd(argc, punteros.data());
}
