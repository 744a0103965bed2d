import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  rolTexto, iniciales, primerNombre, instanteTurno, textoTurno, baseTurno, cuentasCierre, notaPendientes, sinPrefijoRed,
} from '../src/textos-sesion.js';

const MIN = 60_000;

test('el rol se muestra en palabras; otro rol tal como llega', () => {
  assert.equal(rolTexto('ADMINISTRADOR'), 'Administrador');
  assert.equal(rolTexto('vendedor'), 'Vendedor');
  assert.equal(rolTexto('CAJERO_NOCHE'), 'CAJERO_NOCHE');
  assert.equal(rolTexto(null), '');
});

test('iniciales de las dos primeras palabras; "?" sin nombre; primer nombre para el saludo', () => {
  assert.equal(iniciales('Camila Rojas Pérez'), 'CR');
  assert.equal(iniciales('  ángela  '), 'Á');
  assert.equal(iniciales(''), '?');
  assert.equal(iniciales(undefined), '?');
  assert.equal(primerNombre('Andrés Gómez'), 'Andrés');
  assert.equal(primerNombre(null), '');
});

test('una "Z" final se lee como hora de Colombia: las ocho son las 13:00 UTC', () => {
  assert.equal(instanteTurno('2026-12-14T08:00:00Z'), Date.UTC(2026, 11, 14, 13, 0, 0));
  assert.equal(instanteTurno('2026-12-14T08:00:00-05:00'), Date.UTC(2026, 11, 14, 13, 0, 0));
  assert.ok(Number.isNaN(instanteTurno('ayer')));
});

test('tiempo del turno: minutos bajo la hora, horas y minutos después, nunca negativo', () => {
  const abierto = Date.UTC(2026, 11, 14, 13, 0, 0);
  const turno = { fecha_creacion: '2026-12-14T08:00:00Z' };
  assert.equal(textoTurno(turno, abierto + 125 * MIN), 'Turno abierto · 2 h 5 min');
  assert.equal(textoTurno(turno, abierto + 59 * MIN + 29_000), 'Turno abierto · 59 min');
  assert.equal(textoTurno(turno, abierto + 59 * MIN + 31_000), 'Turno abierto · 1 h 0 min');
  assert.equal(textoTurno(turno, abierto - 10 * MIN), 'Turno abierto · 0 min');
  assert.equal(textoTurno({ fecha_creacion: null }, abierto), 'Turno abierto');
  assert.equal(textoTurno(null, abierto), 'Sin turno');
});

test('la base es monto, si no monto_apertura, si no 0', () => {
  assert.equal(baseTurno({ monto: 5000, monto_apertura: 9 }), 5000);
  assert.equal(baseTurno({ monto_apertura: 7000 }), 7000);
  assert.equal(baseTurno({}), 0);
});

test('esperado: la cifra de la nube (un 0 también vale) más el efectivo sin subir del turno', () => {
  const turno = { monto_apertura: 50000 };
  const local = { ventas: 2, efectivo: 12000, otros_medios: 3000, total: 15000 };
  assert.deepEqual(cuentasCierre({ servidor: { esperado_individual: 80000 }, local, pendientes: 5 }, turno),
    { base: 50000, efectivo: 12000, otros: 3000, esperado: 92000, sinSubir: 2 });
  assert.equal(cuentasCierre({ servidor: { esperado_individual: 0 }, local }, turno).esperado, 12000);
  assert.equal(cuentasCierre({ servidor: { resumen_individual: { monto_teorico: 70000 } }, local }, turno).esperado, 82000);
  assert.equal(cuentasCierre({ servidor: {}, local }, turno).esperado, 62000);
  assert.equal(cuentasCierre({ servidor: null, local: null }, null).esperado, 0);
});

test('la nota de ventas sin subir, en singular y plural', () => {
  assert.equal(notaPendientes(1), '1 venta de esta caja aún no ha subido a Tindali; ya están sumadas en el esperado.');
  assert.equal(notaPendientes(3), '3 ventas de esta caja aún no han subido a Tindali; ya están sumadas en el esperado.');
  assert.equal(notaPendientes(0), '');
});

test('sin el prefijo "SIN_RED: "', () => {
  assert.equal(sinPrefijoRed('SIN_RED: No hay conexión con Tindali'), 'No hay conexión con Tindali');
  assert.equal(sinPrefijoRed('La base no puede ser negativa'), 'La base no puede ser negativa');
});
