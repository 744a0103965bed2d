#pragma once
// The simulated cloud: the API endpoints the till calls, the web application's paths, a seeded demo
// company, per-endpoint fault injection and a log of received requests. Loopback only.
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "estado_nube.hpp"
#include "web_demo.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace tindali::nube {

using Json = nlohmann::ordered_json;

// One request as the API received it, for assertions.
struct PeticionRecibida {
  std::string metodo;
  std::string ruta;  // after "/v1/api/", with its query string
  std::optional<std::string> autorizacion;  // the Authorization header, when sent
  std::string agente;
  std::string tipo_contenido;
  std::string cuerpo;
};

// What to do instead of (or before) answering a path.
struct Falla {
  std::optional<int> estado;           // answer this status with `cuerpo` instead of the endpoint
  std::string cuerpo;
  std::string tipo_contenido = "application/json";
  std::chrono::milliseconds demora{0};  // wait this long first (cut short when the server stops)
  bool cortar = false;                  // drop the connection in the middle of the answer
  int veces = 0;                        // 0: every time; otherwise this many requests
  double probabilidad = 1;              // the share of requests it strikes (seeded, repeatable draws)
  bool despues = false;                 // the endpoint runs first (the cloud keeps what it received),
                                        // then the fault replaces, delays or cuts its answer
  bool retener = false;                 // hold the request until soltar_retenidas() (tests that need
                                        // an upload certainly in flight, without a race against a clock)
};

// The request handed to an endpoint.
struct SolicitudApi {
  std::string metodo;
  std::string ruta;                 // without the query string
  std::vector<std::string> partes;  // the route pattern's captures
  std::map<std::string, std::string> consulta;
  Json cuerpo;                      // null when absent or not JSON
  std::optional<int> id_usuario;    // the token's user, for routes that require one
};

struct RespuestaApi {
  int estado = 200;
  Json cuerpo;
  bool vacia = false;  // no body at all (204)
};

using ManejadorApi = std::function<RespuestaApi(const SolicitudApi&, EstadoNube&)>;

struct RutaApi {
  std::string metodo;
  std::regex patron;
  bool con_token;
  ManejadorApi manejar;
  // The body's members and types, checked before the endpoint runs (400 with the message when wrong).
  std::optional<std::string> (*validar)(const Json&) = nullptr;
};

// Each family of endpoints adds its routes here.
void rutas_catalogo(std::vector<RutaApi>& rutas);
void rutas_sesion(std::vector<RutaApi>& rutas);
void rutas_turnos(std::vector<RutaApi>& rutas);
void rutas_ventas(std::vector<RutaApi>& rutas);
void rutas_terceros(std::vector<RutaApi>& rutas);
void rutas_consignaciones(std::vector<RutaApi>& rutas);

struct OpcionesNube {
  int puerto = 0;         // 0: a free port
  std::string cert, key;  // both set: HTTPS
  bool reconocer_repetidas = false;  // a repeated uuid_venta gets its first answer (the demo)
};

class NubeDemo {
public:
  using Opciones = OpcionesNube;

  NubeDemo() : NubeDemo(Opciones{}) {}
  explicit NubeDemo(Opciones opciones);
  ~NubeDemo();
  NubeDemo(const NubeDemo&) = delete;
  NubeDemo& operator=(const NubeDemo&) = delete;

  // Binds on 127.0.0.1 and starts serving; false when the port or the certificate is unusable.
  bool iniciar();
  void detener();

  int puerto() const { return puerto_; }
  std::string api() const;  // ends in /v1/api
  std::string web() const;  // ends in /

  void fallar(const std::string& ruta, Falla falla);  // ruta without query; "*" for every path
  void quitar_fallas();
  void soltar_retenidas();  // every request held by a `retener` fault goes on
  // Waits (bounded) until `n` requests on `ruta` (without query) have arrived; false on time-out.
  bool esperar_peticiones(const std::string& ruta, std::size_t n,
                          std::chrono::milliseconds limite = std::chrono::seconds(60));
  void revocar_tokens();  // every token issued so far answers 401 from now on
  void sembrar(std::uint64_t semilla);  // the draws of faults with a probability below 1
  std::vector<PeticionRecibida> registro() const;
  void limpiar_registro();

  // Any other file of the web application (for instance an update manifest and its installer):
  // served at `ruta` (starting with "/") until withdrawn with an empty `contenido`.
  void publicar(const std::string& ruta, std::string contenido, std::string tipo = "application/octet-stream");

  // The update offer: the manifest /descargas/pos/latest.json announces the version in `carpeta`
  // (files "version", "notas", and each system's signed installer: "tindali-pos.deb" (linux-x86_64) and
  // "tindali-pos.msi" (windows-x86_64), each with its ".minisig"; at least one) while the offer is on,
  // and the running version 0.3.5 while it is off. preparar-actualizacion.sh makes the .deb.
  bool preparar_actualizacion(const std::filesystem::path& carpeta);
  void ofrecer_actualizacion(bool si);

  // The web application's pictures (tests may add or remove some).
  template <class F>
  auto con_imagenes(F f) {
    std::lock_guard g(mutex_);
    return f(imagenes_);
  }

  // Direct access to the cloud's state (tests arrange and inspect it).
  template <class F>
  auto con_estado(F f) {
    std::lock_guard g(mutex_);
    return f(estado_);
  }

private:
  void atender_api(const httplib::Request& req, httplib::Response& res);
  // Runs the matching endpoint into `res`; false when none ran (no route, or a refused token).
  bool atender_ruta(const httplib::Request& req, const std::string& ruta, httplib::Response& res);
  void atender_control(const httplib::Request& req, httplib::Response& res);
  bool esperar(std::chrono::milliseconds demora);
  bool esperar_liberacion(std::uint64_t llegada);

  Opciones opciones_;
  std::unique_ptr<httplib::Server> servidor_;
  std::thread hilo_;
  int puerto_ = 0;

  mutable std::mutex mutex_;
  EstadoNube estado_;
  std::vector<RutaApi> rutas_;
  std::map<std::string, Falla> fallas_;
  std::mt19937_64 azar_{20261214};
  std::vector<PeticionRecibida> registro_;
  ImagenesWeb imagenes_;
  std::map<std::string, std::pair<std::string, std::string>> archivos_;  // path -> (content, type)
  struct Instalador {
    std::string bytes, firma;
  };
  struct Actualizacion {
    std::string version, notas;
    std::map<std::string, std::pair<std::string, Instalador>> instaladores;  // system -> (file name, installer)
  };
  std::optional<Actualizacion> actualizacion_;
  bool oferta_activa_ = true;

  std::mutex mutex_espera_;
  std::condition_variable espera_;
  bool deteniendo_ = false;
  std::uint64_t liberaciones_ = 0;
  std::condition_variable llegadas_;  // a request was logged (under mutex_)
};

}  // namespace tindali::nube
