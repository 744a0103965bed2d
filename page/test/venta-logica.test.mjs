// Reglas de la venta sin DOM: claves, totales, impuestos, descorche, hojas, escaneo y reconciliación.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as V from '../src/venta-logica.js';

const prod = (id, precio, extra = {}) => ({ id, nombre: `P${id}`, precio, tarifa_iva: 0, existencia: 10, ...extra });
const seis = { id: 9, nombre: 'Six pack', cantidad: 6, precio: 1583.33, descorche: 5000 };
const sinCliente = null;

function hojaCon(...lineas) {
  const h = V.nuevaHoja(1);
  for (const [p, d, o = {}] of lineas) V.aplicarAgregar(h, p, d, o, sinCliente);
  return h;
}

test('claves de línea: producto solo y producto con lista', () => {
  assert.equal(V.claveLinea({ id: 5 }, null), '5');
  assert.equal(V.claveLinea({ id: 5 }, { id: 9 }), '5:9');
});

test('totalLista redondea el paquete primero', () => {
  for (const [pu, und, cp, esperado] of [
    [1583.33, 6, 6, 9500],
    [1583.33, 12, 6, 19000],
    [1583.33, 9, 6, 14250],
    [1583.4, 12, 6, 19000], // sin redondear el paquete daría 19.001
    [1500, 3, 1, 4500],
    [0.5, 3, 1, 2], // 1,5 sube a 2
    [1583.33, 1, 0, 1583],
  ]) assert.equal(V.totalLista(pu, und, cp), esperado, `${pu} × ${und} / ${cp}`);
});

test('total, paso y nombre de línea', () => {
  const suelta = { producto: prod(1, 1500), cantidad: 1.5, precio: 1500, lista: null, modo: 'paq' };
  assert.equal(V.totalLinea(suelta), 2250);
  assert.equal(V.pasoLinea(suelta), 1);
  assert.equal(V.nombreLinea(suelta), 'P1');
  const paq = { producto: prod(2, 2000), cantidad: 12, lista: seis, precioLista: 0, modo: 'paq' };
  assert.equal(V.totalLinea(paq), 19000);
  assert.equal(V.pasoLinea(paq), 6);
  assert.equal(V.pasoLinea({ ...paq, modo: 'und' }), 1);
  assert.equal(V.nombreLinea(paq), 'Six pack - P2');
  assert.equal(V.nombreLinea({ ...paq, lista: { ...seis, nombre: '  ' } }), 'Lista de precio - P2');
  assert.equal(V.totalLinea({ ...paq, precioLista: 1000 }), 12000);
});

test('impuesto incluido: 11.900 → 10.000 + 1.900; 2 × 100 → 168 + 32', () => {
  for (const [lineas, sub, imp, total] of [
    [[[prod(1, 11900, { tarifa_iva: 19 }), 1]], 10000, 1900, 11900],
    [[[prod(1, 100, { tarifa_iva: 19 }), 1], [prod(2, 100, { tarifa_iva: 19 }), 1]], 168, 32, 200],
    [[[prod(1, 1500), 2]], 3000, 0, 3000],
  ]) {
    const c = V.calcular(hojaCon(...lineas));
    assert.deepEqual([c.subtotal, c.impuesto, c.total], [sub, imp, total]);
  }
});

test('desglose de impuestos por nombre y tarifa, con el descuento repartido', () => {
  const h = hojaCon(
    [prod(1, 11900, { tarifa_iva: 19, impuestos: [{ nombre: 'IVA', tarifa: 19 }] }), 1],
    [prod(2, 1080, { tarifa_iva: 8, impuestos: [{ nombre: 'INC<b>', tarifa: 8 }] }), 1],
    [prod(3, 500, { tarifa_iva: 19 }), 1],
    [prod(4, 700), 1],
  );
  const d = V.desgloseImpuestos(h, 0);
  assert.deepEqual(d.map((g) => g.etiqueta), ['IVA (19%)', 'INCb (8%)']);
  assert.ok(Math.abs(d[0].valor - (1900 + 500 - 500 / 1.19)) < 1e-6);
  assert.ok(Math.abs(d[1].valor - 80) < 1e-6);
  const conDesc = V.desgloseImpuestos(hojaCon([prod(1, 11900, { tarifa_iva: 19 }), 1]), 5950);
  assert.ok(Math.abs(conDesc[0].valor - 950) < 1e-6);
});

test('agregar: 0,5 + 0,25 = 0,75; quitar 1 de 0,75 quita la línea', () => {
  const p = prod(1, 1000);
  const h = hojaCon([p, 0.5], [p, 0.25]);
  assert.equal(h.lineas.get('1').cantidad, 0.75);
  assert.equal(h.ultimoId, '1');
  assert.equal(V.aplicarAgregar(h, p, -1, {}, null).resultado, 'quitada');
  assert.equal(h.lineas.size, 0);
  assert.equal(h.ultimoId, null);
});

test('agregar: un precio escrito reemplaza el anterior y deja origen MANUAL', () => {
  const p = prod(1, 1000);
  const h = V.nuevaHoja(1);
  V.aplicarAgregar(h, p, 1, {}, { precio: 900, origen: 'LISTA' });
  assert.deepEqual([h.lineas.get('1').precio, h.lineas.get('1').origen_precio], [900, 'LISTA']);
  V.aplicarAgregar(h, p, 1, { precio: 1200, origen_precio: 'MANUAL' }, null);
  const l = h.lineas.get('1');
  assert.deepEqual([h.lineas.size, l.cantidad, l.precio, l.origen_precio], [1, 2, 1200, 'MANUAL']);
});

test('agregar: producto suelto en $0 no entra ni toca la línea ni el cronómetro', () => {
  const h = V.nuevaHoja(1);
  const r = V.aplicarAgregar(h, prod(1, 0), 1, {}, null, { ahora: 5 });
  assert.equal(r.resultado, 'sin-precio');
  assert.equal(h.lineas.size, 0);
  assert.equal(h.inicio, null);
  // Con precio escrito sí entra, y el cronómetro arranca con el primer producto.
  assert.equal(V.aplicarAgregar(h, prod(1, 0), 1, { precio: 800, origen_precio: 'MANUAL' }, null, { ahora: 7 }).resultado, 'guardada');
  assert.equal(h.inicio, 7);
  V.aplicarAgregar(h, prod(2, 10), 1, {}, null, { ahora: 9 });
  assert.equal(h.inicio, 7);
});

test('agregar una lista: precio de lista, origen ESCALA y modo de la tarjeta', () => {
  const h = V.nuevaHoja(1);
  V.aplicarAgregar(h, prod(2, 2000), 12, { lista: seis, modo: 'und' }, null, { modoMesa: true });
  const l = h.lineas.get('2:9');
  assert.deepEqual([l.precioLista, l.origen_precio, l.modo, l.mesa, l.cantidad], [1583.33, 'ESCALA', 'und', true, 12]);
});

test('descorche: seis-pack en mesa cobra 10.000 fuera de factura; para llevar, nada', () => {
  const h = V.nuevaHoja(1);
  V.aplicarAgregar(h, prod(2, 2000, { tarifa_iva: 19 }), 12, { lista: seis }, null, { modoMesa: true });
  const activo = { activo: true };
  const c = V.calcular(h, activo);
  assert.deepEqual([c.total, c.descorche, c.botellas], [19000, 10000, 2]);
  assert.equal(V.calcular(h, { activo: false }).descorche, 0);
  for (const l of h.lineas.values()) l.mesa = false;
  assert.equal(V.calcular(h, activo).descorche, 0);
  // Una botella suelta con su tarifa: una por unidad.
  const suelta = { producto: prod(3, 50000, { descorche: 8000.4 }), cantidad: 2, lista: null, mesa: true };
  assert.deepEqual([V.tarifaDescorche(suelta), V.cantDescorche(suelta), V.descorcheLinea(suelta, activo)], [8000, 2, 16000]);
  assert.equal(V.cantDescorche({ cantidad: 2, lista: seis }), 1); // al menos un paquete
  for (const [guardado, modo] of [['MESA', 'MESA'], ['LLEVAR', 'LLEVAR'], [null, 'LLEVAR'], ['mesa', 'LLEVAR']]) {
    assert.equal(V.modoGuardado(guardado), modo);
  }
});

test('hojas: número desde el más alto y el índice tras cerrar', () => {
  assert.equal(V.numeroNuevaHoja([{ n: 1 }, { n: 2 }]), 3);
  assert.equal(V.numeroNuevaHoja([{ n: 1 }, { n: 4 }, { n: 2 }]), 5);
  for (const [activa, cerrada, quedan, esperado] of [
    [1, 0, 2, 0], // tres hojas, la segunda actual, se cierra la primera
    [1, 1, 2, 1],
    [2, 2, 2, 1], // se cierra la última y era la actual
    [0, 2, 2, 0],
    [0, 0, 1, 0],
  ]) assert.equal(V.indiceTrasCerrar(activa, cerrada, quedan), esperado, `${activa} ${cerrada}`);
});

test('repreciado: lo MANUAL no se toca; listas con tolerancia de un centavo', () => {
  const h = V.nuevaHoja(1);
  V.aplicarAgregar(h, prod(1, 1000), 1, {}, null);
  V.aplicarAgregar(h, prod(2, 1000), 1, { precio: 700, origen_precio: 'MANUAL' }, null);
  V.aplicarAgregar(h, prod(3, 2000), 6, { lista: seis }, null);
  const cambio = V.repreciarLineas(h, (p, lista) => ({ precio: lista ? 1583.335 : 900, origen: lista ? 'ESCALA' : 'LISTA' }));
  assert.equal(cambio, true);
  assert.deepEqual([h.lineas.get('1').precio, h.lineas.get('1').origen_precio], [900, 'LISTA']);
  assert.deepEqual([h.lineas.get('2').precio, h.lineas.get('2').origen_precio], [700, 'MANUAL']);
  assert.equal(h.lineas.get('3:9').precioLista, 1583.33);
  assert.equal(V.repreciarLineas(h, (p, lista) => ({ precio: lista ? 1583.33 : 900, origen: lista ? 'ESCALA' : 'LISTA' })), false);
});

test('búsqueda: un código exacto agrega; varios se muestran; uno por nombre con Enter agrega', () => {
  const a = prod(1, 10, { codigo_barras: '770', codigo_interno: 'A' });
  const b = prod(2, 10, { codigo_barras: '770', codigo_interno: 'B' });
  const c = prod(3, 10, { codigo_barras: '7701', codigo_interno: 'C' });
  const lleno = Array.from({ length: 60 }, (_, i) => prod(100 + i, 1));
  for (const [productos, texto, enter, esperado] of [
    [[a, c], '770', true, { agregar: a }],
    [[a, c], 'C', true, { agregar: c }],
    [[c], 'pan', true, { agregar: c }],
    [[a, b, c], '770', true, { mostrar: [a, b], hayMas: false, exactas: 2 }],
    [[a, b], '770', false, { mostrar: [a, b], hayMas: false, exactas: null }],
    [[c], 'pan', false, { mostrar: [c], hayMas: false, exactas: null }],
    [[], 'nada', true, { mostrar: [], hayMas: false, exactas: null }],
    [[a], '', true, { mostrar: [a], hayMas: false, exactas: null }],
    [lleno, '', false, { mostrar: lleno, hayMas: true, exactas: null }],
  ]) assert.deepEqual(V.decidirBusqueda(productos, texto, enter), esperado, `${texto} ${enter}`);
  for (const [t, si] of [['2000001234567', true], ['200000123456', false], ['3000001234567', false], ['2a00001234567', false]]) {
    assert.equal(V.esEtiquetaBalanza(t), si, t);
  }
});

test('filas de la grilla: el producto y luego sus listas', () => {
  const p = prod(7, 100, { listas: [seis, { id: 10, cantidad: 12, precio: 1 }] });
  assert.deepEqual(V.filasGrilla([p, prod(8, 1)]).map((f) => f.clave), ['7', '7:9', '7:10', '8']);
});

test('existencias de tarjeta: paquetes enteros y niveles', () => {
  for (const [und, lista, nivel, cuenta] of [
    [13, seis, 'critico', 2],
    [0, seis, 'agotado', 0],
    [-1, null, 'agotado', -1],
    [5, null, 'critico', 5],
    [20, null, 'bajo', 20],
    [21, null, 'normal', 21],
    [126, seis, 'normal', 21],
    [5.9999999999, { cantidad: 3 }, 'critico', 2],
  ]) assert.deepEqual(V.nivelExistencia(und, lista), { nivel, cuenta }, `${und}`);
});

test('cambio paquete/unidad de una tarjeta: 2 ↔ 12, y el campo en cero', () => {
  assert.equal(V.cambiarModoCantidad(2, 'paq', 'und', 6), 12);
  assert.equal(V.cambiarModoCantidad(12, 'und', 'paq', 6), 2);
  assert.equal(V.cambiarModoCantidad(9, 'und', 'paq', 6), 1.5);
  assert.equal(V.cambiarModoCantidad(0, 'paq', 'und', 6), 6);
  assert.equal(V.cambiarModoCantidad(0, 'und', 'paq', 6), 1 / 6);
});

test('pie del catálogo', () => {
  for (const [m, t, hay, carg, texto, boton] of [
    [60, 100, true, false, 'Mostrando 60 de 100 productos', 'Ver 40 más'],
    [60, 1000, true, false, 'Mostrando 60 de 1.000 productos', 'Ver 60 más'],
    [60, 100, true, true, 'Mostrando 60 de 100 productos', 'Cargando…'],
    [100, 100, false, false, 'Mostrando 100 de 100 productos', null],
    [60, 60, true, false, 'Mostrando 60 de 60 productos', 'Ver 60 más'], // conteo fallido
    [1, 1, false, false, 'Mostrando 1 de 1 producto', null],
  ]) assert.deepEqual(V.textoPie(m, t, hay, carg), { texto, boton });
});

// Árbol mínimo con la semántica del DOM que usa la reconciliación: un contenedor de bloques de
// nodos, cada nodo en un solo padre; cuenta las inserciones.
function arbol(bloques) {
  const cuenta = { inserciones: 0 };
  const hermano = (n) => (n.padre ? n.padre.hijos[n.padre.hijos.indexOf(n) + 1] ?? null : null);
  const nodo = (dataset) => ({
    padre: null,
    hijos: [],
    dataset,
    get children() { return this.hijos; },
    get firstChild() { return this.hijos[0] ?? null; },
    get firstElementChild() { return this.hijos[0] ?? null; },
    get nextSibling() { return hermano(this); },
    get nextElementSibling() { return hermano(this); },
    remove() {
      if (!this.padre) return;
      this.padre.hijos.splice(this.padre.hijos.indexOf(this), 1);
      this.padre = null;
    },
    insertBefore(h, ref) {
      cuenta.inserciones += 1;
      h.remove();
      this.hijos.splice(ref ? this.hijos.indexOf(ref) : this.hijos.length, 0, h);
      h.padre = this;
    },
    append(h) { this.insertBefore(h, null); },
  });
  const raiz = nodo({});
  for (const claves of bloques) {
    const b = nodo({});
    raiz.append(b);
    for (const k of claves) b.append(nodo(k === undefined ? {} : { clave: k }));
  }
  cuenta.inserciones = 0;
  return { raiz, cuenta, nodo, forma: () => raiz.hijos.map((b) => b.hijos.map((h) => h.dataset.clave)) };
}

test('reconciliación por clave en bloques: reusa, ordena, reparte, crea y quita', () => {
  for (const [antes, despues, porBloque, forma] of [
    [[['1', '2'], ['3']], ['3', '1', '4'], 2, [['3', '1'], ['4']]],
    [[['1', '2', '3', '4']], ['1', '2', '3', '4'], 2, [['1', '2'], ['3', '4']]],
    [[['1', '2'], ['3', '4']], ['1', '2', '3', '4'], 4, [['1', '2', '3', '4']]],
    [[['1', '2', '3'], ['4', '5', '6']], ['6', '5', '4', '3', '2', '1'], 3, [['6', '5', '4'], ['3', '2', '1']]],
    [[['1', undefined], ['1', '2']], ['2', '1'], 3, [['2', '1']]],
    [[], ['1', '2', '3'], 2, [['1', '2'], ['3']]],
    [[['1', '2'], ['3']], [], 2, []],
    [[['1', '2'], ['3']], ['1', '1', '2'], 1, [['1'], ['2']]],
  ]) {
    const a = arbol(antes);
    const previos = new Map();
    for (const b of a.raiz.hijos) for (const h of b.hijos) if (h.dataset.clave && !previos.has(h.dataset.clave)) previos.set(h.dataset.clave, h);
    const todos = a.raiz.hijos.flatMap((b) => b.hijos);
    const creados = [];
    const refrescados = [];
    V.reconciliarEnBloques(a.raiz, despues.map((clave) => ({ clave })), porBloque, (f) => {
      creados.push(f.clave);
      return a.nodo({ clave: f.clave });
    }, (n, f) => refrescados.push(f.clave), () => a.nodo({}));
    assert.deepEqual(a.forma(), forma, JSON.stringify([antes, despues]));
    const unicas = [...new Set(despues)];
    const reusables = unicas.filter((k) => previos.has(k));
    assert.deepEqual(refrescados, reusables);
    assert.deepEqual(creados, unicas.filter((k) => !previos.has(k)));
    for (const k of reusables) assert.equal(a.raiz.hijos.flatMap((b) => b.hijos).find((h) => h.dataset.clave === k), previos.get(k), `reusa ${k}`);
    // Lo que no quedó no tiene padre: ni en un bloque suelto ni en uno quitado.
    const quedan = new Set(a.raiz.hijos.flatMap((b) => b.hijos));
    for (const h of todos) if (!quedan.has(h)) assert.equal(h.padre?.padre ?? null, null, `quitado ${h.dataset.clave}`);
  }
});

test('repintar lo mismo no mueve nada', () => {
  const a = arbol([['1', '2'], ['3', '4'], ['5']]);
  V.reconciliarEnBloques(a.raiz, ['1', '2', '3', '4', '5'].map((clave) => ({ clave })), 2,
    () => assert.fail('nada que crear'), () => {}, () => assert.fail('ningún bloque nuevo'));
  assert.equal(a.cuenta.inserciones, 0);
  assert.deepEqual(a.forma(), [['1', '2'], ['3', '4'], ['5']]);
});
