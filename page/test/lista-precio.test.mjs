// Lista de precio del cliente del lado de la página, con el motor real y un núcleo falso.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const ruta = new URL('../motor-precio.js', import.meta.url);
vm.runInThisContext(readFileSync(ruta, 'utf8'), { filename: ruta.pathname });

// Núcleo falso: cada comando contesta con lo que diga `respuestas` (una función o un valor).
let pedidos;
let respuestas;
globalThis.window = {
  tindali: {
    invocar(nombre, args) {
      pedidos.push([nombre, args]);
      const r = respuestas[nombre];
      return typeof r === 'function' ? r(args) : Promise.resolve(r);
    },
  },
};

// Documento mínimo: solo lo que la píldora usa.
function nodo(props) {
  return {
    attrs: {}, children: [],
    setAttribute(k, v) { this.attrs[k] = v; },
    appendChild(c) { this.children.push(c); },
    replaceChildren(...c) { this.children = c; },
    ...props,
  };
}
let pildora;
globalThis.document = {
  getElementById: (id) => (id === 'tlp-resumen' ? pildora : null),
  createElementNS: (ns, tag) => nodo({ ns, tag }),
  createElement: (tag) => nodo({ tag, textContent: '' }),
};

const L = await import('../src/lista-precio.js');

const llamadas = { tarjetas: 0, carrito: 0 };
L.conectarRepreciado({
  recalcularTarjetasVisibles: () => { llamadas.tarjetas += 1; },
  recalcularCarritoPorLista: () => { llamadas.carrito += 1; },
});

async function conReglas(reglas) {
  respuestas.lista_precio_tercero = reglas;
  await L.aplicarListaTercero({ id: 1 }, { recalcularCarrito: false });
  assert.equal(L.reglasListaTercero, reglas);
}

async function conSede(responsable, conIva) {
  respuestas.config_costo_sucursal = { responsable_iva: responsable, costo_con_iva_sin_ico: conIva };
  await L.cargarCostoSucursal();
}

beforeEach(async () => {
  pedidos = [];
  respuestas = {};
  pildora = nodo({ hidden: true });
  llamadas.tarjetas = 0;
  llamadas.carrito = 0;
});

test('costo de la sede: "SI"/"NO" hasta que conteste; un fallo o un valor que no es texto deja lo anterior', async () => {
  assert.deepEqual(L.sucursalCosto, { responsable_iva: 'SI', costo_con_iva_sin_ico: 'NO' });
  const pasos = [
    [{ responsable_iva: 'NO', costo_con_iva_sin_ico: 'SI' }, { responsable_iva: 'NO', costo_con_iva_sin_ico: 'SI' }],
    [() => Promise.reject('Base de datos ocupada'), { responsable_iva: 'NO', costo_con_iva_sin_ico: 'SI' }],
    [{ responsable_iva: 'SI', costo_con_iva_sin_ico: 1 }, { responsable_iva: 'SI', costo_con_iva_sin_ico: 'SI' }],
    [{ responsable_iva: 'SI', costo_con_iva_sin_ico: 'NO' }, { responsable_iva: 'SI', costo_con_iva_sin_ico: 'NO' }],
  ];
  for (const [respuesta, esperado] of pasos) {
    respuestas.config_costo_sucursal = respuesta;
    await L.cargarCostoSucursal();
    assert.deepEqual(L.sucursalCosto, esperado, JSON.stringify(respuesta));
  }
  assert.deepEqual(pedidos.map(([n]) => n), Array(4).fill('config_costo_sucursal'));
});

test('costo para la lista: con los impuestos del producto cuando la sede cobra IVA y sus costos vienen sin ellos', async () => {
  const iva19 = { precio_compra: 6000, impuestos: [{ nombre: 'IVA', tarifa: 19 }], tarifa_iva: 19 };
  const casos = [
    // sede (responsable, costo con IVA), producto → costo
    ['SI', 'NO', iva19, 7140],
    ['SI', 'NO', { precio_compra: 6000, impuestos: [{ nombre: 'IVA', tarifa: 19 }, { nombre: 'INC', tarifa: '8' }] }, 7620],
    ['SI', 'NO', { precio_compra: 6000, tarifa_iva: 5 }, 6300], // sin lista de impuestos: un IVA a tarifa_iva
    ['SI', 'NO', { precio_compra: 6000, impuestos: [], tarifa_iva: 0 }, 6000],
    ['SI', 'NO', { precio_compra: 0, tarifa_iva: 19 }, 0],
    ['SI', 'NO', { precio_compra: -50, tarifa_iva: 19 }, 0],
    ['SI', 'NO', { tarifa_iva: 19 }, 0],
    ['SI', 'SI', iva19, 6000],
    ['NO', 'NO', iva19, 6000],
  ];
  for (const [responsable, conIva, producto, esperado] of casos) {
    await conSede(responsable, conIva);
    assert.equal(L.costoListaDe(producto), esperado, JSON.stringify([responsable, conIva, producto]));
  }
  await conSede('SI', 'NO');
});

test('textoCalculoLista', () => {
  const casos = [
    ['PRECIO_COMPRA', 0, 'Costo'], ['PRECIO_COMPRA', 15, 'Costo'], ['MARGEN_COMPRA', 30, 'Costo +30%'],
    ['MARGEN_COMPRA', 0, 'Costo +0%'], ['DESCUENTO_VENTA', 10, '-10%'], ['DESCUENTO_VENTA', 12.5, '-12.5%'],
    [undefined, 7, '-7%'], ['DESCUENTO_VENTA', 0, ''], ['DESCUENTO_VENTA', 0.1 + 0.2, '-0.3%'],
  ];
  for (const [tipo, pct, esperado] of casos) assert.equal(L.textoCalculoLista(tipo, pct), esperado, `${tipo} ${pct}`);
});

test('precio de cliente de un producto', async () => {
  await conSede('SI', 'NO');
  const prod = (extra = {}) => ({ id: 21, precio: 9990, precio_compra: 0, id_categoria: 3, id_marca: 4, tarifa_iva: 0, ...extra });
  const casos = [
    // nombre, reglas, producto, lista de paquete, esperado
    ['sin lista', null, prod(), undefined, { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' }],
    ['sin lista, bajo lista de paquete', null, prod(), { precio: 1583.33 }, { precio: 1583.33, precioBase: 1583.33, origen: 'ESCALA', badge: '' }],
    ['general 10 suelto con redondeo 100', { id: 1, v: 1, r: '100', base_calculo: 'DESCUENTO_VENTA', g: 10 }, prod(), undefined,
      { precio: 9000, precioBase: 9990, origen: 'LISTA', badge: '-10%' }],
    ['producto con 0 % frente a general 10 %', { id: 1, v: 1, r: '100', base_calculo: 'DESCUENTO_VENTA', g: 10, p: { 21: 0 } }, prod(), undefined,
      { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' }],
    ['id_producto manda sobre id', { id: 1, v: 1, g: 10, p: { 77: 0 } }, prod({ id_producto: 77 }), undefined,
      { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' }],
    ['margen por categoría sobre el costo con IVA', { id: 1, v: 1, r: 'NINGUNO', base_calculo: 'DESCUENTO_VENTA', c: { 3: { pct: 30, tipo_calculo: 'MARGEN_COMPRA' } } },
      prod({ precio_compra: 6000, impuestos: [{ nombre: 'IVA', tarifa: 19 }], tarifa_iva: 19 }), undefined,
      { precio: 9282, precioBase: 9990, origen: 'LISTA', badge: 'Costo +30%' }],
    ['margen de 1000 no es válido', { id: 1, v: 1, base_calculo: 'MARGEN_COMPRA', g: 1000 }, prod({ precio_compra: 5000 }), undefined,
      { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' }],
    ['descuento de 100 no es válido', { id: 1, v: 1, g: 100 }, prod(), undefined, { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' }],
    ['bajo el costo sube al costo', { id: 1, v: 1, g: 50, permitir_bajo_costo: 'NO' }, prod({ precio: 10000, precio_compra: 6000 }), undefined,
      { precio: 6000, precioBase: 10000, origen: 'PISO_COSTO', badge: 'Costo' }],
    ['con permiso bajo el costo', { id: 1, v: 1, g: 50, permitir_bajo_costo: 'SI' }, prod({ precio: 10000, precio_compra: 6000 }), undefined,
      { precio: 5000, precioBase: 10000, origen: 'LISTA', badge: '-50%' }],
    ['sin regla en lista a costo', { id: 1, v: 1, base_calculo: 'PRECIO_COMPRA' }, prod({ precio_compra: 4200 }), undefined,
      { precio: 4200, precioBase: 9990, origen: 'LISTA', badge: 'Costo' }],
    ['a costo sin costo: precio base con "Costo"', { id: 1, v: 1, base_calculo: 'PRECIO_COMPRA' }, prod(), undefined,
      { precio: 9990, precioBase: 9990, origen: 'LISTA', badge: 'Costo' }],
    ['margen sin costo: base redondeada', { id: 1, v: 1, r: '100', base_calculo: 'MARGEN_COMPRA', g: 30 }, prod(), undefined,
      { precio: 10000, precioBase: 9990, origen: 'LISTA', badge: 'Costo +30%' }],
    ['redondeo N_50', { id: 1, v: 1, r: 'N_50', g: 10 }, prod({ precio: 1360 }), undefined,
      { precio: 1200, precioBase: 1360, origen: 'LISTA', badge: '-10%' }],
    ['paquete: dos decimales', { id: 1, v: 1, r: 'NINGUNO', g: 10 }, prod(), { precio: 1583.33 },
      { precio: 1425, precioBase: 1583.33, origen: 'LISTA', badge: '-10%' }],
    ['paquete: dos decimales sin redondear a peso', { id: 1, v: 1, r: 'NINGUNO', g: 10 }, prod(), { precio: 1583.45 },
      { precio: 1425.11, precioBase: 1583.45, origen: 'LISTA', badge: '-10%' }],
    ['suelto: a peso entero', { id: 1, v: 1, r: 'NINGUNO', g: 10 }, prod({ precio: 1583.45 }), undefined,
      { precio: 1425, precioBase: 1583.45, origen: 'LISTA', badge: '-10%' }],
  ];
  for (const [nombre, reglas, producto, lista, esperado] of casos) {
    respuestas.lista_precio_tercero = reglas;
    await L.aplicarListaTercero({ id: 1 }, { recalcularCarrito: false });
    assert.deepEqual(L.resolverPrecioProducto(producto, lista), esperado, nombre);
  }
});

test('sin motor no hay precio de cliente', async () => {
  await conReglas({ id: 1, v: 1, g: 10 });
  const motor = globalThis.MotorPrecio;
  globalThis.MotorPrecio = undefined;
  try {
    assert.deepEqual(L.resolverPrecioProducto({ precio: 9990 }), { precio: 9990, precioBase: 9990, origen: 'BASE', badge: '' });
  } finally {
    globalThis.MotorPrecio = motor;
  }
});

test('texto de la píldora de resumen', () => {
  const casos = [
    [null, null],
    [{ nombre: 'Mayoristas', g: 10 }, 'Mayoristas: -10% general'],
    [{ nombre: '  ', g: 10 }, 'Lista de precio: -10% general'],
    [{ g: { porcentaje_descuento: 12.5 } }, 'Lista de precio: -12.5% general'],
    [{ nombre: 'X', g: 30, base_calculo: 'MARGEN_COMPRA' }, 'X: Costo +30% general'],
    [{ nombre: 'X', g: 30, tipos: { g: 'PRECIO_COMPRA' }, base_calculo: 'MARGEN_COMPRA' }, 'X: Costo general'],
    [{ nombre: 'X', g: 0 }, 'X: sin descuentos configurados'],
    // Una general no válida no se aplica, así que tampoco se anuncia.
    [{ nombre: 'X', g: 150 }, 'X: sin descuentos configurados'],
    [{ nombre: 'X', g: null, base_calculo: 'PRECIO_COMPRA' }, 'X: sin descuentos configurados'],
    [{ nombre: 'X', p: { 5: 20 }, c: {}, m: {} }, 'X: 1 regla por producto/categoría/marca'],
    [{ nombre: 'X', g: 5, p: { 5: 20, 6: 0 }, c: { 3: { pct: 30 } }, m: { 4: 15, 9: null } }, 'X: -5% general · 4 reglas por producto/categoría/marca'],
    [{ nombre: 'Lista <b>VIP</b>', g: 5 }, 'Lista <b>VIP</b>: -5% general'],
  ];
  for (const [reglas, esperado] of casos) assert.equal(L.textoResumenListaTercero(reglas), esperado, JSON.stringify(reglas));
});

test('la píldora: oculta sin reglas; con reglas, el icono de etiqueta y el texto como texto', async () => {
  await conReglas({ id: 1, v: 1, nombre: 'Lista <img src=x onerror=alert(1)>', g: 10 });
  assert.equal(pildora.hidden, false);
  const [icono, texto] = pildora.children;
  assert.equal(icono.tag, 'svg');
  assert.equal(icono.children[0].tag, 'use');
  assert.equal(icono.children[0].attrs.href, '#i-etiqueta');
  assert.equal(texto.tag, 'span');
  assert.equal(texto.textContent, 'Lista <img src=x onerror=alert(1)>: -10% general');
  assert.equal('innerHTML' in pildora || 'innerHTML' in texto, false);

  await conReglas(null);
  assert.equal(pildora.hidden, true);
  assert.deepEqual(pildora.children, []);
});

test('aplicar la lista de un cliente', async () => {
  await conReglas(null);
  const a = { id: 4, v: 1, g: 10 };
  const pasos = [
    // cliente, opciones, respuesta del núcleo, reglas que quedan, ¿pide?, ¿repinta tarjetas?, ¿reprecia el carrito?
    [{ id: 9 }, undefined, a, a, true, true, true],
    [{ id: 9 }, { recalcularCarrito: false }, { ...a }, a, true, false, false], // misma identidad: no repinta
    [{ id: 9 }, {}, { ...a, v: 2 }, { ...a, v: 2 }, true, true, true], // otra versión
    [{ id: 8 }, undefined, () => Promise.reject('no such table: tercero'), null, true, true, true],
    [{ id: 7 }, undefined, null, null, true, false, true],
    [{ nombre: 'Consumidor Final' }, { recalcularCarrito: false }, a, null, false, false, false],
    [{ id: 7 }, { recalcularCarrito: false }, { ...a, id: 5 }, { ...a, id: 5 }, true, true, false],
    [null, undefined, a, null, false, true, true],
  ];
  for (const [cliente, opciones, respuesta, queda, pide, tarjetas, carrito] of pasos) {
    pedidos = [];
    llamadas.tarjetas = 0;
    llamadas.carrito = 0;
    respuestas.lista_precio_tercero = respuesta;
    await L.aplicarListaTercero(cliente, opciones);
    const caso = JSON.stringify([cliente, opciones]);
    assert.deepEqual(L.reglasListaTercero, queda, caso);
    assert.deepEqual(pedidos, pide ? [['lista_precio_tercero', { idTercero: cliente.id }]] : [], caso);
    assert.equal(llamadas.tarjetas, tarjetas ? 1 : 0, caso);
    assert.equal(llamadas.carrito, carrito ? 1 : 0, caso);
    assert.equal(pildora.hidden, queda === null, caso);
  }
});

test('una respuesta que llega después de un pedido más nuevo se descarta', async () => {
  await conReglas(null);
  const esperas = {};
  respuestas.lista_precio_tercero = ({ idTercero }) => new Promise((resolver) => { esperas[idTercero] = resolver; });
  const primero = L.aplicarListaTercero({ id: 1 });
  const segundo = L.aplicarListaTercero({ id: 2 });
  esperas[2]({ id: 20, v: 1, g: 20 });
  assert.equal(await segundo, true);
  esperas[1]({ id: 10, v: 1, g: 10 });
  assert.equal(await primero, false);
  assert.deepEqual(L.reglasListaTercero, { id: 20, v: 1, g: 20 });

  // El consumidor final no espera al núcleo y también deja viejo lo que venga en camino.
  const tercero = L.aplicarListaTercero({ id: 3 });
  await L.aplicarListaTercero({});
  esperas[3]({ id: 30, v: 1, g: 30 });
  assert.equal(await tercero, false);
  assert.equal(L.reglasListaTercero, null);
});

test('al cerrar sesión se olvidan las reglas y lo que venga en camino', async () => {
  await conReglas({ id: 1, v: 1, g: 10 });
  let soltar;
  respuestas.lista_precio_tercero = () => new Promise((r) => { soltar = r; });
  const enCamino = L.aplicarListaTercero({ id: 2 });
  L.olvidarListaTercero();
  assert.equal(L.reglasListaTercero, null);
  assert.equal(pildora.hidden, true);
  soltar({ id: 2, v: 1, g: 5 });
  assert.equal(await enCamino, false);
  assert.equal(L.reglasListaTercero, null);
});
