#include "actualizacion/firma_minisign.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace tindali {
namespace {

std::optional<std::vector<std::uint8_t>> base64(std::string_view texto) {
  std::vector<std::uint8_t> salida(texto.size());
  std::size_t tam = 0;
  if (sodium_base642bin(salida.data(), salida.size(), texto.data(), texto.size(), nullptr, &tam, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  salida.resize(tam);
  return salida;
}

// Lines without their ending (a trailing "\r" is dropped too).
std::vector<std::string_view> lineas(std::string_view texto) {
  std::vector<std::string_view> ls;
  while (!texto.empty()) {
    auto fin = texto.find('\n');
    auto l = texto.substr(0, fin);
    if (l.ends_with('\r')) l.remove_suffix(1);
    ls.push_back(l);
    if (fin == std::string_view::npos) break;
    texto.remove_prefix(fin + 1);
  }
  return ls;
}

struct Clave {
  std::array<std::uint8_t, 8> id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk;
};

std::optional<Clave> leer_clave(std::string_view clave_publica) {
  auto archivo = base64(clave_publica);
  if (!archivo) return std::nullopt;
  const auto ls = lineas({reinterpret_cast<const char*>(archivo->data()), archivo->size()});
  if (ls.size() < 2) return std::nullopt;
  auto bytes = base64(ls[1]);
  if (!bytes || bytes->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::nullopt;
  Clave c;
  std::memcpy(c.id.data(), bytes->data() + 2, 8);
  std::memcpy(c.pk.data(), bytes->data() + 10, c.pk.size());
  return c;
}

}  // namespace

std::expected<void, std::string> verificar_minisign(std::span<const std::uint8_t> datos, std::string_view firma,
                                                    std::string_view clave_publica) {
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium no pudo iniciar"));
  const auto clave = leer_clave(clave_publica);
  if (!clave) return std::unexpected(std::string("La clave pública de actualizaciones no es válida"));

  constexpr std::string_view kConfiable = "trusted comment: ";
  const auto ls = lineas(firma);
  if (ls.size() < 4 || !ls[2].starts_with(kConfiable))
    return std::unexpected(std::string("La firma del instalador está mal formada"));
  const auto sig = base64(ls[1]);
  const auto global = base64(ls[3]);
  if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
    return std::unexpected(std::string("La firma del instalador está mal formada"));
  const bool prehash = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehash && !((*sig)[0] == 'E' && (*sig)[1] == 'd'))
    return std::unexpected(std::string("La firma del instalador usa un algoritmo desconocido"));
  if (std::memcmp(sig->data() + 2, clave->id.data(), 8) != 0)
    return std::unexpected(std::string("El instalador está firmado con otra clave"));

  const std::uint8_t* firma_ed = sig->data() + 10;
  bool valida;
  if (prehash) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> resumen;
    crypto_generichash(resumen.data(), resumen.size(), datos.data(), datos.size(), nullptr, 0);
    valida = crypto_sign_verify_detached(firma_ed, resumen.data(), resumen.size(), clave->pk.data()) == 0;
  } else {
    valida = crypto_sign_verify_detached(firma_ed, datos.data(), datos.size(), clave->pk.data()) == 0;
  }
  if (!valida) return std::unexpected(std::string("La firma del instalador no es válida"));

  // The trusted comment is signed together with the signature itself.
  const auto comentario = ls[2].substr(kConfiable.size());
  std::vector<std::uint8_t> firmado(firma_ed, firma_ed + crypto_sign_BYTES);
  firmado.insert(firmado.end(), comentario.begin(), comentario.end());
  if (crypto_sign_verify_detached(global->data(), firmado.data(), firmado.size(), clave->pk.data()) != 0)
    return std::unexpected(std::string("El comentario de la firma del instalador no es válido"));
  return {};
}

}  // namespace tindali
