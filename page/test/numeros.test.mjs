import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  pesos, soloDigitos, digitosAgrupados, enlazarCampoPesos, leerCantidad, cantidadTexto,
  existenciaTexto, precioTarjeta,
} from '../src/numeros.js';

function tabla(f, casos) {
  for (const [entrada, esperado] of casos) assert.equal(f(entrada), esperado, `${f.name}(${JSON.stringify(entrada)})`);
}

test('pesos: "$", entero con medios hacia arriba y puntos de miles desde cuatro cifras', () => {
  tabla(pesos, [
    [0, '$0'], [999, '$999'], [1234, '$1.234'], [1234567, '$1.234.567'], [1499.5, '$1.500'],
    [1499.49, '$1.499'], [0.5, '$1'], [-0.4, '$0'], [-1500, '$-1.500'], ['2500', '$2.500'], [NaN, '$0'], [undefined, '$0'],
  ]);
});

test('soloDigitos lee un campo de dinero', () => {
  tabla(soloDigitos, [['$ 1.234', 1234], ['12a3', 123], ['007', 7], ['', 0], ['abc', 0], [null, 0], [undefined, 0], [1500, 1500]]);
});

test('digitosAgrupados es lo que muestra el campo de dinero tras cada tecla', () => {
  tabla(digitosAgrupados, [['1234', '1.234'], ['1.2345', '12.345'], ['$ 1000000', '1.000.000'], ['007', '7'], ['12345678901234567891', '12.345.678.901.234.567.891'], ['0', '0'], ['', ''], ['$', '']]);
});

test('leerCantidad: coma decimal con puntos de miles, o punto decimal', () => {
  tabla(leerCantidad, [
    ['1.500,5', 1500.5], ['1,5', 1.5], ['1.5', 1.5], ['1.500', 1.5], [' 2 ', 2], ['3kg', 3], ['.5', 0.5], [',5', 0.5],
    ['1,5,3', 1.5], ['1.2.3', 1.2], ['', 0], ['abc', 0], [null, 0], ['-2', 0],
  ]);
});

test('cantidadTexto: tres decimales, coma, sin agrupar', () => {
  tabla(cantidadTexto, [[1.5, '1,5'], [1 / 6, '0,167'], [1500, '1500'], [2, '2'], [0.0005, '0,001'], [1.0004, '1'], [12345.6789, '12345,679'], [1.0005, '1,001'], [0, '0']]);
});

test('existencias y precios de tarjeta', () => {
  tabla(existenciaTexto, [[1234.567, '1.234,57'], [24, '24'], [1.5, '1,5'], [0.005, '0,01'], [1.005, '1,01'], [-3, '-3'], [1000, '1.000']]);
  tabla(precioTarjeta, [[1234.5, '1.235'], [999, '999'], [1000000, '1.000.000'], [0, '0']]);
});

test('el campo de dinero se reescribe en cada tecla sin mover el cursor de su cifra', () => {
  const casos = [
    // valor tras la tecla, cursor → valor reescrito, cursor
    ['12345', 5, '12.345', 6],
    ['1234', 2, '1.234', 3],
    ['1.2345', 6, '12.345', 6],
    ['1.34', 1, '134', 1], // borró el 2 de 1.234
    ['$', 1, '', 0],
  ];
  for (const [valor, cursor, esperado, cursorEsperado] of casos) {
    let oyente;
    const campo = {
      value: valor, selectionStart: cursor, seleccion: null,
      addEventListener(tipo, f) { assert.equal(tipo, 'input'); oyente = f; },
      setSelectionRange(a, b) { this.seleccion = [a, b]; },
    };
    enlazarCampoPesos(campo);
    oyente();
    assert.equal(campo.value, esperado, valor);
    assert.deepEqual(campo.seleccion, [cursorEsperado, cursorEsperado], valor);
  }
});
