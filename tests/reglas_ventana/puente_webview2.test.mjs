// The script the Windows window adds at document creation, run in a context of its own with a
// stand-in for WebView2's window.chrome.webview: calls and answers paired by id.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const GUION = readFileSync(new URL('../../src/app/puente_webview2.js', import.meta.url), 'utf8');

function documento({ origen = 'https://tindali.example', superior = true } = {}) {
  const enviados = [];
  const oyentes = [];
  const webview = {
    postMessage(m) { enviados.push(m); },
    addEventListener(tipo, f) { if (tipo === 'message') oyentes.push(f); },
  };
  const window = { location: { origin: origen }, chrome: { webview } };
  window.top = superior ? window : {};
  window.window = window;
  const contexto = vm.createContext(window);
  vm.runInContext(GUION, contexto);
  // What the host does: PostWebMessageAsJson hands the page the parsed value as event.data.
  const contestar = (json) => oyentes.forEach((f) => f({ data: JSON.parse(json) }));
  return { window, enviados, contestar };
}

test('cada respuesta resuelve o rechaza la llamada de su id, en cualquier orden', async () => {
  const { window, enviados, contestar } = documento();
  const lenta = window.tindali.invocar('sincronizar_pendientes');
  const rapida = window.tindali.invocar('buscar_productos', { q: 'pan' });
  const fallida = window.tindali.invocar('guardar_venta', { items: [] });
  assert.deepEqual(enviados.map((m) => JSON.parse(m)), [
    { id: 1, nombre: 'sincronizar_pendientes', args: null },
    { id: 2, nombre: 'buscar_productos', args: { q: 'pan' } },
    { id: 3, nombre: 'guardar_venta', args: { items: [] } },
  ]);
  contestar('{"id":2,"ok":true,"resultado":[{"id_producto":1}]}');
  contestar('{"id":3,"ok":false,"error":"La venta no tiene productos"}');
  contestar('{"id":99,"ok":true,"resultado":"de nadie"}');  // no such call: ignored
  contestar('{"id":1,"ok":true,"resultado":null}');
  contestar('{"id":1,"ok":true,"resultado":"otra vez"}');  // already settled: ignored
  assert.deepEqual(JSON.parse(JSON.stringify(await rapida)), [{ id_producto: 1 }]);
  await assert.rejects(fallida, (e) => e === 'La venta no tiene productos');
  assert.equal(await lenta, null);
});

test('la página no puede cambiar el puente', () => {
  const { window } = documento();
  const propio = window.tindali;
  assert.throws(() => { window.tindali = { invocar: () => 'otro' }; }, TypeError);
  assert.equal(window.tindali, propio);
  assert.ok(Object.isFrozen(window.tindali));
});

test('solo el documento superior de nuestro origen tiene el puente', () => {
  assert.equal(documento({ origen: 'https://otro.example' }).window.tindali, undefined);
  assert.equal(documento({ superior: false }).window.tindali, undefined);
  assert.equal(documento({ origen: 'https://tindali.example.evil.co' }).window.tindali, undefined);
});
