// Tema claro / oscuro de la página.
// Se carga en <head> de forma síncrona: pone data-tema en <html> antes del primer
// cuadro, así la página nunca pinta un instante con el tema equivocado. No depende
// de main.js: los controles (botón de la barra y opciones del menú) se atienden aquí.
(function () {
  'use strict';

  var CLAVE = 'tema';
  var CURVA = 'cubic-bezier(0.16, 1, 0.3, 1)';
  var DURACION_REVELADO = 560;

  var raiz = document.documentElement;
  var sistemaOscuro = window.matchMedia('(prefers-color-scheme: dark)');
  var menosMovimiento = window.matchMedia('(prefers-reduced-motion: reduce)');

  // Preferencia guardada: "claro", "oscuro" o "sistema" (también cuando falta o no se entiende).
  function preferencia() {
    var valor = null;
    try {
      valor = window.localStorage.getItem(CLAVE);
    } catch (e) {
      // Sin almacenamiento local la página sigue al sistema.
    }
    return valor === 'claro' || valor === 'oscuro' ? valor : 'sistema';
  }

  function temaDe(pref) {
    if (pref === 'sistema') return sistemaOscuro.matches ? 'oscuro' : 'claro';
    return pref;
  }

  function aplicar() {
    var pref = preferencia();
    var tema = temaDe(pref);
    raiz.setAttribute('data-tema', tema);
    raiz.style.colorScheme = tema === 'oscuro' ? 'dark' : 'light';

    // El menú marca la preferencia elegida, no el tema que resulta de ella.
    var opciones = document.querySelectorAll('[data-tema-opcion]');
    for (var i = 0; i < opciones.length; i++) {
      opciones[i].setAttribute('aria-checked', String(opciones[i].getAttribute('data-tema-opcion') === pref));
    }

    var alternar = document.getElementById('tema-alternar');
    if (alternar) {
      var texto = tema === 'oscuro' ? 'Cambiar a tema claro' : 'Cambiar a tema oscuro';
      alternar.title = texto;
      alternar.setAttribute('aria-label', texto);
    }
  }

  // Radio que cubre toda la ventana desde (x, y): la distancia a la esquina más lejana.
  function radioRevelado(x, y, ancho, alto) {
    return Math.hypot(Math.max(x, ancho - x), Math.max(y, alto - y));
  }

  function elegir(pref, control) {
    try {
      window.localStorage.setItem(CLAVE, pref);
    } catch (e) {
      // Se aplica igual; solo no sobrevive a una recarga.
    }

    if (temaDe(pref) === raiz.getAttribute('data-tema') ||
        typeof document.startViewTransition !== 'function' ||
        menosMovimiento.matches) {
      aplicar();
      return;
    }

    var caja = control.getBoundingClientRect();
    var x = caja.left + caja.width / 2;
    var y = caja.top + caja.height / 2;
    var radio = radioRevelado(x, y, window.innerWidth, window.innerHeight);
    var transicion = document.startViewTransition(aplicar);
    transicion.ready.then(function () {
      raiz.animate(
        { clipPath: ['circle(0px at ' + x + 'px ' + y + 'px)', 'circle(' + radio + 'px at ' + x + 'px ' + y + 'px)'] },
        { duration: DURACION_REVELADO, easing: CURVA, pseudoElement: '::view-transition-new(root)' }
      );
    }, function () {
      // Transición descartada: el tema ya quedó aplicado por el navegador.
    });
  }

  function alHacerClic(evento) {
    var opcion = evento.target.closest('[data-tema-opcion]');
    if (opcion) {
      elegir(opcion.getAttribute('data-tema-opcion'), opcion);
      return;
    }
    var alternar = evento.target.closest('#tema-alternar');
    if (alternar) {
      // El botón de la barra alterna entre claro y oscuro; nunca elige "sistema".
      elegir(raiz.getAttribute('data-tema') === 'oscuro' ? 'claro' : 'oscuro', alternar);
    }
  }

  aplicar();

  // Los controles existen cuando el documento terminó de leerse.
  document.addEventListener('DOMContentLoaded', function () {
    aplicar();
    document.addEventListener('click', alHacerClic);
  });

  sistemaOscuro.addEventListener('change', function () {
    if (preferencia() === 'sistema') aplicar();
  });
})();
