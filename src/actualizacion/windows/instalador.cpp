// Windows: the signed .msi, installed by msiexec in passive mode. The till cannot run the installer
// itself (the upgrade replaces the till's own files), so it starts the relauncher, copied out of the
// install folder into the update's private folder, and ends: the relauncher waits for it to be gone,
// runs msiexec, and starts the installed program again.
#include "actualizacion/instalador.hpp"

#include <windows.h>
#include <aclapi.h>

#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

// An MSI is a compound file (OLE2) with this signature.
constexpr std::string_view kFirmaCompuesto{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kReinstalar =
    ": instala Tindali POS con su instalador para poder actualizarlo desde aquí. Tindali POS sigue abierto.";

std::expected<std::filesystem::path, std::string> programa_propio() {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return std::unexpected(texto_error_windows(GetLastError()));
    if (n < ruta.size()) return std::filesystem::path(ruta.substr(0, n));
    ruta.resize(ruta.size() * 2);
  }
}

// Windows paths hold no double quote, so quoting is enough (none of ours ends in a backslash).
std::wstring entre_comillas(const std::filesystem::path& p) { return L"\"" + p.wstring() + L"\""; }

// The Windows Installer service reads the package as the system: the private folder lets only this
// user in, so the package alone also lets the system read it.
void dejar_leer_al_sistema(const std::filesystem::path& archivo) {
  PACL actual = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(archivo.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &actual,
                            nullptr, &sd) != ERROR_SUCCESS)
    return;
  EXPLICIT_ACCESS_W acceso{};
  acceso.grfAccessPermissions = GENERIC_READ;
  acceso.grfAccessMode = GRANT_ACCESS;
  acceso.grfInheritance = NO_INHERITANCE;
  acceso.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  acceso.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  wchar_t sistema[] = L"SYSTEM";
  acceso.Trustee.ptstrName = sistema;
  PACL nueva = nullptr;
  if (SetEntriesInAclW(1, &acceso, actual, &nueva) == ERROR_SUCCESS) {
    SetNamedSecurityInfoW(const_cast<wchar_t*>(archivo.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, nueva, nullptr);
    LocalFree(nueva);
  }
  LocalFree(sd);
}

}  // namespace

std::string_view nombre_instalador() { return "tindali-pos.msi"; }

std::expected<void, std::string> comprobar_instalador(const Ajustes&, std::string_view bytes) {
  if (!bytes.starts_with(kFirmaCompuesto)) return std::unexpected(std::string("La actualización no es un instalador de Windows"));
  return {};
}

std::expected<void, std::string> lanzar_instalador(const Ajustes&, const std::filesystem::path& instalador,
                                                   const std::function<void()>& terminar) {
  const auto propio = programa_propio();
  if (!propio) return std::unexpected("No se pudo saber dónde está instalado Tindali POS: " + propio.error());
  const auto carpeta = propio->parent_path();
  const auto relanzador = carpeta / L"tindali-relanzar.exe";
  const auto programa = carpeta / L"tindali-pos.exe";
  if (GetFileAttributesW(relanzador.c_str()) == INVALID_FILE_ATTRIBUTES)
    return std::unexpected("Falta tindali-relanzar.exe junto al programa" + std::string(kReinstalar));
  // Outside the install folder, whose files the upgrade replaces.
  const auto copia = instalador.parent_path() / L"tindali-relanzar.exe";
  if (!CopyFileW(relanzador.c_str(), copia.c_str(), TRUE))
    return std::unexpected("No se pudo preparar la actualización: " + texto_error_windows(GetLastError()));
  dejar_leer_al_sistema(instalador);

  std::wstring linea = entre_comillas(copia) + L" " + entre_comillas(instalador) + L" " +
                       std::to_wstring(GetCurrentProcessId()) + L" " + entre_comillas(programa);
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  PROCESS_INFORMATION p{};
  if (!CreateProcessW(copia.c_str(), linea.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      instalador.parent_path().c_str(), &inicio, &p))
    return std::unexpected("No se pudo iniciar la actualización: " + texto_error_windows(GetLastError()) +
                           ". Tindali POS sigue abierto.");
  CloseHandle(p.hThread);
  CloseHandle(p.hProcess);
  // The relauncher waits for us to be gone before it installs.
  terminar();
  return {};
}

}  // namespace tindali
