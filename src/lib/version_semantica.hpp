#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tindali {

// MAJOR.MINOR.PATCH[-pre.release][+build]; build metadata is ignored when comparing.
struct VersionSemantica {
  std::uint64_t mayor = 0, menor = 0, parche = 0;
  std::vector<std::string> previa;  // empty for a release, which ranks above any of its pre-releases

  std::strong_ordering operator<=>(const VersionSemantica& otra) const;
  bool operator==(const VersionSemantica& otra) const { return (*this <=> otra) == 0; }
};

// Absent when the text is not a semantic version (a leading "v" is tolerated).
std::optional<VersionSemantica> leer_version(std::string_view texto);

}  // namespace tindali
