#include "pagina/puente_servidor.hpp"

namespace tindali {

std::string_view guion_puente_servidor() {
  // The token is only ever in the fragment of the address servidor-pagina printed: no file the
  // server hands out holds it, so another local page cannot learn it. Once read it leaves the address
  // (it would stay in the address bar, the history and anything copied from them) and stays in this
  // tab's sessionStorage, so a reload still has it. Rejections are the error text.
  return R"JS(// Puente de servidor-pagina: los comandos viajan como POST con el token de esta ejecución.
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
  async function invocar(nombre, args) {
    var respuesta;
    try {
      respuesta = await fetch('/comando', {
        method: 'POST',
        cache: 'no-store',
        headers: { 'Content-Type': 'application/json', 'X-Tindali-Token': token },
        body: JSON.stringify({ nombre: String(nombre), args: args === undefined ? null : args }),
      });
    } catch (e) {
      throw 'No se pudo hablar con el núcleo: ' + (e && e.message ? e.message : String(e));
    }
    if (respuesta.status === 403) throw 'Acceso denegado: esta dirección no trae el token de la sesión';
    var cuerpo;
    try {
      cuerpo = await respuesta.json();
    } catch (e) {
      throw 'Respuesta ilegible del núcleo (HTTP ' + respuesta.status + ')';
    }
    if (!cuerpo.ok) throw String(cuerpo.error);
    return cuerpo.resultado;
  }
  Object.defineProperty(window, 'tindali', { value: Object.freeze({ invocar: invocar }), enumerable: true });
})();
)JS";
}

std::string con_puente(std::string html) {
  constexpr std::string_view kEtiqueta = "\n<script src=\"/puente.js\"></script>";
  const auto head = html.find("<head>");
  html.insert(head == std::string::npos ? 0 : head + 6, kEtiqueta);
  return html;
}

}  // namespace tindali
