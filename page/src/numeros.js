// Cifras de la página: pesos, campos de dinero, cantidades, existencias y precios de tarjeta.

// Agrupación es-CO siempre, también con cuatro cifras (1.234), sea cual sea el ICU del webview.
const ENTERO = new Intl.NumberFormat('es-CO', { maximumFractionDigits: 0, useGrouping: 'always' });
const DOS_DECIMALES = new Intl.NumberFormat('es-CO', { maximumFractionDigits: 2, useGrouping: 'always' });

function finito(n) {
  const x = typeof n === 'number' ? n : Number(n);
  return Number.isFinite(x) ? x : 0;
}

// Medio hacia arriba sobre el valor decimal escrito: sin el toPrecision, 1.005 a dos
// decimales daría 1 porque 1.005 × 100 es 100.4999… en binario. El + 0 quita el -0.
export function redondearA(n, decimales) {
  const f = 10 ** decimales;
  return Math.round(Number((finito(n) * f).toPrecision(15))) / f + 0;
}

// A pesos enteros, igual que el núcleo (src/lib/dinero.hpp): primero el decimal que el doble binario
// representa, a 15 cifras significativas (0,283 × 1500 es 424,4999… en binario y 424,5 en la tienda),
// luego las mitades lejos del cero. Desde 1e15 cada cifra es un peso que cuenta: ahí no hay paso a 15.
export function redondearPesos(n) {
  const x = finito(n);
  const d = Math.abs(x) < 1e15 ? Number(x.toPrecision(15)) : x;
  return (d < 0 ? -Math.round(-d) : Math.round(d)) + 0;
}

export function pesos(n) {
  return '$' + ENTERO.format(redondearPesos(n));
}

export function soloDigitos(texto) {
  const digitos = String(texto ?? '').replace(/\D/g, '');
  return digitos === '' ? 0 : Number(digitos);
}

// Lo que muestra un campo de dinero tras cada tecla: sus cifras agrupadas, o nada.
// Con BigInt un número muy largo (un código pegado por error) no cambia sus últimas cifras.
export function digitosAgrupados(texto) {
  const digitos = String(texto ?? '').replace(/\D/g, '');
  return digitos === '' ? '' : ENTERO.format(BigInt(digitos));
}

// Reescribe el campo en cada tecla y deja el cursor tras la misma cifra contando desde la derecha,
// para que agregar o quitar puntos no lo mueva.
export function agruparCampoPesos(campo) {
  const antes = campo.value;
  const cursor = campo.selectionStart ?? antes.length;
  const cifrasDespues = antes.slice(cursor).replace(/\D/g, '').length;
  const nuevo = digitosAgrupados(antes);
  if (nuevo === antes) return;
  campo.value = nuevo;
  let pos = nuevo.length;
  for (let vistas = 0; pos > 0 && vistas < cifrasDespues; pos--) {
    if (/\d/.test(nuevo[pos - 1])) vistas++;
  }
  while (pos > 0 && !/\d/.test(nuevo[pos - 1]) && cifrasDespues > 0) pos--;
  campo.setSelectionRange?.(pos, pos);
}

export function enlazarCampoPesos(campo) {
  campo.addEventListener('input', () => agruparCampoPesos(campo));
}

export function leerCantidad(texto) {
  let t = String(texto ?? '').trim();
  if (t.includes(',')) t = t.replace(/\./g, '').replace(',', '.');
  const m = /^(?:\d+(?:\.\d*)?|\.\d+)/.exec(t);
  return m ? Number(m[0]) : 0;
}

export function cantidadTexto(n) {
  return String(redondearA(n, 3)).replace('.', ',');
}

// Existencias: hasta dos decimales, con agrupación.
export function existenciaTexto(n) {
  return DOS_DECIMALES.format(redondearA(n, 2));
}

// Precio de una tarjeta: entero con agrupación y sin "$".
export function precioTarjeta(n) {
  return ENTERO.format(redondearPesos(n));
}
