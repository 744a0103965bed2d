#include "pagina/puente_servidor.hpp"

namespace tindali {

std::string guion_puente_servidor(bool canal) {
  // The token is only ever in the fragment of the address servidor-pagina printed: no file the
  // server hands out holds it, so another local page cannot learn it. Once read it leaves the address
  // (it would stay in the address bar, the history and anything copied from them) and stays in this
  // tab's sessionStorage, so a reload still has it. Rejections are the error text.
  static constexpr std::string_view kGuion = R"JS(// Puente de servidor-pagina: los comandos viajan con el token de esta ejecución.
(function () {
  'use strict';
  var CLAVE = 'tindali-token';
  var fragmento = new URLSearchParams(window.location.hash.slice(1));
  var token = fragmento.get('t') || '';
  if (token) {
    try {
      window.sessionStorage.setItem(CLAVE, token);
    } catch (e) {
      // Sin almacenamiento el token dura lo que dure la página.
    }
    fragmento.delete('t');
    var resto = fragmento.toString();
    window.history.replaceState(window.history.state, '',
      window.location.pathname + window.location.search + (resto ? '#' + resto : ''));
  } else {
    try {
      token = window.sessionStorage.getItem(CLAVE) || '';
    } catch (e) {
      token = '';
    }
  }
  async function porPeticion(cuerpo) {
    var respuesta;
    try {
      respuesta = await fetch('/comando', {
        method: 'POST',
        cache: 'no-store',
        headers: { 'Content-Type': 'application/json', 'X-Tindali-Token': token },
        body: cuerpo,
      });
    } catch (e) {
      throw 'No se pudo hablar con el núcleo: ' + (e && e.message ? e.message : String(e));
    }
    if (respuesta.status === 403) throw 'Acceso denegado: esta dirección no trae el token de la sesión';
    var leido;
    try {
      leido = await respuesta.json();
    } catch (e) {
      throw 'Respuesta ilegible del núcleo (HTTP ' + respuesta.status + ')';
    }
    if (!leido.ok) throw String(leido.error);
    return leido.resultado;
  }
  // Los comandos viajan por un canal (WebSocket) abierto una vez: una petición por comando cuesta
  // al navegador varios milisegundos propios. Si el canal no abre, van como peticiones.
  var canal = null;
  var abriendo = null;
  var sinCanal = @SIN_CANAL@;
  var siguiente = 1;
  var esperando = new Map();
  function abrirCanal() {
    if (abriendo) return abriendo;
    abriendo = new Promise(function (listo) {
      var s;
      try {
        s = new WebSocket('ws://' + window.location.host + '/canal', ['tindali', 'tindali-token.' + token]);
      } catch (e) {
        sinCanal = true;
        abriendo = null;
        listo(null);
        return;
      }
      var abierto = false;
      s.onopen = function () {
        abierto = true;
        canal = s;
        listo(s);
      };
      s.onmessage = function (ev) {
        var m;
        try {
          m = JSON.parse(ev.data);
        } catch (e) {
          return;
        }
        var p = esperando.get(m.id);
        if (!p) return;
        esperando.delete(m.id);
        if (m.ok) p.ok(m.resultado);
        else p.mal(String(m.error));
      };
      s.onclose = function () {
        canal = null;
        abriendo = null;
        if (!abierto) {
          sinCanal = true;
          listo(null);
          return;
        }
        // Lo que iba en camino no se sabe si corrió: falla como una petición cortada.
        var cortados = esperando;
        esperando = new Map();
        cortados.forEach(function (p) {
          p.mal('No se pudo hablar con el núcleo: se cerró el canal');
        });
      };
    });
    return abriendo;
  }
  async function invocar(nombre, args) {
    var s = canal || (sinCanal ? null : await abrirCanal());
    var pedido = { nombre: String(nombre), args: args === undefined ? null : args };
    if (!s) return porPeticion(JSON.stringify(pedido));
    var id = siguiente++;
    pedido.id = id;
    return new Promise(function (ok, mal) {
      esperando.set(id, { ok: ok, mal: mal });
      s.send(JSON.stringify(pedido));
    });
  }
  Object.defineProperty(window, 'tindali', { value: Object.freeze({ invocar: invocar }), enumerable: true });
})();
)JS";
  std::string guion(kGuion);
  guion.replace(guion.find("@SIN_CANAL@"), 11, canal ? "typeof WebSocket !== 'function'" : "true");
  return guion;
}

std::string con_puente(std::string html) {
  constexpr std::string_view kEtiqueta = "\n<script src=\"/puente.js\"></script>";
  const auto head = html.find("<head>");
  html.insert(head == std::string::npos ? 0 : head + 6, kEtiqueta);
  return html;
}

}  // namespace tindali
