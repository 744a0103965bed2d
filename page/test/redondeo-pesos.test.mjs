// Los totales de línea de la página sobre el archivo de casos que también lee la prueba del núcleo
// (tests/comun/redondeo-pesos.json): los mismos casos y barridos dan los mismos pesos en ambos lados.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { redondearPesos } from '../src/numeros.js';
import { totalLinea, descorcheLinea } from '../src/venta-logica.js';

const todo = JSON.parse(readFileSync(new URL('../../tests/comun/redondeo-pesos.json', import.meta.url), 'utf8'));

// Cada caso por la función de la página que lo calcula en el carrito: la línea misma.
function totalDe(caso) {
  const producto = { id: 1, nombre: 'P', precio: 0 };
  if (caso.suelta) {
    const [precio, cantidad] = caso.suelta;
    return totalLinea({ producto, cantidad, precio, lista: null });
  }
  if (caso.lista) {
    const [cantidad, c, u] = caso.lista;
    return totalLinea({ producto, cantidad, lista: { id: 2, cantidad: c, precio: u }, precioLista: u, modo: 'paq' });
  }
  if (caso.descorche) {
    const [botellas, tarifa] = caso.descorche;
    return descorcheLinea({ producto: { ...producto, descorche: tarifa }, cantidad: botellas, lista: null, mesa: true },
      { activo: true });
  }
  return redondearPesos(caso.valor);
}

test('casos compartidos con el núcleo', () => {
  assert.ok(todo.casos.length > 0);
  for (const c of todo.casos) assert.equal(totalDe(c), c.pesos, c.nombre);
});

// Mitad lejos del cero de a / b (no negativos), en enteros: el decimal que la tienda quiere decir.
const exacto = (a, b) => Math.floor((2 * a + b) / (2 * b));

test('los barridos dan el resultado decimal exacto', () => {
  for (const b of todo.barridos) {
    let casos = 0;
    const fallas = [];
    const anotar = (obtenido, esperado, que) => {
      casos += 1;
      if (obtenido !== esperado) fallas.push(`${que}: ${obtenido} en vez de ${esperado}`);
    };
    const producto = { id: 1, nombre: 'P', precio: 0 };
    if (b.suelta) {
      const [desde, hasta] = b.suelta.milesimas;
      for (let k = desde; k <= hasta; k++) {
        for (const precio of b.suelta.precios) {
          anotar(totalLinea({ producto, cantidad: k / 1000, precio, lista: null }), exacto(k * precio, 1000),
            `${k}/1000 × ${precio}`);
        }
      }
    } else {
      const [desde, hasta, paso] = b.lista.milesimas;
      for (let k = desde; k <= hasta; k += paso) {
        for (const c of b.lista.por_paquete) {
          for (const centavos of b.lista.centavos) {
            const u = centavos / 100;
            const linea = { producto, cantidad: k / 1000, lista: { id: 2, cantidad: c, precio: u }, precioLista: u, modo: 'paq' };
            anotar(totalLinea(linea), exacto(k * exacto(c * centavos, 100), 1000 * c),
              `${k}/1000 und, ${c} por paquete a ${centavos}/100`);
          }
        }
      }
    }
    assert.ok(casos > 0, b.nombre);
    assert.deepEqual(fallas.slice(0, 5), [], `${b.nombre}: ${fallas.length} de ${casos}`);
  }
});
