// Printer set-up on Windows: a receipt printer needs a queue with the "Generic / Text Only" driver on
// the port it is plugged into (its USB port, usually), taking RAW data.
#include "impresion/agregar_impresora.hpp"

#include <windows.h>
#include <winspool.h>

#include <algorithm>

#include "impresion/con_plazo.hpp"
#include "impresion/dispositivos_cups.hpp"
#include "impresion/nombre_cola.hpp"
#include "impresion/spooler_windows.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

constexpr const wchar_t* kControlador = L"Generic / Text Only";

constexpr std::string_view kSinPermisoWindows =
    "Windows solo deja agregar impresoras a un administrador. Pide a quien administra este computador que abra "
    "Tindali POS con «Ejecutar como administrador» y la agregue desde aquí, o que la agregue en Configuración > "
    "Impresoras y escáneres con el controlador «Generic / Text Only».";
constexpr std::string_view kSinControlador =
    "Windows no tiene el controlador «Generic / Text Only» para esta impresora. Pide a quien administra este "
    "computador que lo instale en Configuración > Impresoras y escáneres.";

struct Puerto {
  std::string nombre;  // UTF-8, the answer's `uri`
  std::wstring ancho;
  std::string descripcion;
};

bool iguales(std::wstring_view a, std::wstring_view b) {
  // The spooler compares names without regard to case.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Never a file: FILE:, PORTPROMPT: (asks for a file name), a port that is a path, and the system's
// virtual ports (nul:, XPS, fax) print nothing on a receipt printer.
bool es_puerto_de_archivo(std::wstring_view p) {
  for (const wchar_t* v : {L"FILE:", L"PORTPROMPT:", L"NUL:", L"NUL", L"XPSPort:", L"SHRFAX:", L"PORTPROMPT"})
    if (iguales(p, v)) return true;
  return p.find_first_of(L"\\/.") != std::wstring_view::npos;
}

std::string tipo_de_puerto(std::wstring_view p) {
  auto empieza = [&](std::wstring_view prefijo) {
    return p.size() >= prefijo.size() && iguales(p.substr(0, prefijo.size()), prefijo);
  };
  if (empieza(L"USB")) return "usb";
  if (empieza(L"IP_") || empieza(L"WSD") || empieza(L"TCP") || empieza(L"http")) return "red";
  return "otra";
}

Resultado<std::vector<Puerto>> puertos() {
  DWORD necesario = 0, cuantos = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &necesario, &cuantos);
  std::vector<Puerto> lista;
  if (necesario == 0) return lista;
  std::vector<BYTE> buf(necesario, 0);
  if (!EnumPortsW(nullptr, 2, buf.data(), necesario, &necesario, &cuantos))
    return std::unexpected("No se pudo buscar impresoras: " + texto_del_sistema(GetLastError()));
  const auto* info = reinterpret_cast<const PORT_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < cuantos; ++i) {
    if (!info[i].pPortName || es_puerto_de_archivo(info[i].pPortName)) continue;
    if (info[i].fPortType && !(info[i].fPortType & PORT_TYPE_WRITE)) continue;
    auto nombre = a_utf8(info[i].pPortName);
    if (!nombre) continue;
    std::string descripcion = info[i].pDescription ? a_utf8(info[i].pDescription).value_or("") : "";
    lista.push_back({std::move(*nombre), info[i].pPortName, std::move(descripcion)});
  }
  return lista;
}

// The ports the existing printers print to (PRINTER_INFO_2's pPortName is a comma-separated list).
Resultado<std::vector<std::wstring>> puertos_en_uso() {
  constexpr DWORD kBanderas = PRINTER_ENUM_LOCAL;
  DWORD necesario = 0, cuantas = 0;
  EnumPrintersW(kBanderas, nullptr, 2, nullptr, 0, &necesario, &cuantas);
  std::vector<std::wstring> usados;
  if (necesario == 0) return usados;
  std::vector<BYTE> buf(necesario, 0);
  if (!EnumPrintersW(kBanderas, nullptr, 2, buf.data(), necesario, &necesario, &cuantas))
    return std::unexpected("No se pudo consultar las impresoras: " + texto_del_sistema(GetLastError()));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < cuantas; ++i) {
    if (!info[i].pPortName) continue;
    std::wstring_view resto(info[i].pPortName);
    while (!resto.empty()) {
      const std::size_t coma = resto.find(L',');
      std::wstring_view uno = resto.substr(0, coma);
      resto = coma == std::wstring_view::npos ? std::wstring_view() : resto.substr(coma + 1);
      while (!uno.empty() && uno.front() == L' ') uno.remove_prefix(1);
      if (!uno.empty()) usados.emplace_back(uno);
    }
  }
  return usados;
}

Resultado<Json> detectar() {
  auto lista = puertos();
  if (!lista) return std::unexpected(lista.error());
  auto usados = puertos_en_uso();
  if (!usados) return std::unexpected(usados.error());
  Json r = Json::array();
  for (const auto& p : *lista) {
    const bool ya = std::any_of(usados->begin(), usados->end(), [&](const auto& u) { return iguales(u, p.ancho); });
    r.push_back(Json{{"uri", p.nombre}, {"modelo", p.descripcion.empty() ? p.nombre : p.descripcion},
                     {"tipo", tipo_de_puerto(p.ancho)}, {"ya_agregada", ya}});
  }
  return r;
}

// Windows 8 and later keep "Generic / Text Only" in the driver store; it is installed from its package
// the first time. Looked up at run time: older systems lack the call.
bool instalar_controlador() {
  using Instalar = HRESULT(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD);
  HMODULE m = GetModuleHandleW(L"winspool.drv");
  if (!m) return false;
  auto f = reinterpret_cast<Instalar>(reinterpret_cast<void*>(GetProcAddress(m, "InstallPrinterDriverFromPackageW")));
  return f && SUCCEEDED(f(nullptr, nullptr, kControlador, nullptr, 0));
}

DWORD crear(const std::wstring& nombre, const std::wstring& puerto) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<wchar_t*>(nombre.c_str());
  info.pPortName = const_cast<wchar_t*>(puerto.c_str());
  info.pDriverName = const_cast<wchar_t*>(kControlador);
  info.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
  info.pDatatype = const_cast<wchar_t*>(L"RAW");
  info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

Resultado<Json> agregar(const std::string& puerto, const std::string& nombre) {
  auto cola = nombre_de_cola(nombre);
  if (!cola) return std::unexpected(cola.error());
  // Windows refuses these in a printer's name besides the queue-name rule's own.
  if (cola->find_first_of(",!") != std::string::npos) return std::unexpected(std::string(kNombreImpresoraInvalido));
  const auto ancho = nombre_impresora_windows(*cola);
  if (!ancho) return std::unexpected(std::string(kNombreImpresoraInvalido));

  // Only a port the spooler reports right now: nothing typed or stale, never a file.
  auto lista = puertos();
  if (!lista) return std::unexpected(lista.error());
  const auto p = std::find_if(lista->begin(), lista->end(), [&](const Puerto& x) { return x.nombre == puerto; });
  if (p == lista->end()) return std::unexpected(std::string(kDispositivoNoEncontrado));

  auto antes = impresoras_windows();
  if (!antes) return std::unexpected("No se pudo consultar las impresoras: " + antes.error());
  if (std::any_of(antes->begin(), antes->end(), [&](const auto& i) { return iguales(i.ancho, *ancho); }))
    return std::unexpected("Ya hay una impresora llamada " + *cola + ". Escribe otro nombre.");

  DWORD error = crear(*ancho, p->ancho);
  if (error == ERROR_UNKNOWN_PRINTER_DRIVER && instalar_controlador()) error = crear(*ancho, p->ancho);
  if (error == ERROR_ACCESS_DENIED) return std::unexpected(std::string(kSinPermisoWindows));
  if (error == ERROR_UNKNOWN_PRINTER_DRIVER) return std::unexpected(std::string(kSinControlador));
  if (error != ERROR_SUCCESS) return std::unexpected("No se pudo agregar la impresora: " + texto_del_sistema(error));

  // Never a success that did nothing: the new printer must be listed now.
  auto despues = impresoras_windows();
  if (!despues) return std::unexpected("No se pudo consultar las impresoras: " + despues.error());
  if (std::none_of(despues->begin(), despues->end(), [&](const auto& i) { return iguales(i.ancho, *ancho); }))
    return std::unexpected(std::string("Windows no agregó la impresora"));
  Json nombres = Json::array();
  for (const auto& i : *despues) nombres.push_back(i.nombre);
  return Json{{"nombre", *cola}, {"impresoras", nombres}};
}

}  // namespace

Resultado<Json> detectar_impresoras(const std::string&, const LimitesCups& limites) {
  auto r = con_plazo(limites.busqueda, [] { return detectar(); });
  if (!r) return std::unexpected(std::string(kBusquedaSinRespuesta));
  return std::move(*r);
}

Resultado<Json> agregar_impresora(const std::string&, const LimitesCups& limites, const std::string& uri,
                                  const std::string& nombre) {
  // A port search, a lookup and the queue: the search's bound and the ordinary one for the rest.
  auto r = con_plazo(limites.busqueda + limites.conexion + limites.espera, [uri, nombre] { return agregar(uri, nombre); });
  if (!r) return std::unexpected(std::string(kBusquedaSinRespuesta));
  return std::move(*r);
}

}  // namespace tindali
