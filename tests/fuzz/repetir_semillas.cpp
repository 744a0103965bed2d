// Without libFuzzer (the g++ builds): feeds the seeds and a few generated extremes through the target.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n);

namespace {

void probar(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

std::string anidado(int niveles, const std::string& abre, const std::string& cierra, const std::string& centro = "") {
  std::string s;
  for (int i = 0; i < niveles; ++i) s += abre;
  s += centro;
  for (int i = 0; i < niveles; ++i) s += cierra;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int probados = 0;
  for (int i = 1; i < argc; ++i) {
    for (const auto& e : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream f(e.path(), std::ios::binary);
      probar(std::string(std::istreambuf_iterator<char>(f), {}));
      ++probados;
    }
  }
  // Deep nesting around the limit and far beyond it, in the members the till stores.
  for (int niveles : {250, 253, 254, 255, 256, 257, 100000}) {
    probar(anidado(niveles, "[", "]"));
    probar(R"({"token":"t","data":{"id":)" + anidado(niveles, "[", "]") + "}}");
    probar(R"({"sucursales":[{"id":1,"x":)" + anidado(niveles, "{\"a\":", "}", "1") + "}]}");
    probar(R"({"turno":)" + anidado(niveles, "{\"id\":", "}", "15") + "}");
    probados += 4;
  }
  std::printf("%d entradas sin fallas\n", probados);
  return 0;
}
