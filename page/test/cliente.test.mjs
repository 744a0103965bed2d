// Lista del buscador de clientes: cuándo va primero el consumidor final.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { conConsumidorFinal } from '../src/cliente.js';

const cf = { id: 1, nombre: 'Consumidor Final', documento: '222222222222' };
const ana = { id: 2, nombre: 'Ana', documento: '1020' };

test('el consumidor final va primero cuando el texto lo admite y la respuesta no lo trae', () => {
  for (const [respuesta, texto, consumidor, esperado] of [
    [[ana], '', cf, [cf, ana]],
    [[], '2222', cf, [cf]],
    [[ana], 'CONSUMIDOR', cf, [cf, ana]],
    [[ana], 'ana', cf, [ana]],
    [[cf, ana], '', cf, [cf, ana]],
    [[ana], '', null, [ana]],
  ]) assert.deepEqual(conConsumidorFinal(respuesta, texto, consumidor), esperado, `«${texto}»`);
});
