// La cola de la burbuja con un reloj falso: cada aviso se ve su tiempo entero, en orden, sin mezclarse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crearColaAvisos, DURACION_AVISO } from '../src/aviso-cola.js';

function conRelojFalso() {
  let ahora = 0;
  let proximo = 1;
  const pendientes = new Map(); // id → { cuando, fn }
  const vistos = []; // [ms, 'titulo | detalle'] o [ms, null] al ocultarse
  const cola = crearColaAvisos({
    mostrar: (a) => vistos.push([ahora, `${a.titulo} | ${a.detalle}`]),
    ocultar: () => vistos.push([ahora, null]),
    esperar: (fn, ms) => {
      pendientes.set(proximo, { cuando: ahora + ms, fn });
      return proximo++;
    },
    cancelar: (id) => pendientes.delete(id),
  });
  const avanzar = (ms) => {
    const fin = ahora + ms;
    for (;;) {
      const [id, t] = [...pendientes].sort((a, b) => a[1].cuando - b[1].cuando)[0] ?? [];
      if (id === undefined || t.cuando > fin) break;
      pendientes.delete(id);
      ahora = t.cuando;
      t.fn();
    }
    ahora = fin;
  };
  return { cola, vistos, avanzar };
}

test('la venta y luego "sin imprimir": uno tras otro, cada uno su tiempo entero', () => {
  const { cola, vistos, avanzar } = conRelojFalso();
  cola.avisar('Venta guardada · $23.400', 'Regreso: $26.600\nVenta en 12,3 s');
  avanzar(1); // el aviso de impresión llega un instante después
  cola.avisar('Venta guardada sin imprimir', 'Configura la impresora con el engrane del carrito.');
  avanzar(10_000);
  assert.deepEqual(vistos, [
    [0, 'Venta guardada · $23.400 | Regreso: $26.600\nVenta en 12,3 s'],
    [DURACION_AVISO, 'Venta guardada sin imprimir | Configura la impresora con el engrane del carrito.'],
    [2 * DURACION_AVISO, null],
  ]);
});

test('un aviso repetido no alarga la fila; el que se ve vuelve a contar su tiempo', () => {
  const { cola, vistos, avanzar } = conRelojFalso();
  cola.avisar('Cantidad inválida', 'Escribe una cantidad mayor a cero.');
  avanzar(2_000);
  cola.avisar('Cantidad inválida', 'Escribe una cantidad mayor a cero.');
  avanzar(DURACION_AVISO);
  assert.deepEqual(vistos, [[0, 'Cantidad inválida | Escribe una cantidad mayor a cero.'],
    [2_000, 'Cantidad inválida | Escribe una cantidad mayor a cero.'], [2_000 + DURACION_AVISO, null]]);

  const otro = conRelojFalso();
  otro.cola.avisar('A', '1');
  otro.cola.avisar('B', '2');
  otro.cola.avisar('B', '2'); // ya espera: nada
  otro.cola.avisar('A', '1'); // se ve, pero algo espera detrás: va a la fila
  assert.deepEqual(otro.cola.enEspera(), [{ titulo: 'B', detalle: '2' }, { titulo: 'A', detalle: '1' }]);
  otro.avanzar(3 * DURACION_AVISO);
  assert.deepEqual(otro.vistos.map(([t, v]) => [t / DURACION_AVISO, v]), [[0, 'A | 1'], [1, 'B | 2'], [2, 'A | 1'], [3, null]]);
});
