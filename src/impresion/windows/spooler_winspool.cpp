// Printing through the Windows spooler (winspool): the printers Windows knows, and raw jobs.
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "impresion/con_plazo.hpp"
#include "impresion/spooler.hpp"
#include "impresion/spooler_windows.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

constexpr std::string_view kSinServicio = "No se pudo consultar las impresoras: el servicio de impresión no responde";

// One bound covers a whole spooler call, connecting and waiting added together; listing and
// sending both use it.
std::chrono::milliseconds plazo_llamada(const LimitesCups& l) { return l.conexion + l.espera; }

// Closes the handle on whichever path leaves enviar_crudo; a null handle means the printer was
// never opened.
struct Impresora {
  HANDLE h = nullptr;
  ~Impresora() {
    if (h) ClosePrinter(h);
  }
};

// Tells which step of enviar_crudo failed, so that enviar can choose the message. Any OpenPrinterW
// failure counts as no_encontrada, whatever its cause.
enum class Envio { enviado, no_encontrada, no_acepto, no_enviado };

// One document per copy: opened, one page holding all the bytes in one write, closed.
Envio enviar_crudo(const std::wstring& nombre, const std::vector<std::uint8_t>& bytes) {
  Impresora p;
  if (!OpenPrinterW(const_cast<wchar_t*>(nombre.c_str()), &p.h, nullptr)) return Envio::no_encontrada;
  DOC_INFO_1W doc{};
  doc.pDocName = const_cast<wchar_t*>(L"Tindali POS");
  doc.pOutputFile = nullptr;
  doc.pDatatype = const_cast<wchar_t*>(L"RAW");
  // Zero means no job was started, so there is no page or document to end and the destructor just
  // closes the handle.
  if (StartDocPrinterW(p.h, 1, reinterpret_cast<BYTE*>(&doc)) == 0) return Envio::no_acepto;
  StartPagePrinter(p.h);
  DWORD escritos = 0;
  // WritePrinter can succeed and still take fewer bytes than asked, so escritos is compared with
  // the size below. The cast to DWORD relies on the size check in enviar.
  const bool ok = WritePrinter(p.h, const_cast<std::uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), &escritos);
  // Page and document are ended even after a failed write, so the job is not left open; the result
  // is judged afterwards.
  EndPagePrinter(p.h);
  EndDocPrinter(p.h);
  return ok && escritos == bytes.size() ? Envio::enviado : Envio::no_enviado;
}

class SpoolerWindows final : public Spooler {
public:
  explicit SpoolerWindows(LimitesCups l) : limites_(l) {}

  Resultado<std::vector<std::string>> impresoras() override {
    // Two layers come back: the outer one is empty when the deadline passed, the inner one holds
    // the list or the system's error.
    auto r = con_plazo(plazo_llamada(limites_), [] { return impresoras_windows(); });
    if (!r) return std::unexpected(std::string(kSinServicio));
    if (!*r) return std::unexpected(r->error());
    std::vector<std::string> nombres;
    for (auto& i : **r) nombres.push_back(std::move(i.nombre));
    return nombres;
  }

  Resultado<> enviar(const std::string& impresora, std::span<const std::uint8_t> bytes) override {
    // A name Windows cannot hold is a printer it cannot have.
    const auto nombre = nombre_impresora_windows(impresora);
    if (!nombre) return std::unexpected(texto_impresora_no_encontrada(impresora));
    // WritePrinter counts bytes in 32 bits: 4294967295 still fits, while one more would wrap to 0.
    if (bytes.size() > 0xFFFFFFFFu) return std::unexpected(std::string(kTiqueteNoEnviado));
    // The lambda owns copies of the name and the bytes because the call may outlast the deadline,
    // when the caller's span may be gone.
    auto r = con_plazo(plazo_llamada(limites_),
                       [n = *nombre, b = std::vector<std::uint8_t>(bytes.begin(), bytes.end())] { return enviar_crudo(n, b); });
    // A spooler that does not answer in time may still print this copy later: say it was not sent.
    if (!r) return std::unexpected(std::string(kTiqueteNoEnviado));
    switch (*r) {
      case Envio::enviado: return {};
      case Envio::no_encontrada: return std::unexpected(texto_impresora_no_encontrada(impresora));
      case Envio::no_acepto: return std::unexpected(std::string(kImpresoraNoAcepto));
      case Envio::no_enviado: break;
    }
    return std::unexpected(std::string(kTiqueteNoEnviado));
  }

private:
  LimitesCups limites_;
};

}  // namespace

std::optional<std::wstring> nombre_impresora_windows(std::string_view nombre) {
  auto w = a_utf16(nombre);
  // An embedded NUL is refused because c_str() callers would stop at it: "Caja", NUL, "2" would
  // open "Caja". The length is counted in UTF-16 units, so a character outside the basic plane
  // counts as two.
  if (!w || w->empty() || w->size() > kLargoMaximoImpresora || w->find(L'\0') != std::wstring::npos) return std::nullopt;
  return w;
}

Resultado<std::vector<ImpresoraWindows>> impresoras_windows() {
  constexpr DWORD kBanderas = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD necesario = 0, cuantas = 0;
  EnumPrintersW(kBanderas, nullptr, 4, nullptr, 0, &necesario, &cuantas);  // the expected short-buffer failure
  std::vector<ImpresoraWindows> lista;
  if (necesario == 0) return lista;
  std::vector<BYTE> buf(necesario, 0);
  if (!EnumPrintersW(kBanderas, nullptr, 4, buf.data(), necesario, &necesario, &cuantas))
    return std::unexpected(texto_del_sistema(GetLastError()));
  // The strings that info points to lie in buf too, so each name is copied into lista before buf
  // goes away.
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  for (DWORD i = 0; i < cuantas; ++i) {
    if (!info[i].pPrinterName) continue;
    // Not valid UTF-16 (an unpaired surrogate): no UTF-8 name for it, left out.
    if (auto n = a_utf8(info[i].pPrinterName)) lista.push_back({std::move(*n), info[i].pPrinterName});
  }
  return lista;
}

std::string texto_del_sistema(unsigned long codigo) {
  wchar_t* buf = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in buf, hence the
  // cast of &buf; LocalFree must release it.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  // If no message exists, n is 0 and the view is empty, so code 5 would come out as "Error de
  // Windows 5".
  std::wstring_view v(buf ? buf : L"", n);
  while (!v.empty() && (v.back() == L'\r' || v.back() == L'\n' || v.back() == L' ')) v.remove_suffix(1);
  std::string t = a_utf8(v).value_or("");
  // Freed only after the conversion, since v points into buf.
  if (buf) LocalFree(buf);
  return t.empty() ? "Error de Windows " + std::to_string(codigo) : t;
}

std::unique_ptr<Spooler> spooler_winspool(LimitesCups limites) { return std::make_unique<SpoolerWindows>(limites); }

std::unique_ptr<Spooler> spooler_del_sistema() { return spooler_winspool({}); }

}  // namespace tindali
