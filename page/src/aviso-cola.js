// La cola de avisos de la burbuja, sin DOM: cada aviso se ve entero su tiempo, en el orden en que
// llegó, y nunca se mezcla con otro. Así el aviso de la venta (con el regreso) se lee completo antes
// de "Venta guardada sin imprimir". `mostrar(aviso)` lo pinta, `ocultar()` quita la burbuja,
// `esperar(fn, ms)` y `cancelar(id)` son el reloj (setTimeout en la página, uno falso en las pruebas).
export const DURACION_AVISO = 3200;

export function crearColaAvisos({ mostrar, ocultar, esperar, cancelar, duracion = DURACION_AVISO }) {
  const cola = [];
  let visible = null;
  let reloj = null;

  const igual = (a, b) => a.titulo === b.titulo && a.detalle === b.detalle;

  function siguiente() {
    reloj = null;
    visible = cola.shift() ?? null;
    if (!visible) {
      ocultar();
      return;
    }
    mostrar(visible);
    reloj = esperar(siguiente, duracion);
  }

  return {
    avisar(titulo, detalle = '') {
      const aviso = { titulo: String(titulo ?? ''), detalle: String(detalle ?? '') };
      // El mismo aviso otra vez (una tecla repetida) no alarga la fila: si ya espera, basta con ese;
      // si es el que se ve y nada espera detrás, vuelve a contar su tiempo.
      if (cola.some((a) => igual(a, aviso))) return;
      if (visible && cola.length === 0 && igual(visible, aviso)) {
        cancelar(reloj);
        mostrar(visible);
        reloj = esperar(siguiente, duracion);
        return;
      }
      cola.push(aviso);
      if (!visible) siguiente();
    },
    // Lo que se ve y lo que espera, para las pruebas y para subir la burbuja sobre un diálogo.
    visible: () => visible,
    enEspera: () => cola.map((a) => ({ ...a })),
  };
}
