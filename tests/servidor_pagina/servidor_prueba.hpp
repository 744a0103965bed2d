// servidor-pagina over a till of its own, and raw connections to it, for the tests of its bounds
// and of its channel.
#pragma once
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "comandos/comandos.hpp"
#include "comun/tienda_prueba.hpp"
#include "nucleo/despachador.hpp"
#include "servidor_pagina.hpp"

namespace tindali {

inline const std::string kToken(64, 'a');

// servidor-pagina over a till of its own, serving from a thread of the test until it ends.
class Servidor {
public:
  explicit Servidor(LimitesHttp limites = {}) : despachador_(tabla_comandos()) {
    despachador_.registrar(tienda_.nucleo);
    servidor_ = std::make_unique<ServidorPagina>(despachador_, ajustes_de_fabrica(), kToken, limites);
    puerto = servidor_->escuchar(0).value();
    hilo_ = std::thread([this] { servidor_->servir(); });
  }
  ~Servidor() {
    servidor_->detener();
    hilo_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(puerto); }

  // A command as the page sends it.
  httplib::Result comando(const std::string& cuerpo) {
    httplib::Client cliente("127.0.0.1", puerto);
    cliente.set_read_timeout(std::chrono::minutes(10));  // a server that never answers fails by the test's own time-out
    return cliente.Post("/comando", {{"X-Tindali-Token", kToken}}, cuerpo, "application/json");
  }

  int puerto = 0;

private:
  pruebas::TiendaPrueba tienda_;
  Despachador despachador_;
  std::unique_ptr<ServidorPagina> servidor_;
  std::thread hilo_;
};

// A raw connection: the test writes exactly the bytes it wants, as slowly as it wants.
class Crudo {
public:
  explicit Crudo(int puerto) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(puerto));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    conectada_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Crudo() { ::close(fd_); }
  Crudo(const Crudo&) = delete;
  Crudo& operator=(const Crudo&) = delete;

  bool conectada() const { return conectada_; }

  bool enviar(std::string_view s) {
    while (!s.empty()) {
      const ssize_t n = ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The status of the answer; 0 when the connection ended first, or nothing came within `ms`
  // milliseconds (-1: until it ends).
  int estado(int ms = -1) {
    std::string linea;
    char c;
    while (linea.find("\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) <= 0 || ::recv(fd_, &c, 1, 0) <= 0) return 0;
      linea += c;
    }
    return linea.size() > 12 ? std::stoi(linea.substr(9, 3)) : 0;
  }

  // Exactly `n` bytes, within `ms` milliseconds for each read; false when the connection ended first.
  bool leer(void* destino, std::size_t n, int ms) {
    auto* p = static_cast<char*>(destino);
    while (n > 0) {
      pollfd q{fd_, POLLIN, 0};
      if (::poll(&q, 1, ms) <= 0) return false;
      const ssize_t r = ::recv(fd_, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  // An answer's head, up to and with its blank line ("" when it did not come whole).
  std::string cabeza(int ms) {
    std::string h;
    char c;
    while (!h.ends_with("\r\n\r\n")) {
      if (!leer(&c, 1, ms)) return {};
      h += c;
    }
    return h;
  }

  // Whether the server ended the connection, dropping whatever it sent; waits up to `ms`
  // milliseconds for more (-1: until it ends).
  bool terminada(int ms) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, ms) == 0) return false;
      char b[4096];
      if (::recv(fd_, b, sizeof b, 0) <= 0) return true;
    }
  }

private:
  int fd_;
  bool conectada_ = false;
};

}  // namespace tindali
