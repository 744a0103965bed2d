import { test } from 'node:test';
import assert from 'node:assert/strict';
import { uuidV7 } from '../src/uuid.js';

test('uuidV7: la hora en los primeros 48 bits, versión 7, variante RFC, minúsculas', () => {
  const ahora = Date.UTC(2026, 11, 14, 20, 0, 0, 123);
  const id = uuidV7(ahora, new Uint8Array(10).fill(0xff));
  assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(parseInt(id.slice(0, 8) + id.slice(9, 13), 16), ahora);
  assert.equal(id.slice(14), '7fff-bfff-ffffffffffff');
  assert.notEqual(uuidV7(), uuidV7());
});
