/*
 * Starts a program with CreateProcessW and reads its output and errors back through one anonymous
 * pipe. lanzar() builds the command line, makes the pipe and the null input, limits what the child
 * inherits, and wraps the read end in a C runtime descriptor. linea() then fills pendiente_ from
 * that descriptor and cuts it into lines until the output ends. The object owns both the
 * descriptor and the process handle: soltar() gives up the first, esperar() or the destructor the
 * second.
 */
#include "plataforma/proceso_con_tubo.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <utility>

#include "plataforma/linea_ordenes.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/texto_ancho.hpp"

namespace tindali {
namespace {

// Closes its handle on every early return of lanzar(). Null is checked too, since Windows calls
// differ in which of the two values means no handle.
struct Manija {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Manija() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
  HANDLE soltar() { return std::exchange(h, INVALID_HANDLE_VALUE); }
};

}  // namespace

std::expected<ProcesoConTubo, std::string> ProcesoConTubo::lanzar(const std::filesystem::path& programa,
                                                                 const std::vector<std::string>& argumentos) {
  const std::string nombre = texto_ruta(programa);
  auto fallo = [&](DWORD e) {
    return std::unexpected("No se pudo iniciar " + nombre + ": " + texto_error_windows(e));
  };
  auto linea = linea_de_ordenes(nombre, argumentos);
  if (!linea) return std::unexpected("No se pudo iniciar " + nombre + ": " + linea.error());
  // CreateProcessW may write into the command line, so it needs a mutable buffer of our own.
  std::wstring orden = utf16_de(*linea);

  SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Manija lectura, escritura, nulo;
  if (!CreatePipe(&lectura.h, &escritura.h, &heredable, 0)) return fallo(GetLastError());
  // CreatePipe made both ends inheritable. A child holding the read end would keep the pipe open
  // after soltar(), and its writes would block instead of failing.
  SetHandleInformation(lectura.h, HANDLE_FLAG_INHERIT, 0);
  nulo.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &heredable, OPEN_EXISTING, 0, nullptr);
  if (nulo.h == INVALID_HANDLE_VALUE) return fallo(GetLastError());

  // Only these two handles reach the child, whatever else of ours is inheritable at this moment.
  HANDLE heredadas[] = {nulo.h, escritura.h};
  SIZE_T largo = 0;
  // This first call is expected to fail: it only reports in largo how many bytes a list with one
  // attribute needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &largo);
  std::vector<unsigned char> memoria(largo);
  auto* atributos = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria.data());
  if (!InitializeProcThreadAttributeList(atributos, 1, 0, &largo)) return fallo(GetLastError());
  // Declared after memoria and so destroyed before it: the list must be deleted while its bytes
  // still exist.
  struct Borrar {
    LPPROC_THREAD_ATTRIBUTE_LIST a;
    ~Borrar() { DeleteProcThreadAttributeList(a); }
  } borrar{atributos};
  // The list keeps a pointer to heredadas, not a copy, so the array must live until the list is
  // deleted. The handles in it must also be inheritable, and CreateProcessW must be told to
  // inherit.
  if (!UpdateProcThreadAttribute(atributos, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, heredadas, sizeof heredadas, nullptr,
                                 nullptr))
    return fallo(GetLastError());

  STARTUPINFOEXW inicio{};
  inicio.StartupInfo.cb = sizeof inicio;
  inicio.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  inicio.StartupInfo.hStdInput = nulo.h;
  inicio.StartupInfo.hStdOutput = escritura.h;
  inicio.StartupInfo.hStdError = escritura.h;
  inicio.lpAttributeList = atributos;
  PROCESS_INFORMATION info{};
  // A group of its own (our Ctrl+C is not its), no console window of its own.
  if (!CreateProcessW(programa.c_str(), orden.data(), nullptr, nullptr, TRUE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                          EXTENDED_STARTUPINFO_PRESENT,
                      nullptr, nullptr, &inicio.StartupInfo, &info))
    return fallo(GetLastError());
  // The process handle is kept for esperar(); the thread's has no use here and would leak.
  CloseHandle(info.hThread);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(lectura.h), _O_RDONLY | _O_BINARY);
  // lectura still owns the pipe's end on this path and closes it. The runtime reports its failure
  // through errno, so a fixed Windows code stands for it.
  if (fd < 0) {
    CloseHandle(info.hProcess);
    return fallo(ERROR_TOO_MANY_OPEN_FILES);
  }
  lectura.soltar();  // the descriptor owns it now
  // escritura and nulo close here: the child holds its copies, and our end sees the end of its output.
  return ProcesoConTubo(reinterpret_cast<std::intptr_t>(info.hProcess), fd);
}

ProcesoConTubo::ProcesoConTubo(ProcesoConTubo&& o) noexcept
    : proceso_(o.proceso_), fd_(o.fd_), pendiente_(std::move(o.pendiente_)) {
  // Emptied so that the moved-from object's destructor does not close the same handle and
  // descriptor a second time.
  o.proceso_ = 0;
  o.fd_ = -1;
}

ProcesoConTubo::~ProcesoConTubo() {
  soltar();
  // Closing the handle does not end the program; it only gives up our way to wait for it.
  if (proceso_ != 0) CloseHandle(reinterpret_cast<HANDLE>(proceso_));
}

std::optional<std::string> ProcesoConTubo::linea() {
  for (;;) {
    if (auto fin = pendiente_.find('\n'); fin != std::string::npos) {
      std::string l = pendiente_.substr(0, fin);
      pendiente_.erase(0, fin + 1);
      // The descriptor is in binary mode, so "ok\r\n" arrives whole and the '\r' is cut here. Text
      // left at the end without a newline keeps its own.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      return l;
    }
    if (fd_ < 0) break;
    char buf[4096];
    const int n = ::_read(fd_, buf, sizeof buf);
    // Zero is the end of the output and a negative value an error; both close the descriptor, and
    // what was gathered before is still returned below.
    if (n <= 0) {
      soltar();
      break;
    }
    pendiente_.append(buf, static_cast<std::size_t>(n));
  }
  if (pendiente_.empty()) return std::nullopt;
  return std::exchange(pendiente_, {});
}

void ProcesoConTubo::soltar() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
}

int ProcesoConTubo::esperar() {
  // Zero after a move or an earlier esperar(), when there is no handle left to wait on.
  if (proceso_ == 0) return -1;
  auto h = reinterpret_cast<HANDLE>(proceso_);
  WaitForSingleObject(h, INFINITE);
  DWORD codigo = 0;
  const bool ok = GetExitCodeProcess(h, &codigo);
  CloseHandle(h);
  proceso_ = 0;
  // The code is unsigned in Windows, so large ones turn negative: 0xC0000005 becomes -1073741819.
  // A program that exits with 0xFFFFFFFF looks the same as the -1 used for failure.
  return ok ? static_cast<int>(codigo) : -1;
}

}  // namespace tindali
