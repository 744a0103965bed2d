// El motor tal cual lo carga el webview: un guion clásico que deja el global MotorPrecio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import vm from 'node:vm';

const ruta = new URL('../motor-precio.js', import.meta.url);
vm.runInThisContext(readFileSync(ruta, 'utf8'), { filename: ruta.pathname });
const M = globalThis.MotorPrecio;

test('también se puede pedir con require y expone solo las cinco operaciones', () => {
  const requerido = createRequire(import.meta.url)('../motor-precio.js');
  assert.deepEqual(Object.keys(requerido).sort(), ['aplicarPisoCosto', 'calcularPrecioLinea', 'elegirRegla', 'redondear', 'toNum']);
  assert.deepEqual(Object.keys(M).sort(), Object.keys(requerido).sort());
});

test('toNum', () => {
  const casos = [
    [undefined, 0], [null, 0], ['', 0], [5, 5], [-2.5, -2.5], [NaN, 0], [Infinity, 0],
    [new Number(7), 7], [{ toNumber: () => 2.5 }, 2.5], [{ toNumber: () => Infinity }, 0],
    ['12.5abc', 12.5], [' 3', 3], ['-4', -4], ['.5', 0.5], ['abc', 0], ['1e400', 0], [true, 0], [{}, 0],
  ];
  for (const [v, esperado] of casos) assert.equal(M.toNum(v), esperado, String(v));
});

test('redondear', () => {
  const casos = [
    [12345, '100', 12300], [12350, '100', 12400], [8991, '500', 9000], [8991, '1000', 9000],
    [1224, 'N_50', 1200], [1225, 'N_50', 1250], [1250, '500', 1500], [1237.5, '25', 1250], [9990, '10', 9990],
    ['9990', '100', 10000], [1424.997, 'NINGUNO', 1425], [1.005, undefined, 1.01], [1.005, null, 1.01],
    [12.344, '', 12.34], [99.999, 'abc', 100], [1234.567, '0', 1234.57], [1234.567, 'N_', 1234.57],
  ];
  for (const [p, tipo, esperado] of casos) assert.equal(M.redondear(p, tipo), esperado, `${p} ${tipo}`);
});

// Reglas como las guarda la conversión: números sueltos con sus ids y tipos aparte, y un registro.
const reglasMapa = {
  id: 7, v: 2, base_calculo: 'DESCUENTO_VENTA', r: 'NINGUNO',
  g: 10,
  p: { 5: 20, 6: 0, 11: null },
  c: { 3: { pct: 30, tipo_calculo: 'MARGEN_COMPRA', id: 91 } },
  m: { 4: 15 },
  ids: { g: 100, p: { 5: 105, 6: 106 }, c: {}, m: { 4: 104 } },
  tipos: { g: null, p: { 5: 'DESCUENTO_VENTA' }, c: {}, m: { 4: 'MARGEN_COMPRA' } },
};

const regla = (alcance, pct, tipo, id) => ({ alcance, porcentaje_descuento: pct, tipo_calculo: tipo, id_regla: id });

test('elegirRegla con mapas: producto, categoría, marca y general, en ese orden', () => {
  const casos = [
    [{ id: 5, id_categoria: 3, id_marca: 4 }, regla('PRODUCTO', 20, 'DESCUENTO_VENTA', 105)],
    [{ id: '5' }, regla('PRODUCTO', 20, 'DESCUENTO_VENTA', 105)],
    [{ id: 8, id_categoria: 3, id_marca: 4 }, regla('CATEGORIA', 30, 'MARGEN_COMPRA', 91)],
    [{ id: 8, categoria: '3' }, regla('CATEGORIA', 30, 'MARGEN_COMPRA', 91)],
    [{ id: 8, categoria: 9, id_categoria: 3 }, regla('GENERAL', 10, 'DESCUENTO_VENTA', 100)],
    [{ id: 8, id_marca: 4 }, regla('MARCA', 15, 'MARGEN_COMPRA', 104)],
    [{ id: 8, marca: 4, id_marca: 1 }, regla('MARCA', 15, 'MARGEN_COMPRA', 104)],
    [{ id: 8 }, regla('GENERAL', 10, 'DESCUENTO_VENTA', 100)],
    [{}, regla('GENERAL', 10, 'DESCUENTO_VENTA', 100)],
    // Una entrada nula no cuenta: sigue la búsqueda.
    [{ id: 11, id_marca: 4 }, regla('MARCA', 15, 'MARGEN_COMPRA', 104)],
    // Un 0 % de producto no es válido y no deja pasar a la categoría ni a la general.
    [{ id: 6, id_categoria: 3 }, null],
    // Claves heredadas de Object no son reglas.
    [{ id: 'constructor' }, regla('GENERAL', 10, 'DESCUENTO_VENTA', 100)],
  ];
  for (const [producto, esperado] of casos) assert.deepEqual(M.elegirRegla(reglasMapa, producto), esperado, JSON.stringify(producto));
});

test('elegirRegla: tipo de la lista, regla implícita a costo y validez', () => {
  const casos = [
    // reglas, ajustes de la lista, esperado para un producto sin reglas propias
    [{ g: 10 }, undefined, regla('GENERAL', 10, 'DESCUENTO_VENTA', null)],
    [{ g: 10 }, { base_calculo: 'MARGEN_COMPRA' }, regla('GENERAL', 10, 'MARGEN_COMPRA', null)],
    [{ g: 10 }, { tipo_calculo: 'MARGEN_COMPRA' }, regla('GENERAL', 10, 'MARGEN_COMPRA', null)],
    [{ g: 10, base_calculo: 'MARGEN_COMPRA' }, { base_calculo: 'DESCUENTO_VENTA' }, regla('GENERAL', 10, 'MARGEN_COMPRA', null)],
    [{ g: 10, base_calculo: '' }, { base_calculo: 'MARGEN_COMPRA' }, regla('GENERAL', 10, 'MARGEN_COMPRA', null)],
    [{ g: 10, tipos: { g: 'MARGEN_COMPRA' }, ids: { g: 3 } }, undefined, regla('GENERAL', 10, 'MARGEN_COMPRA', 3)],
    [{ g: { porcentaje_descuento: '12.5', id_regla: 77 } }, undefined, regla('GENERAL', 12.5, 'DESCUENTO_VENTA', 77)],
    [{ g: { pct: 8, porcentaje_descuento: 40, id: 1, id_regla: 2 } }, undefined, regla('GENERAL', 8, 'DESCUENTO_VENTA', 1)],
    [{ base_calculo: 'PRECIO_COMPRA' }, undefined, regla('GENERAL', 0, 'PRECIO_COMPRA', null)],
    [{}, { base_calculo: 'PRECIO_COMPRA' }, regla('GENERAL', 0, 'PRECIO_COMPRA', null)],
    [{}, { base_calculo: 'DESCUENTO_VENTA' }, null],
    [{ g: null }, undefined, null],
    [{ g: 50, tipos: { g: 'PRECIO_COMPRA' } }, undefined, regla('GENERAL', 0, 'PRECIO_COMPRA', null)],
    // Límites: margen de 0 hasta menos de 1000; descuento por encima de 0 y por debajo de 100.
    [{ g: 0, base_calculo: 'MARGEN_COMPRA' }, undefined, regla('GENERAL', 0, 'MARGEN_COMPRA', null)],
    [{ g: 999.99, base_calculo: 'MARGEN_COMPRA' }, undefined, regla('GENERAL', 999.99, 'MARGEN_COMPRA', null)],
    [{ g: 1000, base_calculo: 'MARGEN_COMPRA' }, undefined, null],
    [{ g: -1, base_calculo: 'MARGEN_COMPRA' }, undefined, null],
    [{ g: 99.5 }, undefined, regla('GENERAL', 99.5, 'DESCUENTO_VENTA', null)],
    [{ g: 100 }, undefined, null],
    [{ g: 0 }, undefined, null],
    [{ g: -5 }, undefined, null],
    [{ g: 'x' }, undefined, null],
  ];
  for (const [reglas, lista, esperado] of casos) {
    assert.deepEqual(M.elegirRegla(reglas, { id: 1 }, lista), esperado, JSON.stringify([reglas, lista]));
  }
});

test('elegirRegla con reglas en forma de lista: la primera de cada alcance', () => {
  const lista = [
    { alcance: 'GENERAL', porcentaje_descuento: 5, id: 1 },
    { alcance: 'MARCA', id_marca: 4, porcentaje_descuento: 8, id: 2 },
    { alcance: 'CATEGORIA', id_categoria: 3, porcentaje_descuento: 12, id: 3 },
    { alcance: 'PRODUCTO', id_producto: 5, porcentaje_descuento: 20, id: 4, tipo_calculo: 'MARGEN_COMPRA' },
    { alcance: 'PRODUCTO', id_producto: 5, porcentaje_descuento: 30, id: 5 },
    { alcance: 'PRODUCTO', porcentaje_descuento: 40, id: 9 },
    { alcance: 'PRODUCTO', id_producto: 6, porcentaje_descuento: 0, id: 10 },
    { alcance: 'GENERAL', porcentaje_descuento: 50, id: 6 },
  ];
  const casos = [
    [{ id: 5, id_categoria: 3, id_marca: 4 }, undefined, regla('PRODUCTO', 20, 'MARGEN_COMPRA', 4)],
    [{ id: 8, id_categoria: '3', id_marca: 4 }, undefined, regla('CATEGORIA', 12, 'DESCUENTO_VENTA', 3)],
    [{ id: 8, marca: 4 }, { base_calculo: 'MARGEN_COMPRA' }, regla('MARCA', 8, 'MARGEN_COMPRA', 2)],
    [{ id: 8 }, undefined, regla('GENERAL', 5, 'DESCUENTO_VENTA', 1)],
    [{}, undefined, regla('GENERAL', 5, 'DESCUENTO_VENTA', 1)],
    [{ id: 6, id_categoria: 3 }, undefined, null],
  ];
  for (const [producto, ajustes, esperado] of casos) assert.deepEqual(M.elegirRegla(lista, producto, ajustes), esperado, JSON.stringify(producto));
  assert.deepEqual(M.elegirRegla([], {}, { base_calculo: 'PRECIO_COMPRA' }), regla('GENERAL', 0, 'PRECIO_COMPRA', null));
  assert.equal(M.elegirRegla([], {}, {}), null);
});

// Resultado esperado del motor; los campos no dados son los de un precio sin lista.
function resultado(campos) {
  return {
    precio: 0, precio_base: 0, origen_precio: 'BASE', tipo_calculo: 'DESCUENTO_VENTA',
    id_tercero_lista_precio: null, id_tercero_lista_precio_regla: null, porcentaje_aplicado: 0, ...campos,
  };
}

test('calcularPrecioLinea', () => {
  const desc10 = { id: 7, r: '100', base_calculo: 'DESCUENTO_VENTA', g: 10, ids: { g: 70 } };
  const casos = [
    ['sin lista ni reglas', { precio_venta: 9990 }, resultado({ precio: 9990, precio_base: 9990 })],
    ['general 10 con redondeo 100', { reglas: desc10, precio_venta: 9990 },
      resultado({ precio: 9000, precio_base: 9990, origen_precio: 'LISTA', id_tercero_lista_precio: 7, id_tercero_lista_precio_regla: 70, porcentaje_aplicado: 10 })],
    ['el redondeo y el id de los ajustes mandan', { lista: { id: 8, redondeo: 'NINGUNO' }, reglas: desc10, precio_venta: '9990' },
      resultado({ precio: 8991, precio_base: 9990, origen_precio: 'LISTA', id_tercero_lista_precio: 8, id_tercero_lista_precio_regla: 70, porcentaje_aplicado: 10 })],
    ['redondeo N_50', { lista: { redondeo: 'N_50' }, reglas: { g: 10 }, precio_venta: 1360 },
      resultado({ precio: 1200, precio_base: 1360, origen_precio: 'LISTA', porcentaje_aplicado: 10 })],
    ['lista de paquete a dos decimales', { reglas: { g: 10, r: 'NINGUNO' }, precio_venta: 1583.33 },
      resultado({ precio: 1425, precio_base: 1583.33, origen_precio: 'LISTA', porcentaje_aplicado: 10 })],
    ['margen sobre el costo del producto', { reglas: { g: 30, base_calculo: 'MARGEN_COMPRA' }, precio_venta: 9990, producto: { precio_compra: 7140 } },
      resultado({ precio: 9282, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'MARGEN_COMPRA', porcentaje_aplicado: 30 })],
    ['el costo del renglón manda sobre el del producto', { reglas: { g: 30, base_calculo: 'MARGEN_COMPRA' }, precio_venta: 9990, producto: { precio_compra: 7140 }, linea: { precio_compra: 5000 } },
      resultado({ precio: 6500, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'MARGEN_COMPRA', porcentaje_aplicado: 30 })],
    ['margen sin costo: base redondeada', { reglas: { g: 30, base_calculo: 'MARGEN_COMPRA', r: '100' }, precio_venta: 9990, producto: { precio_compra: 0 } },
      resultado({ precio: 10000, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'MARGEN_COMPRA', porcentaje_aplicado: 30 })],
    ['a costo, sin redondeo', { reglas: { base_calculo: 'PRECIO_COMPRA', r: '1000' }, precio_venta: 9990, producto: { precio_compra: 4210.5 } },
      resultado({ precio: 4210.5, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'PRECIO_COMPRA' })],
    ['a costo sin costo: base', { reglas: { base_calculo: 'PRECIO_COMPRA' }, precio_venta: 9990 },
      resultado({ precio: 9990, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'PRECIO_COMPRA' })],
    ['regla no válida: base', { reglas: { g: 100 }, precio_venta: 9990 }, resultado({ precio: 9990, precio_base: 9990 })],
    ['manual no se toca', { reglas: desc10, precio_venta: 7777.777, linea: { origen_precio: 'MANUAL', precio_alternativo: 10 } },
      resultado({ precio: 7777.78, precio_base: 7777.78, origen_precio: 'MANUAL' })],
    ['alternativo más bajo por más de 0,5', { reglas: desc10, precio_venta: 9990, linea: { precio_alternativo: 8900 } },
      resultado({ precio: 8900, precio_base: 9990, origen_precio: 'ESCALA' })],
    ['alternativo apenas más bajo', { reglas: desc10, precio_venta: 9990, linea: { precio_alternativo: 8999.6 } },
      resultado({ precio: 9000, precio_base: 9990, origen_precio: 'LISTA', id_tercero_lista_precio: 7, id_tercero_lista_precio_regla: 70, porcentaje_aplicado: 10 })],
    ['justo 0,5 más bajo no cuenta', { precio_venta: 9000.1, linea: { precio_alternativo: 8999.6 } },
      resultado({ precio: 9000.1, precio_base: 9000.1 })],
    ['alternativo con su origen', { precio_venta: 9990, linea: { precio_alternativo: 9000, origen_alternativo: 'PROMO' } },
      resultado({ precio: 9000, precio_base: 9990, origen_precio: 'PROMO' })],
    ['alternativo más alto no cuenta', { precio_venta: 9990, linea: { precio_alternativo: 12000 } },
      resultado({ precio: 9990, precio_base: 9990 })],
    ['a costo, el alternativo no cuenta', { reglas: { base_calculo: 'PRECIO_COMPRA' }, precio_venta: 9990, producto: { precio_compra: 4200 }, linea: { precio_alternativo: 3000 } },
      resultado({ precio: 4200, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'PRECIO_COMPRA' })],
    // El paso de redondeo de un descuento nunca deja en $0 ni sube sobre el precio de catálogo: al peso.
    ['-5 % de $66 con paso 100 no sube a $100', { reglas: { g: 5, r: '100' }, precio_venta: 66 },
      resultado({ precio: 63, precio_base: 66, origen_precio: 'LISTA', porcentaje_aplicado: 5 })],
    ['-5 % de $45 con paso 100 no queda en $0', { reglas: { g: 5, r: '100' }, precio_venta: 45 },
      resultado({ precio: 43, precio_base: 45, origen_precio: 'LISTA', porcentaje_aplicado: 5 })],
    ['unidad de paquete a $40 con paso 100', { reglas: { g: 5, r: '100' }, precio_venta: 40 },
      resultado({ precio: 38, precio_base: 40, origen_precio: 'LISTA', porcentaje_aplicado: 5 })],
    ['al peso, sin pasar el de catálogo con centavos', { reglas: { g: 0.5, r: '100' }, precio_venta: 39.9 },
      resultado({ precio: 39.9, precio_base: 39.9, origen_precio: 'LISTA', porcentaje_aplicado: 0.5 })],
    ['-5 % de $9.990 con paso 100 sube a 9.500: bajo el catálogo el paso se respeta', { reglas: { g: 5, r: '100' }, precio_venta: 9990 },
      resultado({ precio: 9500, precio_base: 9990, origen_precio: 'LISTA', porcentaje_aplicado: 5 })],
    ['el margen sobre el costo conserva su paso aunque pase el catálogo', { reglas: { g: 10, base_calculo: 'MARGEN_COMPRA', r: '100' }, precio_venta: 66, producto: { precio_compra: 57 } },
      resultado({ precio: 100, precio_base: 66, origen_precio: 'LISTA', tipo_calculo: 'MARGEN_COMPRA', porcentaje_aplicado: 10 })],
    ['regla por producto con reglas en lista', { lista: { id: 3, redondeo: '50' }, reglas: [{ alcance: 'PRODUCTO', id_producto: 5, porcentaje_descuento: 25, id: 31 }], precio_venta: 1990, producto: { id: 5 } },
      resultado({ precio: 1500, precio_base: 1990, origen_precio: 'LISTA', id_tercero_lista_precio: 3, id_tercero_lista_precio_regla: 31, porcentaje_aplicado: 25 })],
  ];
  for (const [nombre, entrada, esperado] of casos) assert.deepEqual(M.calcularPrecioLinea(entrada), esperado, nombre);
});

test('aplicarPisoCosto', () => {
  const lista = (precio, extra = {}) => resultado({ precio, precio_base: 10000, origen_precio: 'LISTA', porcentaje_aplicado: 50, ...extra });
  const aCosto = resultado({ precio: 9990, precio_base: 9990, origen_precio: 'LISTA', tipo_calculo: 'PRECIO_COMPRA' });
  const casos = [
    ['sin resultado', null, 6000, {}, null],
    ['bajo el costo sube al costo', lista(5000), 6000, {}, lista(6000, { origen_precio: 'PISO_COSTO' })],
    ['"NO" también pone piso', lista(5000), '6000.004', { permitir_bajo_costo: 'NO' }, lista(6000, { origen_precio: 'PISO_COSTO' })],
    ['con permiso "SI"', lista(5000), 6000, { permitir_bajo_costo: 'SI' }, lista(5000)],
    ['con permiso true', lista(5000), 6000, { permitir_bajo_costo: true }, lista(5000)],
    ['por 0,01 o menos no cambia', lista(5999.99), 6000, {}, lista(5999.99)],
    ['sin costo no hay piso', lista(5000), 0, {}, lista(5000)],
    ['a costo toma el costo', aCosto, 4200, { permitir_bajo_costo: 'SI' }, { ...aCosto, precio: 4200 }],
    ['a costo sin costo se queda', aCosto, 0, {}, aCosto],
  ];
  for (const [nombre, entrada, costo, ajustes, esperado] of casos) {
    const copia = structuredClone(entrada);
    assert.deepEqual(M.aplicarPisoCosto(entrada, costo, ajustes), esperado, nombre);
    assert.deepEqual(entrada, copia, `${nombre}: no toca su entrada`);
  }
});
