/*
 * Seals a small block of bytes with AES-256-GCM so that it opens again only with the same secret
 * file and the same machine id. proteger() and desproteger() both get their key from
 * clave_envoltura(), which reads the secret file and runs it through hkdf() with the machine id as
 * salt. The key is derived anew on each call and not kept in the object. A seal is laid out as
 * version byte, nonce, ciphertext and tag, and both directions compute their offsets from that
 * order. Failures come back as text, not as exceptions of this code.
 */
#include "plataforma/proteccion_clave.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <algorithm>
#include <array>
#include <memory>

#include "plataforma/archivos.hpp"

namespace tindali {
namespace {

// First byte of every seal; desproteger() refuses any other value, so raising it makes existing
// seals unreadable unless the old layout is still accepted there.
constexpr std::uint8_t kVersionSello = 1;

// Holds azar_ by reference: the Azar passed in must outlive this object.
class SelloUsuario final : public ProteccionClave {
public:
  SelloUsuario(std::filesystem::path carpeta_secreto, std::filesystem::path archivo_id_maquina, Azar& azar)
      : carpeta_secreto_(std::move(carpeta_secreto)), archivo_id_maquina_(std::move(archivo_id_maquina)), azar_(azar) {}

  std::expected<std::vector<std::uint8_t>, std::string> proteger(std::span<const std::uint8_t> datos) override;
  std::expected<std::vector<std::uint8_t>, std::string> desproteger(std::span<const std::uint8_t> sello) override;

private:
  std::filesystem::path ruta_secreto() const { return carpeta_secreto_ / "secreto"; }
  std::expected<std::vector<std::uint8_t>, std::string> clave_envoltura(bool crear_si_falta);

  std::filesystem::path carpeta_secreto_;
  std::filesystem::path archivo_id_maquina_;
  Azar& azar_;
};
// Sizes in bytes. They fix the seal's layout and the accepted length of the secret file, so
// changing one breaks what is already on disk.
constexpr std::size_t kNonce = 12, kEtiqueta = 16, kSecreto = 32;

// Authenticated with the seal but not stored in it. Both texts take part, so a change to
// kDescripcion also makes existing seals fail to open, just as one to kEntropia does.
std::string datos_adicionales() {
  return std::string(ProteccionClave::kDescripcion) + std::string(ProteccionClave::kEntropia);
}

// Trailing newlines and spaces are cut so that "abc\n" and "abc" give the same salt. Any other
// difference in the id yields another key, and old seals stop opening.
std::string id_maquina(const std::filesystem::path& archivo) {
  auto c = leer_archivo(archivo);
  std::string id(c.bytes.begin(), c.bytes.end());
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;  // empty when the system has none: the seal then binds to the user only
}

struct LiberarKdf { void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); } };
struct LiberarCipher { void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); } };

// HKDF-SHA256 with a 32-byte result, the key length AES-256 needs. The same three inputs give the
// same key, which is what lets a seal be opened later without storing its key.
std::expected<std::vector<std::uint8_t>, std::string> hkdf(std::span<const std::uint8_t> secreto, std::string_view sal,
                                                           std::string_view info) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (!kdf) return std::unexpected(std::string("HKDF no disponible"));
  std::unique_ptr<EVP_KDF_CTX, LiberarKdf> ctx(EVP_KDF_CTX_new(kdf));
  // The context keeps its own reference to the algorithm, so ours can be dropped at once, before
  // either return.
  EVP_KDF_free(kdf);
  if (!ctx) return std::unexpected(std::string("HKDF no disponible"));
  char digest[] = "SHA256";
  // OSSL_PARAM takes non-const pointers and copies nothing: these local copies must stay alive and
  // unmoved until EVP_KDF_derive returns.
  std::string s(sal), i(info);
  std::vector<std::uint8_t> k(secreto.begin(), secreto.end());
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, k.data(), k.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, s.data(), s.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, i.data(), i.size()),
      OSSL_PARAM_construct_end()};
  std::vector<std::uint8_t> salida(32);
  if (EVP_KDF_derive(ctx.get(), salida.data(), salida.size(), params) != 1)
    return std::unexpected(std::string("no se pudo derivar la clave"));
  return salida;
}

// Only proteger() passes true. When opening, a newly made secret could not match the existing
// seal, so a missing file is reported instead of being replaced.
std::expected<std::vector<std::uint8_t>, std::string> SelloUsuario::clave_envoltura(bool crear_si_falta) {
  const auto ruta = ruta_secreto();
  auto c = leer_archivo(ruta);
  if (c.estado == LecturaArchivo::NoExiste && crear_si_falta) {
    if (auto r = crear_carpeta(carpeta_secreto_, 0700); !r) return std::unexpected(r.error());
    std::array<std::uint8_t, kSecreto> nuevo{};
    azar_.llenar(nuevo);
    auto creado = crear_exclusivo(ruta, nuevo, 0600);
    // Tests for an error, not for the bool inside: a result of false means the file was already
    // there, and goes on to the read below.
    if (!creado) return std::unexpected(creado.error());
    // Whether we won or another process did, the file on disk is the secret.
    c = leer_archivo(ruta);
  }
  if (c.estado == LecturaArchivo::NoExiste) return std::unexpected("falta el secreto del usuario " + ruta.string());
  if (c.estado == LecturaArchivo::Error) return std::unexpected(ruta.string() + ": " + c.error);
  // Any length other than 32 is refused here; deriving from a truncated file would give a wrong
  // key and a misleading error later.
  if (c.bytes.size() != kSecreto) return std::unexpected("secreto del usuario inválido " + ruta.string());
  return hkdf(c.bytes, id_maquina(archivo_id_maquina_), kEntropia);
}

std::expected<std::vector<std::uint8_t>, std::string> SelloUsuario::proteger(std::span<const std::uint8_t> datos) {
  auto clave = clave_envoltura(true);
  if (!clave) return std::unexpected(clave.error());
  // 32 bytes of data make a seal of 1 + 12 + 32 + 16 = 61 bytes, with the ciphertext at offset 13
  // and the tag at 45.
  std::vector<std::uint8_t> sello(1 + kNonce + datos.size() + kEtiqueta);
  sello[0] = kVersionSello;
  // A fresh nonce for each seal: the wrapping key is the same every time, and GCM must not repeat
  // a nonce under one key.
  azar_.llenar(std::span(sello).subspan(1, kNonce));
  std::unique_ptr<EVP_CIPHER_CTX, LiberarCipher> ctx(EVP_CIPHER_CTX_new());
  const std::string aad = datos_adicionales();
  int n = 0;
  // The order is fixed by GCM: key and nonce, then the additional data (null output), then the
  // text, and the tag only after the final step. The && chain stops at the first failure,
  // including a null ctx.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave->data(), sello.data() + 1) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), sello.data() + 1 + kNonce, &n, datos.data(), static_cast<int>(datos.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), sello.data() + 1 + kNonce + n, &n) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kEtiqueta,
                                sello.data() + 1 + kNonce + datos.size()) == 1;
  std::fill(clave->begin(), clave->end(), 0);
  if (!ok) return std::unexpected(std::string("no se pudo sellar la clave"));
  return sello;
}

std::expected<std::vector<std::uint8_t>, std::string> SelloUsuario::desproteger(std::span<const std::uint8_t> sello) {
  // The shortest seal is 29 bytes, one of empty data. The size check comes first so that sello[0]
  // is never read from an empty span, and so that the subtraction for largo cannot wrap around.
  if (sello.size() < 1 + kNonce + kEtiqueta || sello[0] != kVersionSello)
    return std::unexpected(std::string("el archivo no es una clave sellada"));
  auto clave = clave_envoltura(false);
  if (!clave) return std::unexpected(clave.error());
  const std::size_t largo = sello.size() - 1 - kNonce - kEtiqueta;
  std::vector<std::uint8_t> datos(largo);
  std::array<std::uint8_t, kEtiqueta> etiqueta{};
  // Copied out because the control call takes a non-const pointer and the seal is const.
  std::copy_n(sello.end() - kEtiqueta, kEtiqueta, etiqueta.begin());
  std::unique_ptr<EVP_CIPHER_CTX, LiberarCipher> ctx(EVP_CIPHER_CTX_new());
  const std::string aad = datos_adicionales();
  int n = 0;
  // Mirrors proteger(), except that the tag is supplied before the final step, which is where it
  // is compared. A different secret, machine id, additional text or altered byte makes that step
  // fail.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, clave->data(), sello.data() + 1) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), datos.data(), &n, sello.data() + 1 + kNonce, static_cast<int>(largo)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kEtiqueta, etiqueta.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), datos.data() + n, &n) == 1;
  std::fill(clave->begin(), clave->end(), 0);
  if (!ok) {
    // GCM writes plaintext before the tag is checked, so datos may already hold unverified bytes
    // here; they are wiped and never returned.
    std::fill(datos.begin(), datos.end(), 0);
    return std::unexpected(std::string("el sello no corresponde a este usuario y equipo"));
  }
  return datos;
}

}  // namespace

std::unique_ptr<ProteccionClave> proteccion_clave_del_sistema(const std::filesystem::path& carpeta_secreto,
                                                              const std::filesystem::path& archivo_id_maquina,
                                                              Azar& azar) {
  return std::make_unique<SelloUsuario>(carpeta_secreto, archivo_id_maquina, azar);
}

}  // namespace tindali
