#pragma once
#include <httplib.h>

#include <atomic>
#include <expected>
#include <functional>
#include <string>

#include "http_acotado.hpp"
#include "lib/pool_trabajo.hpp"
#include "nucleo/despachador.hpp"

namespace tindali {

// The embedded page and the commands over HTTP, on 127.0.0.1 only, answering only requests addressed
// to the address it listens on. Every command must carry the per-run token, in its request or in the
// opening of the page's channel; files are served to any such request. Requests are bounded (LimitesHttp) and admitted before their body is read.
class ServidorPagina {
public:
  ServidorPagina(Despachador& despachador, const Ajustes& ajustes, std::string token, LimitesHttp limites = {});
  ~ServidorPagina();

  // Binds 127.0.0.1:puerto (0 picks a free port) and answers the chosen port.
  std::expected<int, std::string> escuchar(int puerto);
  void servir();   // until detener()
  void detener();
  const std::string& token() const { return token_; }
  // Before serving: commands as requests only, none over a channel (a browser test that holds,
  // answers or watches each command at the browser's side sees requests only).
  void sin_canal() { canal_ = false; }

private:
  void archivo(const httplib::Request& req, httplib::Response& res) const;
  void comando(const httplib::Request& req, httplib::Response& res);
  void canal(int sock, int parada);
  // A command's request, {"nombre": "...", "args": ...}, run as the window runs it; false, and nothing
  // run, when it names no command.
  bool despachar(Json& pedido, Despachador::Responder responder);

  // Open channels (a page each) hold a connection's thread for as long as they are open.
  static constexpr int kCanalesMaximos = 16;
  std::atomic<int> canales_{0};
  bool canal_ = true;

  Despachador& despachador_;
  std::string politica_;
  std::string token_;
  LimitesHttp limites_;
  std::string host_;  // "127.0.0.1:PORT" once bound
  PoolTrabajo hilo_t_{1};  // kind T commands, one at a time, in arrival order
  HttpAcotado http_;
};

}  // namespace tindali
