// Reglas del cobro sin DOM: duración, montos rápidos, resumen, formas de pago, lo que va al núcleo
// y los textos de los avisos.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as P from '../src/pago-logica.js';
import * as V from '../src/venta-logica.js';
const { nuevaHoja, aplicarAgregar } = V;

test('duración de la venta: segundos con un decimal bajo el minuto; minutos y segundos enteros desde ahí', () => {
  for (const [ms, esperado] of [
    [119_600, '2 min 0 s'], // 59,6 s redondea a 60 y pasa al minuto
    [12_345, '12,3 s'],
    [0, '0 s'],
    [null, '0 s'], // sin ms_venta cuenta 0
    [4_000, '4 s'],
    [59_940, '59,9 s'],
    [59_960, '1 min 0 s'],
    [61_499, '1 min 1 s'],
    [61_500, '1 min 2 s'],
    [754_000, '12 min 34 s'],
  ]) assert.equal(P.textoDuracion(ms), esperado, String(ms));
});

test('montos rápidos: el objetivo y sus redondeos a billetes, sin repetidos, hasta cinco', () => {
  for (const [objetivo, esperado] of [
    [23_400, ['Exacto', '$24.000', '$25.000', '$30.000', '$40.000']],
    [20_000, ['Exacto', '$50.000', '$100.000']],
    [99_999, ['Exacto', '$100.000']],
    [100_000, ['Exacto']],
    [1, ['Exacto', '$2.000', '$5.000', '$10.000', '$20.000']],
    [0, []],
  ]) assert.deepEqual(P.montosRapidos(objetivo).map((c) => c.texto), esperado, String(objetivo));
  assert.deepEqual(P.montosRapidos(23_400).map((c) => c.valor), [23_400, 24_000, 25_000, 30_000, 40_000]);
});

test('resumen: el regreso sale solo del efectivo; la línea de lo que queda y el objetivo de la primera fila', () => {
  const ef = (valor) => ({ valor, forma: 'EFECTIVO' });
  const tr = (valor) => ({ valor, forma: 'TRANSFERENCIA' });
  for (const [nombre, entrada, regreso, restante, objetivo] of [
    ['efectivo de más', { filas: [ef(50_000)] }, 26_600, ['Regreso:', '$26.600', 'exito'], 23_400],
    // Lo que no es efectivo nunca da regreso: por encima del total es un error, con el exceso.
    ['transferencia de más', { filas: [tr(50_000)] }, 0, ['Los pagos que no son en efectivo superan el total:', '$26.600', 'peligro'], 23_400],
    ['otros medios de más con efectivo', { filas: [ef(2_000), tr(30_000)] }, 0, ['Los pagos que no son en efectivo superan el total:', '$6.600', 'peligro'], 0],
    ['otros medios sin pasar el total, el resto en efectivo', { filas: [ef(5_000), tr(20_000)] }, 1_600, ['Regreso:', '$1.600', 'exito'], 3_400],
    ['exacto en dos medios', { filas: [ef(20_000), tr(3_400)] }, 0, ['Pago completo', '✓', 'exito'], 20_000],
    ['corto de contado', { filas: [ef(20_000)] }, 0, ['Falta por cubrir:', '$3.400', 'peligro'], 23_400],
    ['crédito sin pagos', { filas: [ef(0)], credito: true }, 0, ['Queda a crédito:', '$23.400', 'ambar'], 23_400],
    ['descuento y descorche', { descuento: 3_400, descorche: 10_000, filas: [ef(30_000)] }, 0, ['Pago completo', '✓', 'exito'], 30_000],
  ]) {
    const s = P.resumenPago({ bruto: 23_400, ...entrada });
    assert.equal(s.regreso, regreso, nombre);
    assert.deepEqual([s.restante.texto, s.restante.valor, s.restante.tono], restante, nombre);
    assert.equal(s.objetivo, objetivo, nombre);
  }
  const conCorcho = P.resumenPago({ bruto: 23_400, descuento: 3_400, descorche: 10_000, filas: [] });
  assert.equal(conCorcho.cobrar, 30_000);
  assert.equal(conCorcho.etiquetaTotal, 'Total a cobrar:');
  assert.equal(P.resumenPago({ bruto: 23_400, filas: [] }).etiquetaTotal, 'Total factura:');
  // Nothing to collect is a full bar; half received is half a bar.
  assert.equal(P.resumenPago({ bruto: 5_000, descuento: 5_000, filas: [] }).progreso, 100);
  assert.equal(P.resumenPago({ bruto: 10_000, filas: [ef(5_000)] }).progreso, 50);
  assert.equal(P.resumenPago({ bruto: 10_000, filas: [ef(50_000)] }).progreso, 100);
});

test('forma de pago por tipo de monedero; descuento topado; el monedero por defecto solo si existe', () => {
  for (const [metodo, forma] of [
    [{ tipo: 'MENOR' }, 'EFECTIVO'], [{ tipo: 'MAYOR' }, 'CAJA_MAYOR'], [{ tipo: 'VIRTUAL' }, 'TRANSFERENCIA'],
    [{ tipo: 'BANCO' }, 'TRANSFERENCIA'], [null, 'EFECTIVO'],
  ]) assert.equal(P.formaDeMetodo(metodo), forma, JSON.stringify(metodo));
  assert.equal(P.descuentoGeneral(100_000, 23_400), 23_400);
  assert.equal(P.descuentoGeneral(2_400, 23_400), 2_400);
  const metodos = [{ id: 1, tipo: 'MENOR' }, { id: 3, tipo: 'VIRTUAL' }];
  assert.equal(P.metodoInicial(metodos, { monedero_defecto: 3 }), metodos[1]);
  assert.equal(P.metodoInicial(metodos, { monedero_defecto: 9 }), null);
  assert.equal(P.metodoInicial(metodos, null), null);
  assert.equal(P.tipoDocumentoInicial({ tipo_documento_defecto: 'CONSIGNACION' }), 'CONSIGNACION');
  assert.equal(P.tipoDocumentoInicial({ tipo_documento_defecto: 'OTRO' }), 'FACTURA_POS');
});

test('lo que va a guardar_venta: ítems de línea suelta y de lista, descorche solo en venta, pagos con monto y datos', () => {
  const vino = { id: 6, nombre: 'Vino', precio: 45_000, tarifa_iva: 19, descorche: 15_000 };
  const cerveza = { id: 7, nombre: 'Cerveza', precio: 3_500, tarifa_iva: 19 };
  const six = { id: 2006, nombre: 'Six pack', cantidad: 6, precio: 3_200, descorche: 2_000 };
  const hoja = nuevaHoja(1, { forma: 'CONTADO', cliente: { id: 21, nombre: 'Luis', documento: '79845123' } });
  aplicarAgregar(hoja, vino, 2, {}, null, { modoMesa: true, ahora: 1_000 });
  aplicarAgregar(hoja, cerveza, 12, { lista: six }, null, { modoMesa: true, ahora: 1_000 });
  const descorche = { activo: true, modo: 'MESA' };
  assert.deepEqual(P.itemsVenta(hoja, { descorche }), [
    { id_producto: 6, cantidad: 2, id_lista: null, modo_lista: null, precio: 45_000, precio_lista: null, origen_precio: 'BASE', descorche: 2 },
    { id_producto: 7, cantidad: 12, id_lista: 2006, modo_lista: 'paq', precio: null, precio_lista: 3_200, origen_precio: 'ESCALA', descorche: 2 },
  ]);
  assert.deepEqual(P.itemsVenta(hoja, { descorche, consignacion: true }).map((i) => i.descorche), [0, 0]);
  assert.deepEqual(P.itemsVenta(hoja, { descorche: { activo: false } }).map((i) => i.descorche), [0, 0]);

  assert.deepEqual(P.pagosVenta([
    { idMonedero: 1, forma: 'EFECTIVO', valor: 30_000 }, { idMonedero: 3, forma: 'TRANSFERENCIA', valor: 0 },
    { idMonedero: null, forma: 'EFECTIVO', valor: 500 },
  ]), [{ id_monedero: 1, forma: 'EFECTIVO', valor: 30_000 }, { id_monedero: null, forma: 'EFECTIVO', valor: 500 }]);

  const datos = P.datosVenta(hoja, {
    tipo: 'FACTURA_POS', descuento: 2_400, observacion: '  Paga el viernes ', empleadoId: 11, fechaDocumento: '2026-03-01', ahora: 121_000,
  });
  assert.deepEqual(datos, {
    forma_pago: 'CONTADO', id_tercero: 21, tipo_documento: 'FACTURA_POS', descuento: 2_400, observacion: 'Paga el viernes',
    id_empleado: 11, fecha_documento: '2026-03-01', ms_venta: 120_000,
  });
  const sinNada = P.datosVenta(nuevaHoja(2, { cliente: { nombre: 'Consumidor Final', documento: '222222222222' } }),
    { tipo: 'POS_ELECTRONICO', descuento: 0, observacion: '   ', empleadoId: null, fechaDocumento: null, ahora: 5 });
  assert.equal(sinNada.id_tercero, null);
  assert.equal(sinNada.observacion, null);
  assert.equal(sinNada.ms_venta, null);
});

test('textos de los avisos de venta, consignación y documento electrónico', () => {
  assert.deepEqual(P.avisoVenta({ total: 21_000, descorche: 2_000, cambio: 9_000, ms_guardar: 4 },
    { msVenta: 12_345, credito: false, tiempos: { ventas: 3, prom_venta: 119_600 } }), {
    titulo: 'Venta guardada · $23.000',
    detalle: 'Regreso: $9.000\nVenta en 12,3 s · guardada en 4 ms · promedio hoy 2 min 0 s (3 ventas)',
  });
  assert.equal(P.avisoVenta({ total: 1, cambio: 0, ms_guardar: 2 }, { msVenta: null, credito: true, tiempos: { ventas: 1, prom_venta: 9 } }).detalle,
    'Quedó a crédito\nVenta en 0 s · guardada en 2 ms');
  assert.match(P.avisoVenta({ total: 1, cambio: 0 }, { msVenta: 1, credito: false, tiempos: null }).detalle, /^Pago exacto\n/);

  const consig = { numero: 'CSG-00001', total: 23_400, anticipo_ok: true, anticipo_error: null };
  assert.deepEqual(P.avisoConsignacion(consig, 5_000), { titulo: 'Consignación #CSG-00001 · $23.400', detalle: ' · Anticipo $5.000' });
  assert.equal(P.avisoConsignacion({ ...consig, anticipo_ok: false, anticipo_error: 'Sin caja' }, 5_000).detalle, ' · Anticipo pendiente: Sin caja');
  assert.equal(P.avisoConsignacion({ ...consig, anticipo_ok: false }, 5_000).detalle, ' · Anticipo pendiente: error');
  assert.equal(P.avisoConsignacion(consig, 0).detalle, 'Entrega sin factura aún');

  for (const [tipo, r, esperado] of [
    ['FACTURA_ELECTRONICA', { estado: 'sincronizada', numero: ' FE-45 ', cufe: 'abc' }, [true, 'Factura Electrónica FE-45', 'Aceptada y enviada a la nube']],
    ['POS_ELECTRONICO', { estado: 'sincronizada', numero: '#77', cufe: null }, [true, 'POS Electrónico #77', 'Guardada en la nube']],
    ['POS_ELECTRONICO', { estado: 'sin_red', error: 'Sin conexión con Tindali' },
      [false, 'POS Electrónico guardada offline', 'Se transmitirá en contingencia cuando vuelva internet.']],
    ['FACTURA_ELECTRONICA', { estado: 'no_encontrada' },
      [false, 'Factura Electrónica guardada offline', 'Se transmitirá en contingencia cuando vuelva internet.']],
  ]) {
    const a = P.avisoElectronico(tipo, r);
    assert.deepEqual([a.enLinea, a.titulo, a.detalle], esperado, JSON.stringify(r));
  }
});

test('qué fallos de la transmisión dejan la venta guardada, y la fecha límite a 30 días en Bogotá', () => {
  for (const [error, guardada] of [
    ['SESION_CERRADA', true], ['Inicia sesión', true], ['Sesión sin empresa', true],
    ['La resolución está vencida', false], ['Error en Tindali', false], ['Inicia sesión para vender', false],
  ]) assert.equal(P.ventaQuedoGuardada(error), guardada, error);
  // 22:00 del 31 de diciembre en Bogotá ya es 1 de enero en UTC.
  assert.equal(P.fechaMasDias(Date.parse('2026-01-01T03:00:00Z'), 30), '2026-01-30');
  assert.equal(P.fechaMasDias(Date.parse('2026-01-31T12:00:00Z'), 30), '2026-03-02');
});

test('consignación: lo que se registra es el precio de catálogo de cada línea, y la nota cuando el carrito dice otro', () => {
  const pan = { id: 1, nombre: 'Pan', precio: 3_000, tarifa_iva: 0 };
  const gaseosa = { id: 2, nombre: 'Gaseosa', precio: 2_500, tarifa_iva: 19 };
  const seis = { id: 20, nombre: 'Six', cantidad: 6, precio: 2_000 };
  const h = nuevaHoja(1);
  aplicarAgregar(h, pan, 2, { precio: 2_600, origen_precio: 'LISTA' }, null);
  aplicarAgregar(h, gaseosa, 6, { lista: seis }, null);
  const c = P.hojaConsignacion(h);
  const { totalLinea } = V;
  assert.deepEqual([...c.lineas.values()].map(totalLinea), [6_000, 15_000]);
  assert.deepEqual([...h.lineas.values()].map(totalLinea), [5_200, 12_000]);
  assert.equal(h.lineas.get('2:20').lista, seis); // la hoja misma no cambia
  assert.equal(P.notaConsignacion(h, 17_200, 21_000), 'Se registra a precios de catálogo. Con la lista de precio del cliente serían $17.200.');
  const sinLista = nuevaHoja(2);
  aplicarAgregar(sinLista, gaseosa, 6, { lista: seis }, null);
  assert.equal(P.notaConsignacion(sinLista, 12_000, 15_000), 'Se registra a precios de catálogo. En el carrito suma $12.000.');
  assert.equal(P.notaConsignacion(sinLista, 15_000, 15_000), null);
});
