#include "http_acotado.hpp"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "cola_conexiones.hpp"
#include "conexion_acotada.hpp"

namespace tindali {

HttpAcotado::HttpAcotado(LimitesHttp limites, Admision admitir)
    : limites_(limites), admitir_(std::move(admitir)), parada_(::eventfd(0, EFD_CLOEXEC)) {
  new_task_queue = [this] { return new ColaConexiones(limites_.conexiones); };
  // A second guard behind the admission's own check of the declared length.
  set_payload_max_length(limites_.cuerpo_maximo);
  auto rechazar = [this](const httplib::Request& req, httplib::Response& res) {
    auto r = admitir_(req);
    if (r) {
      res.status = r->estado;
      res.set_header("Cache-Control", "no-store");
      res.set_content(r->cuerpo, r->tipo);
    }
    return r.has_value();
  };
  set_expect_100_continue_handler([rechazar](const httplib::Request& req, httplib::Response& res) {
    return rechazar(req, res) ? res.status : 100;
  });
  set_pre_routing_handler([rechazar](const httplib::Request& req, httplib::Response& res) {
    return rechazar(req, res) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
  });
}

HttpAcotado::~HttpAcotado() {
  parar();
  ::close(parada_);
}

int HttpAcotado::escuchar(const std::string& host, int puerto) {
  const int elegido = puerto == 0 ? bind_to_any_port(host) : (bind_to_port(host, puerto) ? puerto : -1);
  // httplib listens with a backlog of 5: a burst of connections (a page opening, or a client
  // holding many) would wait for the accepting thread and have their handshakes dropped and
  // retried a second later. The kernel takes the queue's length again from a second listen().
  if (elegido >= 0) ::listen(svr_sock_, SOMAXCONN);
  return elegido;
}

void HttpAcotado::parar() {
  const std::uint64_t uno = 1;
  (void)!::write(parada_, &uno, sizeof uno);
  stop();
}

bool HttpAcotado::process_and_close_socket(socket_t sock) {
  using Reloj = ConexionAcotada::Reloj;
  ConexionAcotada c(sock, parada_, limites_.espera_lectura, std::chrono::seconds(write_timeout_sec_));
  bool ret = false;
  bool rechazada = false;
  for (std::size_t quedan = keep_alive_max_count_; quedan > 0 && !rechazada; --quedan) {
    if (svr_sock_ == INVALID_SOCKET || !c.esperar_peticion(limites_.espera_inactiva)) break;
    c.empezar_peticion(Reloj::now() + limites_.plazo_peticion, limites_.cabecera_maxima);
    bool cerrada = false;
    ret = process_request(c, quedan == 1, cerrada, [&](httplib::Request& req) {
      // Called once the headers are in: a refused request is answered (by the handlers above)
      // and its connection closed; an admitted one may read its body.
      if (admitir_(req)) {
        rechazada = true;
        req.headers.erase("Connection");
        req.set_header("Connection", "close");
      } else {
        c.ampliar(limites_.cuerpo_maximo);
      }
    });
    if (!ret || cerrada || c.agotada()) break;
  }
  if (rechazada) c.despedir(2 * limites_.cuerpo_maximo, Reloj::now() + std::chrono::seconds(2));
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ret;
}

}  // namespace tindali
