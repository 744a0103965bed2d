#include "plataforma/proteccion_clave.hpp"

#include <windows.h>
#include <dpapi.h>

#include <algorithm>

#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

// The key sealed by the data-protection service for the current user: clave.dat holds exactly the
// blob CryptProtectData returns, with the description "Tindali POS" and the program's entropy.
class ProteccionDpapi final : public ProteccionClave {
public:
  std::expected<std::vector<std::uint8_t>, std::string> proteger(std::span<const std::uint8_t> datos) override {
    DATA_BLOB entrada{static_cast<DWORD>(datos.size()), const_cast<BYTE*>(datos.data())};
    DATA_BLOB salida{};
    const std::wstring descripcion = utf16_de(kDescripcion);
    if (!CryptProtectData(&entrada, descripcion.c_str(), &entropia_, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &salida))
      return std::unexpected(texto_error_windows(GetLastError()));
    std::vector<std::uint8_t> sello(salida.pbData, salida.pbData + salida.cbData);
    LocalFree(salida.pbData);
    return sello;
  }

  std::expected<std::vector<std::uint8_t>, std::string> desproteger(std::span<const std::uint8_t> sello) override {
    // An empty file is no seal: refused here, with the system's text for invalid data, whatever a
    // version of the service would make of an empty blob.
    if (sello.empty()) return std::unexpected(texto_error_windows(ERROR_INVALID_DATA));
    DATA_BLOB entrada{static_cast<DWORD>(sello.size()), const_cast<BYTE*>(sello.data())};
    DATA_BLOB salida{};
    if (!CryptUnprotectData(&entrada, nullptr, &entropia_, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &salida)) {
      const DWORD e = GetLastError();
      return std::unexpected(texto_error_windows(e != ERROR_SUCCESS ? e : ERROR_INVALID_DATA));
    }
    std::vector<std::uint8_t> datos(salida.pbData, salida.pbData + salida.cbData);
    SecureZeroMemory(salida.pbData, salida.cbData);
    LocalFree(salida.pbData);
    return datos;
  }

private:
  DATA_BLOB entropia_{static_cast<DWORD>(kEntropia.size()),
                      reinterpret_cast<BYTE*>(const_cast<char*>(kEntropia.data()))};
};

}  // namespace

std::unique_ptr<ProteccionClave> proteccion_clave_del_sistema(const std::filesystem::path&,
                                                              const std::filesystem::path&, Azar&) {
  return std::make_unique<ProteccionDpapi>();
}

}  // namespace tindali
