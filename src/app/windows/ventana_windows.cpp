#include "app/ventana_windows.hpp"

#include <windows.h>

#include <WebView2.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <atomic>
#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <iostream>
#include <memory>

#include "app/atender_mensaje.hpp"
#include "app/guion_puente_webview2.hpp"
#include "app/navegacion.hpp"
#include "app/recurso_pagina.hpp"
#include "app/aviso_runtime.hpp"
#include "plataforma/texto_ancho.hpp"
#include "comandos/comandos.hpp"
#include "pagina/politica.hpp"
#include "plataforma/bloqueo_carpeta.hpp"
#include "plataforma/carpetas.hpp"

namespace tindali {
namespace {

// A WebView2 callback (an IUnknown with one Invoke) around a function: MinGW has no WRL.
template <class Interfaz, const IID& kIid, class... Args>
class ManejadorCom final : public Interfaz {
public:
  explicit ManejadorCom(std::function<HRESULT(Args...)> f) : f_(std::move(f)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** salida) override {
    if (!salida) return E_POINTER;
    if (IsEqualIID(iid, kIid) || IsEqualIID(iid, IID_IUnknown)) {
      *salida = static_cast<Interfaz*>(this);
      AddRef();
      return S_OK;
    }
    *salida = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++cuentas_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG quedan = --cuentas_;
    if (quedan == 0) delete this;
    return quedan;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... a) override { return f_(a...); }

private:
  std::atomic<ULONG> cuentas_{1};
  std::function<HRESULT(Args...)> f_;
};

// Holds one reference to a COM object and lets it go.
template <class T>
class Com {
public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() { soltar(); }
  void soltar() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T** poner() {
    soltar();
    return &p_;
  }
  void tomar(T* p) {  // adds a reference of its own
    if (p) p->AddRef();
    soltar();
    p_ = p;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};

// A string WebView2 hands over (CoTaskMemAlloc'd), freed when it goes out of scope.
class TextoCom {
public:
  TextoCom() = default;
  TextoCom(const TextoCom&) = delete;
  TextoCom& operator=(const TextoCom&) = delete;
  ~TextoCom() { CoTaskMemFree(p_); }
  LPWSTR* poner() { return &p_; }
  const wchar_t* get() const { return p_ ? p_ : L""; }

private:
  LPWSTR p_ = nullptr;
};

// WebView2Loader.dll, shipped beside the program, loaded by its full path at run time (the static
// loader is MSVC's only): a missing or broken file is an error text, not a refusal to start by Windows.
struct CargadorWebView2 {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) crear_entorno;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) version_runtime;
};

std::expected<CargadorWebView2, std::string> cargar_webview2();

// Whether a WebView2 Runtime answers; the loader says "file not found" when none is installed.
bool runtime_instalado(const CargadorWebView2& cargador);

// What the loader answers when no runtime is installed.
inline bool es_falta_de_runtime(HRESULT hr) { return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

std::expected<CargadorWebView2, std::string> cargar_webview2() {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return std::unexpected("no se pudo saber dónde está el programa: " + texto_error_windows(GetLastError()));
    if (n < ruta.size()) {
      ruta.resize(n);
      break;
    }
    ruta.resize(ruta.size() * 2);
  }
  ruta.resize(ruta.find_last_of(L"\\/") + 1);
  ruta += L"WebView2Loader.dll";
  // Only this file, by its full path: never one found elsewhere on the search path.
  HMODULE dll = LoadLibraryExW(ruta.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll)
    return std::unexpected("falta WebView2Loader.dll junto al programa (" + utf8_de(ruta) +
                           "): " + texto_error_windows(GetLastError()) + "; reinstala Tindali POS");
  CargadorWebView2 c{};
  c.crear_entorno = reinterpret_cast<decltype(c.crear_entorno)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "CreateCoreWebView2EnvironmentWithOptions")));
  c.version_runtime = reinterpret_cast<decltype(c.version_runtime)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!c.crear_entorno || !c.version_runtime)
    return std::unexpected("WebView2Loader.dll junto al programa está dañado; reinstala Tindali POS");
  return c;
}

bool runtime_instalado(const CargadorWebView2& cargador) {
  LPWSTR version = nullptr;
  const HRESULT hr = cargador.version_runtime(nullptr, &version);
  const bool hay = SUCCEEDED(hr) && version != nullptr;
  CoTaskMemFree(version);
  return hay;
}


constexpr int kAncho = 1280, kAlto = 800, kAnchoMinimo = 1024, kAltoMinimo = 640;  // logical pixels
constexpr UINT kMensajeRespuesta = WM_APP + 1;  // lParam: a std::string* with one answer's JSON
constexpr wchar_t kClase[] = L"TindaliPOS.main";

using EntornoListo = ManejadorCom<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                  IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                  ICoreWebView2Environment*>;
using ControladorListo = ManejadorCom<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                      ICoreWebView2Controller*>;
using AlNavegar = ManejadorCom<ICoreWebView2NavigationStartingEventHandler,
                               IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                               ICoreWebView2NavigationStartingEventArgs*>;
using AlPedirVentana = ManejadorCom<ICoreWebView2NewWindowRequestedEventHandler,
                                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2NewWindowRequestedEventArgs*>;
using AlPedirRecurso = ManejadorCom<ICoreWebView2WebResourceRequestedEventHandler,
                                    IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                    ICoreWebView2WebResourceRequestedEventArgs*>;
using AlRecibirMensaje = ManejadorCom<ICoreWebView2WebMessageReceivedEventHandler,
                                      IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                      ICoreWebView2WebMessageReceivedEventArgs*>;
using AlFallarProceso = ManejadorCom<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                                     ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

// Answers from kind B tasks arrive on worker threads; once the window is gone they are dropped.
std::atomic<HWND> ventana_viva{nullptr};
// A message box is up and the program ends when it is closed: nothing may end its loop early.
bool avisando = false;

struct Programa {
  Ajustes ajustes;
  Plataforma plataforma;
  Despachador despachador{tabla_comandos()};
  std::string politica;
  CargadorWebView2 cargador{};
  Com<ICoreWebView2Environment> entorno;
  Com<ICoreWebView2Controller> controlador;
  Com<ICoreWebView2> vista;
  int estado = 0;
};

Programa* programa = nullptr;  // the one window's, for its window procedure

void escribir_error(const std::string& texto) {
  std::cerr << texto << std::endl;
}

void fallar(Programa& p, const std::string& texto) {
  if (avisando) return;
  escribir_error(texto);
  p.estado = 1;
  if (HWND v = ventana_viva.load()) DestroyWindow(v);
  else PostQuitMessage(1);
}

std::string describir(HRESULT hr) {
  return texto_error_windows(static_cast<DWORD>(hr));
}

void publicar_respuesta(std::string json) {
  HWND v = ventana_viva.load();
  if (!v) return;
  auto* r = new std::string(std::move(json));
  if (!PostMessageW(v, kMensajeRespuesta, 0, reinterpret_cast<LPARAM>(r))) delete r;
}

void ajustar_tamano(Programa& p, HWND ventana) {
  if (!p.controlador) return;
  RECT r;
  GetClientRect(ventana, &r);
  p.controlador->put_Bounds(r);
}

// Logical pixels to this window's physical ones, borders and title included.
SIZE tamano_ventana(HWND ventana, int ancho, int alto) {
  const UINT ppp = GetDpiForWindow(ventana);
  RECT r{0, 0, MulDiv(ancho, static_cast<int>(ppp), 96), MulDiv(alto, static_cast<int>(ppp), 96)};
  AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, ppp);
  return {r.right - r.left, r.bottom - r.top};
}

HRESULT configurar_vista(Programa& p, HWND ventana) {
  ICoreWebView2* vista = p.vista.get();
  const BOOL desarrollo = p.ajustes.modo_desarrollo ? TRUE : FALSE;
  Com<ICoreWebView2Settings> ajustes;
  if (HRESULT hr = vista->get_Settings(ajustes.poner()); FAILED(hr)) return hr;
  ajustes->put_IsWebMessageEnabled(TRUE);
  ajustes->put_AreDevToolsEnabled(desarrollo);
  ajustes->put_AreDefaultContextMenusEnabled(desarrollo);
  ajustes->put_IsStatusBarEnabled(desarrollo);
  ajustes->put_IsZoomControlEnabled(desarrollo);
  Com<ICoreWebView2Settings3> ajustes3;
  // Reload, print, zoom, find and the other browser keys.
  if (SUCCEEDED(ajustes->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(ajustes3.poner()))))
    ajustes3->put_AreBrowserAcceleratorKeysEnabled(desarrollo);
  Com<ICoreWebView2Settings4> ajustes4;
  // A till's sign-in is not a browser's: nothing typed into it is offered again.
  if (SUCCEEDED(ajustes->QueryInterface(IID_ICoreWebView2Settings4, reinterpret_cast<void**>(ajustes4.poner())))) {
    ajustes4->put_IsPasswordAutosaveEnabled(FALSE);
    ajustes4->put_IsGeneralAutofillEnabled(FALSE);
  }
  Com<ICoreWebView2Settings6> ajustes6;
  if (SUCCEEDED(ajustes->QueryInterface(IID_ICoreWebView2Settings6, reinterpret_cast<void**>(ajustes6.poner()))))
    ajustes6->put_IsSwipeNavigationEnabled(FALSE);

  EventRegistrationToken ficha;
  // The page's files, from inside the program, with our headers.
  const std::wstring filtro = utf16_de(std::string(kOrigenVentanaWindows) + "/*");
  vista->AddWebResourceRequestedFilter(filtro.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto* recurso = new AlPedirRecurso([&p](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
    Com<ICoreWebView2WebResourceRequest> peticion;
    if (FAILED(args->get_Request(peticion.poner()))) return S_OK;
    TextoCom uri;
    if (FAILED(peticion->get_Uri(uri.poner()))) return S_OK;
    const RespuestaRecurso r = respuesta_recurso(utf8_de(uri.get()), p.politica);
    // A copy of the decompressed file in memory: nothing of the page is written anywhere.
    Com<IStream> flujo;
    *flujo.poner() = SHCreateMemStream(reinterpret_cast<const BYTE*>(r.cuerpo.data()), static_cast<UINT>(r.cuerpo.size()));
    if (!flujo) return E_OUTOFMEMORY;
    Com<ICoreWebView2WebResourceResponse> respuesta;
    const HRESULT hr = p.entorno->CreateWebResourceResponse(flujo.get(), r.estado, utf16_de(r.razon).c_str(),
                                                            utf16_de(cabeceras_en_texto(r.cabeceras)).c_str(),
                                                            respuesta.poner());
    if (FAILED(hr)) return hr;
    return args->put_Response(respuesta.get());
  });
  vista->add_WebResourceRequested(recurso, &ficha);
  recurso->Release();

  // Nothing leaves the page: a navigation (of the window or of a frame) only to our own files.
  auto* navegar = new AlNavegar([](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
    TextoCom uri;
    if (FAILED(args->get_Uri(uri.poner())) || decidir_navegacion(utf8_de(uri.get())) != Decision::Permitir)
      args->put_Cancel(TRUE);
    return S_OK;
  });
  vista->add_NavigationStarting(navegar, &ficha);
  vista->add_FrameNavigationStarting(navegar, &ficha);
  navegar->Release();

  // Never a second window; a link the cashier chose to http, https, mailto or tel goes to the system.
  auto* ventana_nueva = new AlPedirVentana([](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
    args->put_Handled(TRUE);
    TextoCom uri;
    BOOL del_usuario = FALSE;
    if (FAILED(args->get_Uri(uri.poner())) || FAILED(args->get_IsUserInitiated(&del_usuario))) return S_OK;
    if (decidir_ventana_nueva(utf8_de(uri.get()), del_usuario != FALSE) == Decision::AbrirFuera)
      ShellExecuteW(nullptr, L"open", uri.get(), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
  });
  vista->add_NewWindowRequested(ventana_nueva, &ficha);
  ventana_nueva->Release();

  // The bridge: the same dispatcher as on Linux; answers posted back with their call's id.
  auto* mensaje = new AlRecibirMensaje([&p](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
    TextoCom fuente, texto;
    if (FAILED(args->get_Source(fuente.poner()))) return S_OK;
    if (FAILED(args->TryGetWebMessageAsString(texto.poner()))) return S_OK;  // not a text: not ours
    atender_mensaje(p.despachador, utf8_de(fuente.get()), utf8_de(texto.get()), publicar_respuesta);
    return S_OK;
  });
  vista->add_WebMessageReceived(mensaje, &ficha);
  mensaje->Release();

  auto* proceso = new AlFallarProceso([&p](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
    COREWEBVIEW2_PROCESS_FAILED_KIND tipo{};
    args->get_ProcessFailedKind(&tipo);
    if (tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED ||
        tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
      fallar(p, "error al iniciar Tindali POS: el proceso de la página terminó");
    return S_OK;
  });
  vista->add_ProcessFailed(proceso, &ficha);
  proceso->Release();

  vista->AddScriptToExecuteOnDocumentCreated(utf16_de(guion_puente_webview2()).c_str(), nullptr);
  ajustar_tamano(p, ventana);
  return vista->Navigate(utf16_de(std::string(kOrigenVentanaWindows) + "/index.html").c_str());
}

HRESULT crear_vista(Programa& p, HWND ventana, const std::filesystem::path& carpeta) {
  auto* al_entorno = new EntornoListo([&p, ventana](HRESULT hr, ICoreWebView2Environment* entorno) -> HRESULT {
    if (FAILED(hr) || !entorno) {
      fallar(p, "error al iniciar Tindali POS: " + describir(hr));
      return S_OK;
    }
    p.entorno.tomar(entorno);
    auto* al_controlador = new ControladorListo([&p, ventana](HRESULT hr2, ICoreWebView2Controller* c) -> HRESULT {
      if (FAILED(hr2) || !c) {
        fallar(p, "error al iniciar Tindali POS: " + describir(hr2));
        return S_OK;
      }
      p.controlador.tomar(c);
      HRESULT hr3 = c->get_CoreWebView2(p.vista.poner());
      if (SUCCEEDED(hr3)) hr3 = configurar_vista(p, ventana);
      if (FAILED(hr3)) fallar(p, "error al iniciar Tindali POS: " + describir(hr3));
      return S_OK;
    });
    const HRESULT hr2 = entorno->CreateCoreWebView2Controller(ventana, al_controlador);
    al_controlador->Release();
    if (FAILED(hr2)) fallar(p, "error al iniciar Tindali POS: " + describir(hr2));
    return S_OK;
  });
  const HRESULT hr = p.cargador.crear_entorno(nullptr, carpeta.wstring().c_str(), nullptr, al_entorno);
  al_entorno->Release();
  return hr;
}

LRESULT CALLBACK procedimiento(HWND ventana, UINT mensaje, WPARAM w, LPARAM l) {
  Programa* p = programa;
  switch (mensaje) {
    case kMensajeRespuesta: {
      std::unique_ptr<std::string> json(reinterpret_cast<std::string*>(l));
      if (p && p->vista) p->vista->PostWebMessageAsJson(utf16_de(*json).c_str());
      return 0;
    }
    case WM_SIZE:
      if (p) ajustar_tamano(*p, ventana);
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE minimo = tamano_ventana(ventana, kAnchoMinimo, kAltoMinimo);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {minimo.cx, minimo.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* r = reinterpret_cast<const RECT*>(l);
      SetWindowPos(ventana, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      ventana_viva.store(nullptr);
      if (p && p->controlador) p->controlador->Close();
      PostQuitMessage(p ? p->estado : 0);
      return 0;
    default:
      return DefWindowProcW(ventana, mensaje, w, l);
  }
}

}  // namespace

int ejecutar_ventana(Ajustes ajustes, Plataforma plataforma) {
  auto p = std::make_unique<Programa>();
  p->ajustes = std::move(ajustes);
  p->plataforma = std::move(plataforma);
  p->politica = politica_contenido(p->ajustes, Puerta::VentanaWindows);

  auto cargador = cargar_webview2();
  if (!cargador) {
    escribir_error("error al iniciar Tindali POS: " + cargador.error());
    return 1;
  }
  p->cargador = *cargador;
  if (!runtime_instalado(p->cargador)) {
    escribir_error(kFaltaRuntime);
    MessageBoxW(nullptr, utf16_de(kFaltaRuntime).c_str(), utf16_de(p->ajustes.nombre).c_str(), MB_OK | MB_ICONWARNING);
    return 1;
  }
  if (HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(hr)) {
    escribir_error("error al iniciar Tindali POS: " + describir(hr));
    return 1;
  }

  // 1-3. The `main` window and its web view, loading index.html (the loop carries it on).
  WNDCLASSEXW clase{};
  clase.cbSize = sizeof clase;
  clase.lpfnWndProc = procedimiento;
  clase.hInstance = GetModuleHandleW(nullptr);
  clase.hIcon = LoadIconW(clase.hInstance, MAKEINTRESOURCEW(1));
  clase.hIconSm = clase.hIcon;
  clase.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  clase.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  clase.lpszClassName = kClase;
  RegisterClassExW(&clase);
  programa = p.get();
  HWND ventana = CreateWindowExW(0, kClase, utf16_de(p->ajustes.nombre).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, kAncho, kAlto, nullptr, nullptr, clase.hInstance, nullptr);
  if (!ventana) {
    escribir_error("error al iniciar Tindali POS: " + texto_error_windows(GetLastError()));
    return 1;
  }
  ventana_viva.store(ventana);
  const SIZE tam = tamano_ventana(ventana, kAncho, kAlto);
  SetWindowPos(ventana, nullptr, 0, 0, tam.cx, tam.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // WebView2's own data (the page's local storage among it) lives in this build's data folder, never
  // beside the program; without that folder the store cannot open either, and says why below.
  auto carpeta = p->ajustes.carpeta_datos.empty()
                     ? carpeta_datos_usuario(p->ajustes.id_app)
                     : std::expected<std::filesystem::path, std::string>(p->ajustes.carpeta_datos);
  if (carpeta) {
    if (HRESULT hr = crear_vista(*p, ventana, *carpeta / "webview2"); FAILED(hr)) {
      if (es_falta_de_runtime(hr)) {
        escribir_error(kFaltaRuntime);
        MessageBoxW(nullptr, utf16_de(kFaltaRuntime).c_str(), utf16_de(p->ajustes.nombre).c_str(), MB_OK | MB_ICONWARNING);
      } else {
        escribir_error("error al iniciar Tindali POS: " + describir(hr));
      }
      return 1;
    }
  }

  // 4-5. The store, opened before any command is answered (this thread delivers every command).
  auto nucleo = iniciar_nucleo(p->ajustes, p->plataforma);
  if (!nucleo && nucleo.error() == kCajaYaAbierta) {
    // A second start on the same data folder: said in a box of its own, the till's window is the other's.
    escribir_error(kCajaYaAbierta);
    avisando = true;  // the hidden window stays until the process ends
    MessageBoxW(nullptr, L"Tindali POS ya está abierto.\n\nEsta caja ya tiene una ventana abierta en este equipo. Usa esa ventana.",
                utf16_de(p->ajustes.nombre).c_str(), MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (!nucleo) {
    escribir_error(nucleo.error());
    return 1;
  }
  p->despachador.registrar(*nucleo);
  ShowWindow(ventana, SW_SHOWNORMAL);

  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  // The window is gone: answers still on their way are dropped, and nothing waits for the cloud.
  ventana_viva.store(nullptr);
  p->despachador.soltar();
  programa = nullptr;
  return p->estado;
}

}  // namespace tindali
