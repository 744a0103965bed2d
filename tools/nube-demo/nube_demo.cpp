#include "nube_demo.hpp"

#include <httplib.h>

#include "lib/json_seguro.hpp"

#include <fstream>
#include <iterator>

namespace tindali::nube {
namespace {

// Request bodies come from outside: read them in linear time and within the depth limit, as the till does.
Json leer_cuerpo(const std::string& texto) {
  // Text that cannot be read becomes a discarded value, not an exception, so callers must check
  // for it or for the type they expect.
  auto v = leer_json(texto);
  return v ? std::move(*v) : Json(Json::value_t::discarded);
}

// The replace handler substitutes invalid UTF-8, where the default one would throw in the middle
// of an answer.
std::string texto_json(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void responder_json(httplib::Response& res, int estado, const Json& cuerpo) {
  res.status = estado;
  res.set_content(texto_json(cuerpo), "application/json");
}

// "Bearer " and the token, exactly: a header without the space is no token at all.
std::optional<std::string> token_de(const httplib::Request& req) {
  if (!req.has_header("Authorization")) return std::nullopt;
  const std::string h = req.get_header_value("Authorization");
  if (!h.starts_with("Bearer ")) return std::nullopt;
  return h.substr(7);
}

// The uuid_venta of a sale upload, when the body names one.
std::optional<std::string> uuid_venta_de(const std::string& ruta, const std::string& cuerpo) {
  if (ruta != "ventas/create-v2") return std::nullopt;
  const auto c = leer_cuerpo(cuerpo);
  if (!c.is_object() || !c.contains("uuid_venta") || !c["uuid_venta"].is_string()) return std::nullopt;
  return c["uuid_venta"].get<std::string>();
}

}  // namespace

NubeDemo::NubeDemo(Opciones opciones)
    : opciones_(std::move(opciones)), estado_(estado_demo()), imagenes_(imagenes_demo()) {
  // Reads the member because the parameter has been moved from. The order of the calls below
  // matters when patterns overlap, since atender_ruta takes the first match.
  estado_.reconocer_repetidas = opciones_.reconocer_repetidas;
  rutas_catalogo(rutas_);
  rutas_sesion(rutas_);
  rutas_turnos(rutas_);
  rutas_ventas(rutas_);
  rutas_terceros(rutas_);
  rutas_consignaciones(rutas_);
}

// Destroying a thread that is still joinable would terminate the process. detener can run twice,
// so an explicit call beforehand does no harm.
NubeDemo::~NubeDemo() { detener(); }

std::string NubeDemo::api() const { return web() + "v1/api"; }

// With port 0 requested, the address is right only after iniciar has stored the port the system
// chose.
std::string NubeDemo::web() const {
  return (opciones_.cert.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(puerto_) + "/";
}

bool NubeDemo::iniciar() {
  if (!opciones_.cert.empty() || !opciones_.key.empty())
    servidor_ = std::make_unique<httplib::SSLServer>(opciones_.cert.c_str(), opciones_.key.c_str());
  else
    servidor_ = std::make_unique<httplib::Server>();
  if (!servidor_->is_valid()) return false;
  // One request per connection, so an idle client does not keep a worker thread occupied.
  servidor_->set_keep_alive_max_count(1);
  // Head and body are two writes: without this each answer waits on the client's delayed ACK.
  servidor_->set_tcp_nodelay(true);
  servidor_->Get("/v1/api/(.*)", [this](const httplib::Request& q, httplib::Response& r) { atender_api(q, r); });
  servidor_->Post("/v1/api/(.*)", [this](const httplib::Request& q, httplib::Response& r) { atender_api(q, r); });
  servidor_->Get("/_demo/(.*)", [this](const httplib::Request& q, httplib::Response& r) { atender_control(q, r); });
  servidor_->Post("/_demo/(.*)", [this](const httplib::Request& q, httplib::Response& r) { atender_control(q, r); });
  // The web application: product photos and branch logos.
  auto imagen = [this](const httplib::Request& q, httplib::Response& r, bool foto) {
    std::lock_guard g(mutex_);
    const auto& mapa = foto ? imagenes_.fotos : imagenes_.logos;
    auto it = mapa.find(q.matches[1]);
    if (it == mapa.end()) return responder_json(r, 404, Json{{"message", "No existe la imagen"}});
    r.set_header("Cache-Control", "max-age=3600");
    r.set_content(it->second, "image/png");
  };
  servidor_->Get("/a/modulo-producto/productos/dom/img/([^/]+)",
                 [imagen](const httplib::Request& q, httplib::Response& r) { imagen(q, r, true); });
  servidor_->Get("/a/modulo-empresa/sucursales/dom/img/([^/]+)",
                 [imagen](const httplib::Request& q, httplib::Response& r) { imagen(q, r, false); });
  // The update manifest, built per request: the package's address depends on the port.
  servidor_->Get("/descargas/pos/latest.json", [this](const httplib::Request&, httplib::Response& r) {
    std::lock_guard g(mutex_);
    if (!actualizacion_) return responder_json(r, 404, Json{{"message", "Sin actualizaciones publicadas"}});
    // A withdrawn offer still answers 200, with an empty platform list, whereas a server with no
    // prepared update answers 404 above.
    if (!oferta_activa_) return responder_json(r, 200, Json{{"version", "0.3.5"}, {"notas", nullptr}, {"plataformas", Json::object()}});
    Json plataformas = Json::object();
    for (const auto& [sistema, archivo] : actualizacion_->instaladores)
      plataformas[sistema] = {{"url", web() + "descargas/pos/" + archivo.first}, {"firma", archivo.second.firma}};
    Json m = {{"version", actualizacion_->version}, {"notas", actualizacion_->notas}, {"plataformas", plataformas}};
    responder_json(r, 200, m);
  });
  servidor_->Get("/descargas/pos/(tindali-pos\\.(deb|msi))", [this](const httplib::Request& q, httplib::Response& r) {
    std::lock_guard g(mutex_);
    if (actualizacion_)
      for (const auto& [sistema, archivo] : actualizacion_->instaladores)
        if (archivo.first == q.matches[1]) return r.set_content(archivo.second.bytes, "application/octet-stream");
    responder_json(r, 404, Json{{"message", "No encontrado"}});
  });
  // Published files, last: every path the routes above do not take.
  servidor_->Get("/(.*)", [this](const httplib::Request& q, httplib::Response& r) {
    std::lock_guard g(mutex_);
    // Keys are whole paths with their leading slash and without the query, which is why
    // atender_control accepts only routes that begin with "/".
    auto it = archivos_.find(q.path);
    if (it == archivos_.end()) return responder_json(r, 404, Json{{"message", "No encontrado"}});
    r.set_content(it->second.first, it->second.second);
  });
  // Binding happens on the caller's thread, so a port already in use is reported as false here
  // instead of being lost on the listening thread.
  if (opciones_.puerto == 0) {
    puerto_ = servidor_->bind_to_any_port("127.0.0.1");
    if (puerto_ <= 0) return false;
  } else {
    if (!servidor_->bind_to_port("127.0.0.1", opciones_.puerto)) return false;
    puerto_ = opciones_.puerto;
  }
  hilo_ = std::thread([this] { servidor_->listen_after_bind(); });
  // Serving starts on the new thread; wait (bounded) until it accepts.
  for (int i = 0; i < 2000 && !servidor_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// The flag is set and announced before the join because the server waits for its workers on the
// way out, and one held in esperar_liberacion has no time limit of its own.
void NubeDemo::detener() {
  {
    std::lock_guard g(mutex_espera_);
    deteniendo_ = true;
  }
  espera_.notify_all();
  if (servidor_) servidor_->stop();
  if (hilo_.joinable()) hilo_.join();
}

// True when the whole delay went by, false when the server began to stop; the predicate also
// covers a stop that came before the wait.
bool NubeDemo::esperar(std::chrono::milliseconds demora) {
  std::unique_lock g(mutex_espera_);
  return !espera_.wait_for(g, demora, [this] { return deteniendo_; });
}

// Comparing a counter instead of a flag frees just the requests that arrived before the release:
// one that read 3 leaves when the count becomes 4, while one arriving afterwards reads 4 and waits
// for 5.
bool NubeDemo::esperar_liberacion(std::uint64_t llegada) {
  std::unique_lock g(mutex_espera_);
  espera_.wait(g, [&] { return deteniendo_ || liberaciones_ != llegada; });
  return !deteniendo_;
}

void NubeDemo::soltar_retenidas() {
  {
    std::lock_guard g(mutex_espera_);
    ++liberaciones_;
  }
  espera_.notify_all();
}

// Counts what is already in the log as well as new arrivals, and returns false if the limit passes
// first. The wait gives up mutex_ while it sleeps, so atender_api can add entries.
bool NubeDemo::esperar_peticiones(const std::string& ruta, std::size_t n, std::chrono::milliseconds limite) {
  std::unique_lock g(mutex_);
  return llegadas_.wait_for(g, limite, [&] {
    std::size_t k = 0;
    // The log keeps query strings, so they are cut off here: "x?page=2" counts as "x".
    for (const auto& p : registro_) k += p.ruta.substr(0, p.ruta.find('?')) == ruta;
    return k >= n;
  });
}

// Each route holds one fault, and a new one replaces it along with its remaining count. The key
// "*" serves routes that have no entry of their own.
void NubeDemo::fallar(const std::string& ruta, Falla falla) {
  std::lock_guard g(mutex_);
  fallas_[ruta] = std::move(falla);
}

// Empty content withdraws the file, so an empty file cannot be published.
void NubeDemo::publicar(const std::string& ruta, std::string contenido, std::string tipo) {
  std::lock_guard g(mutex_);
  if (contenido.empty()) archivos_.erase(ruta);
  else archivos_[ruta] = {std::move(contenido), std::move(tipo)};
}

bool NubeDemo::preparar_actualizacion(const std::filesystem::path& carpeta) {
  auto leer = [&](const char* nombre, std::string& destino) {
    std::ifstream f(carpeta / nombre, std::ios::binary);
    if (!f) return false;
    destino.assign(std::istreambuf_iterator<char>(f), {});
    return true;
  };
  Actualizacion a;
  if (!leer("version", a.version)) return false;
  // Each system's signed installer, when the folder has it: the .deb for Linux, the .msi for Windows.
  for (const auto& [sistema, archivo] : {std::pair{"linux-x86_64", "tindali-pos.deb"}, std::pair{"windows-x86_64", "tindali-pos.msi"}}) {
    Instalador i;
    // An installer without its .minisig file is left out; the update is refused only when neither
    // system has a complete pair.
    if (leer(archivo, i.bytes) && leer((std::string(archivo) + ".minisig").c_str(), i.firma))
      a.instaladores[sistema] = {archivo, std::move(i)};
  }
  if (a.instaladores.empty()) return false;
  leer("notas", a.notas);
  // Only the text fields lose their trailing line ends and spaces, so "1.2.0\n" becomes "1.2.0";
  // the package and signature stay byte for byte.
  for (auto* t : {&a.version, &a.notas})
    while (!t->empty() && (t->back() == '\n' || t->back() == '\r' || t->back() == ' ')) t->pop_back();
  if (a.version.empty()) return false;
  // Locked only for the swap, so reading large packages from disk does not hold up requests.
  std::lock_guard g(mutex_);
  actualizacion_ = std::move(a);
  return true;
}

void NubeDemo::ofrecer_actualizacion(bool si) {
  std::lock_guard g(mutex_);
  oferta_activa_ = si;
}

void NubeDemo::quitar_fallas() {
  std::lock_guard g(mutex_);
  fallas_.clear();
}

void NubeDemo::revocar_tokens() {
  std::lock_guard g(mutex_);
  // Tokens stay in the map and are marked as revoked, so a different token issued later still
  // works.
  for (const auto& [t, _] : estado_.tokens) estado_.revocados.insert(t);
}

void NubeDemo::sembrar(std::uint64_t semilla) {
  std::lock_guard g(mutex_);
  // Affects faults with a probability below 1; the same seed gives the same draws in sequence.
  azar_.seed(semilla);
}

std::vector<PeticionRecibida> NubeDemo::registro() const {
  std::lock_guard g(mutex_);
  // Returns a copy made under the lock, so the caller can go through it while new requests are
  // being logged.
  return registro_;
}

void NubeDemo::limpiar_registro() {
  std::lock_guard g(mutex_);
  registro_.clear();
}

void NubeDemo::atender_api(const httplib::Request& req, httplib::Response& res) {
  const std::string ruta = req.matches[1];
  std::string con_consulta = ruta;
  // The query goes into the log only; faults and routes are matched on the bare path.
  if (auto q = req.target.find('?'); q != std::string::npos) con_consulta += req.target.substr(q);

  std::optional<Falla> falla;
  std::uint64_t llegada = 0;  // releases before this request was logged do not let it go
  {
    std::lock_guard g(mutex_);
    {
      // The count is read before the request shows in the log. A test that sees the request
      // through esperar_peticiones and then releases it is therefore sure to free it; reading
      // later could miss that release and wait for another.
      std::lock_guard e(mutex_espera_);
      llegada = liberaciones_;
    }
    PeticionRecibida p{req.method, con_consulta, std::nullopt, req.get_header_value("User-Agent"),
                       req.get_header_value("Content-Type"), req.body};
    if (req.has_header("Authorization")) p.autorizacion = req.get_header_value("Authorization");
    registro_.push_back(std::move(p));
    llegadas_.notify_all();
    auto it = fallas_.find(ruta);
    // The wildcard is tried only when the route has no fault of its own, not when that fault loses
    // its draw.
    if (it == fallas_.end()) it = fallas_.find("*");
    // A probability of 1 or more skips the draw, so certain faults do not disturb the seeded
    // sequence.
    if (it != fallas_.end() &&
        (it->second.probabilidad >= 1 || std::uniform_real_distribution<double>(0, 1)(azar_) < it->second.probabilidad)) {
      // Copied before the line below may erase the entry, and used after the lock is gone.
      falla = it->second;
      // With veces at 2 the fault strikes twice and is then removed; zero or less never runs out.
      if (it->second.veces > 0 && --it->second.veces == 0) fallas_.erase(it);
    }
  }

  // Answers as the fault says; false when the request goes on to (or keeps) the endpoint's answer.
  auto aplicar = [&](const Falla& f) {
    res.body.clear();  // after the endpoint, the fault's answer replaces its own
    res.headers.erase("Content-Type");
    // A server stopping in the middle of a delay hangs up too, rather than answer an empty 200.
    if ((f.retener && !esperar_liberacion(llegada)) || (f.demora.count() > 0 && !esperar(f.demora)) || f.cortar) {
      // Promise a body and hang up before sending it: the client sees the connection drop.
      res.set_content_provider(1024, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) {
        return false;
      });
      return true;
    }
    // Reached once any hold or delay has ended, so one fault can both arrive late and replace the
    // answer.
    if (f.estado) {
      res.status = *f.estado;
      if (!f.cuerpo.empty()) res.set_content(f.cuerpo, f.tipo_contenido);
      return true;
    }
    return false;
  };

  // A fault that answers here keeps the endpoint from running, so the state stays untouched. With
  // `despues` the endpoint runs first and its changes remain even though the answer is replaced.
  if (falla && !falla->despues && aplicar(*falla)) return;
  const bool atendida = atender_ruta(req, ruta, res);
  // A sale the cloud kept under a fault (delayed past the till's patience, or its answer replaced or cut):
  // the till may not hear of it, and may rightly send it again.
  if (atendida && falla && res.status >= 200 && res.status <= 299)
    if (auto uuid = uuid_venta_de(ruta, req.body)) {
      // atender_ruta has already released this mutex, which is not recursive, so it is taken again
      // for the count.
      std::lock_guard g(mutex_);
      if (auto it = estado_.ventas.find(*uuid); it != estado_.ventas.end()) ++it->second.perdidas;
    }
  // Comes after the count above, which needs the endpoint's own status; a 500 set by the fault
  // would hide an accepted sale.
  if (atendida && falla && falla->despues) aplicar(*falla);
}

// Holds mutex_ throughout, so endpoints run one at a time and may change estado_ freely, but must
// not call a method that locks it again. False means that no endpoint was reached, so atender_api
// applies no later fault.
bool NubeDemo::atender_ruta(const httplib::Request& req, const std::string& ruta, httplib::Response& res) {
  std::lock_guard g(mutex_);
  for (const auto& r : rutas_) {
    std::smatch m;
    if (r.metodo != req.method || !std::regex_match(ruta, m, r.patron)) continue;
    SolicitudApi s{req.method, ruta, {}, {}, nullptr, std::nullopt};
    // Starts at 1 because m[0] is the whole path; the captured groups follow in order.
    for (std::size_t i = 1; i < m.size(); ++i) s.partes.push_back(m[i]);
    for (const auto& [k, v] : req.params) s.consulta[k] = v;
    // As a JSON body parser would: a body is read only when it says it is JSON.
    if (!req.body.empty() && req.get_header_value("Content-Type").starts_with("application/json"))
      s.cuerpo = leer_cuerpo(req.body);
    // A malformed body reaches validation as null, the same as one not declared as JSON.
    if (s.cuerpo.is_discarded()) s.cuerpo = nullptr;
    if (r.con_token) {
      auto t = token_de(req);
      auto it = t ? estado_.tokens.find(*t) : estado_.tokens.end();
      // Without a token `it` is the end iterator, so the first test short-circuits before *t is
      // read.
      if (it == estado_.tokens.end() || estado_.revocados.contains(*t)) {
        responder_json(res, 401, Json{{"message", "Sesión expirada, vuelve a ingresar"}});
        return false;
      }
      s.id_usuario = it->second;
    }
    // A rejected body still counts as answered, so a `despues` fault can replace this 400, unlike
    // the 401 above.
    if (r.validar)
      if (auto falta = r.validar(s.cuerpo)) {
        responder_json(res, 400, Json{{"mensaje", *falta}});
        return true;
      }
    RespuestaApi a = r.manejar(s, estado_);
    res.status = a.estado;
    if (!a.vacia) res.set_content(texto_json(a.cuerpo), "application/json");
    return true;
  }
  responder_json(res, 404, Json{{"message", "Ruta no encontrada: " + ruta}});
  return false;
}

// Control paths for scripts and page tests that drive the binary from outside.
void NubeDemo::atender_control(const httplib::Request& req, httplib::Response& res) {
  const std::string que = req.matches[1];
  // Control requests are neither logged nor subject to faults. An unreadable body fails the object
  // checks below and ends in the final 404.
  const Json cuerpo = req.body.empty() ? Json::object() : leer_cuerpo(req.body);
  if (req.method == "POST" && que == "falla" && cuerpo.is_object() && cuerpo.contains("ruta") &&
      cuerpo["ruta"].is_string()) {
    // Fields that are absent or of the wrong type keep the defaults of Falla instead of causing a
    // refusal.
    Falla f;
    if (cuerpo.contains("estado") && cuerpo["estado"].is_number_integer()) f.estado = cuerpo["estado"].get<int>();
    if (cuerpo.contains("cuerpo") && cuerpo["cuerpo"].is_string()) f.cuerpo = cuerpo["cuerpo"].get<std::string>();
    if (cuerpo.contains("demora_ms") && cuerpo["demora_ms"].is_number_integer())
      f.demora = std::chrono::milliseconds(cuerpo["demora_ms"].get<long>());
    if (cuerpo.contains("cortar") && cuerpo["cortar"].is_boolean()) f.cortar = cuerpo["cortar"].get<bool>();
    if (cuerpo.contains("veces") && cuerpo["veces"].is_number_integer()) f.veces = cuerpo["veces"].get<int>();
    if (cuerpo.contains("probabilidad") && cuerpo["probabilidad"].is_number())
      f.probabilidad = cuerpo["probabilidad"].get<double>();
    if (cuerpo.contains("despues") && cuerpo["despues"].is_boolean()) f.despues = cuerpo["despues"].get<bool>();
    if (cuerpo.contains("retener") && cuerpo["retener"].is_boolean()) f.retener = cuerpo["retener"].get<bool>();
    fallar(cuerpo["ruta"].get<std::string>(), std::move(f));
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "archivo" && cuerpo.is_object() && cuerpo.contains("ruta") &&
      cuerpo["ruta"].is_string() && cuerpo.value("ruta", "").starts_with("/")) {
    publicar(cuerpo["ruta"].get<std::string>(), cuerpo.value("contenido", ""),
             cuerpo.value("tipo", "application/octet-stream"));
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "oferta" && cuerpo.is_object() && cuerpo.contains("activa") &&
      cuerpo["activa"].is_boolean()) {
    ofrecer_actualizacion(cuerpo["activa"].get<bool>());
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "soltar") {
    soltar_retenidas();
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "sin-fallas") {
    quitar_fallas();
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "inventario" && cuerpo.is_object() && cuerpo.contains("inventario") &&
      cuerpo["inventario"].is_array()) {
    // A test's own catalogue, in the cloud's shape: the next download serves it instead of the seed.
    std::lock_guard g(mutex_);
    // Replaces the inventory alone; customers, wallets and the rest of the catalogue stay as they
    // were.
    estado_.catalogo.inventario.assign(cuerpo["inventario"].begin(), cuerpo["inventario"].end());
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "POST" && que == "revocar") {
    revocar_tokens();
    return responder_json(res, 200, Json{{"ok", true}});
  }
  if (req.method == "GET" && que == "ventas") {
    // The received sales by uuid_venta: the cloud's id, document number and how often each arrived.
    Json l = Json::object();
    std::lock_guard g(mutex_);
    for (const auto& [uuid, v] : estado_.ventas) {
      const Json& r = v.respuesta;
      // Missing keys come out as null, so each sale has the same fields.
      l[uuid] = {{"venta_id", r.value("venta_id", Json(nullptr))},
                 {"tipo_documento", v.cuerpo.value("tipo_documento", Json(nullptr))},
                 {"recibida", v.recibida},
                 {"perdidas", v.perdidas}};
    }
    return responder_json(res, 200, l);
  }
  if (req.method == "GET" && que == "registro") {
    Json l = Json::array();
    // registro() locks and copies by itself, so no lock may be held here.
    for (const auto& p : registro()) {
      // The log leaves the process here: no password goes with it.
      Json c = leer_cuerpo(p.cuerpo);
      if (c.is_object() && c.contains("password")) c["password"] = "***";
      // A body that is not JSON goes out as its original text, since a discarded value has no
      // valid JSON form.
      l.push_back({{"metodo", p.metodo}, {"ruta", p.ruta}, {"cuerpo", c.is_discarded() ? Json(p.cuerpo) : c}});
    }
    return responder_json(res, 200, l);
  }
  responder_json(res, 404, Json{{"message", "Control desconocido"}});
}

}  // namespace tindali::nube
