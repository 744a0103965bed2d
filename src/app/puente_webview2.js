// Added by the Windows window before any script of the page runs: window.tindali.invocar(nombre, args)
// over WebView2's postMessage. Each call carries an id; the host's answer, posted back as JSON with the
// same id, settles that call's promise: the result, or a rejection with the error text itself.
(function () {
  'use strict';
  // Only our own top-level document gets the bridge (the host refuses anything else too).
  if (window !== window.top || window.location.origin !== 'https://tindali.example') return;
  var webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  var enviar = webview.postMessage.bind(webview);
  var esperando = new Map();
  var siguiente = 1;
  webview.addEventListener('message', function (evento) {
    var m = evento.data;
    if (!m || typeof m !== 'object' || typeof m.id !== 'number') return;
    var llamada = esperando.get(m.id);
    if (!llamada) return;
    esperando.delete(m.id);
    if (m.ok === true) llamada.resolver(m.resultado);
    else llamada.rechazar(typeof m.error === 'string' ? m.error : String(m.error));
  });
  function invocar(nombre, args) {
    var id = siguiente++;
    var mensaje = JSON.stringify({ id: id, nombre: String(nombre), args: args === undefined ? null : args });
    return new Promise(function (resolver, rechazar) {
      esperando.set(id, { resolver: resolver, rechazar: rechazar });
      enviar(mensaje);
    });
  }
  Object.defineProperty(window, 'tindali', { value: Object.freeze({ invocar: invocar }), enumerable: true });
})();
