// servidor-pagina in Chromium: its files and policy, the bridge over its channel (and over requests
// where the channel is not offered), the token, and the two kinds of command.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test, arrancarServidor, servidorPropio, abrirNavegador, limpieza, hastaQue, CAPTURAS } from './ayuda.mjs';

let nube; // the test's own loopback server: the update manifest, and a target the page must not reach
let sp;
let nav;

// The manifest is answered only when the test lets it go: a kind B command that asks for it stays
// pending for exactly as long as the test needs.
const manifiesto = {
  pedidos: 0,
  esperando: [],
  soltar() {
    for (const responder of this.esperando.splice(0)) responder();
  },
};

// What the file starts stops when it ends, even if this set-up throws half-way.
const alCerrar = limpieza(after);
before(async () => {
  nube = await servidorPropio((req, res) => {
    if (req.url === '/descargas/pos/latest.json') {
      manifiesto.pedidos += 1;
      manifiesto.esperando.push(() => {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify({ version: '0.3.5', plataformas: {} }));
      });
    } else {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('alcanzado');
    }
  }, alCerrar);
  // Nothing is left waiting for the manifest when the server stops.
  alCerrar(() => manifiesto.soltar());
  sp = await arrancarServidor(['--web', nube.base], alCerrar, { canal: true });
  nav = await abrirNavegador(alCerrar);
  // The pages' own timers stand still: the page's update check 5 s after loading would ask for the
  // manifest too, and only the commands of these tests may.
  await nav.contexto.clock.pauseAt(Date.now());
});

async function paginaAbierta(direccion = sp.direccion) {
  const pagina = await nav.contexto.newPage();
  await pagina.goto(direccion, { waitUntil: 'load' });
  return pagina;
}

test('index.html lleva la política; una ruta fuera de la tabla no existe', async () => {
  const r = await fetch(sp.base + 'index.html');
  assert.equal(r.status, 200);
  const csp = r.headers.get('content-security-policy');
  assert.match(csp, /default-src 'self'/);
  assert.match(csp, /connect-src 'self'/);
  assert.doesNotMatch(csp, /script-src/);
  assert.match(await r.text(), /<title>Tindali POS<\/title>/);
  for (const ruta of ['assets/inter.woff2', 'main.js', 'tema.js', 'styles.css', 'motor-precio.js',
    'assets/tag.png', 'assets/tindali-gold.webp']) {
    const a = await fetch(sp.base + ruta);
    assert.equal(a.status, 200, ruta);
    assert.equal(a.headers.get('content-security-policy'), csp, ruta);
  }
  assert.equal((await fetch(sp.base + 'nada.html')).status, 404);
  assert.equal((await fetch(sp.base + 'assets/../../etc/passwd')).status, 404);
});

test('el puente resuelve con el resultado y rechaza con el texto del error', async () => {
  const pagina = await paginaAbierta();
  const r = await pagina.evaluate(async () => {
    const cargados = await window.tindali.invocar('cargar_productos_demo');
    const cuantos = await window.tindali.invocar('contar_productos', { q: '' });
    let error;
    try {
      await window.tindali.invocar('buscar_productos', {});
    } catch (e) {
      error = e;
    }
    return { cargados, cuantos, error, tipo: typeof error, webkit: typeof window.webkit };
  });
  assert.equal(r.cargados, 14);
  assert.equal(r.cuantos, 14);
  assert.equal(r.tipo, 'string');
  assert.equal(r.error, 'el comando buscar_productos requiere el argumento q');
  await pagina.close();
});

// Which way the page's commands travel: frames on its channel, or requests to /comando.
function vias(pagina) {
  const v = { marcos: 0, peticiones: 0, canales: [] };
  pagina.on('websocket', (ws) => {
    v.canales.push(new URL(ws.url()).pathname);
    ws.on('framesent', () => { v.marcos += 1; });
  });
  pagina.on('request', (r) => { if (r.url().endsWith('/comando')) v.peticiones += 1; });
  return v;
}

test('los comandos van por el canal; con --peticiones, cada uno en su petición', async () => {
  const otro = await arrancarServidor(['--web', nube.base], alCerrar);
  for (const [direccion, canal] of [[sp.direccion, true], [otro.direccion, false]]) {
    const pagina = await nav.contexto.newPage();
    const v = vias(pagina);
    await pagina.goto(direccion, { waitUntil: 'load' });
    const antes = { ...v };
    const r = await pagina.evaluate(async () => [
      await window.tindali.invocar('contar_productos', { q: '' }).then(Number.isInteger),
      await window.tindali.invocar('categorias').then(Array.isArray),
    ]);
    assert.deepEqual(r, [true, true]);
    if (canal) {
      assert.deepEqual(v.canales, ['/canal']);
      // The page's own start-up sends commands too: at least these two, and never a request.
      assert.ok(v.marcos - antes.marcos >= 2, `${v.marcos - antes.marcos} marcos`);
      assert.equal(v.peticiones, 0);
    } else {
      assert.deepEqual(v.canales, []);
      assert.ok(v.peticiones - antes.peticiones >= 2, `${v.peticiones - antes.peticiones} peticiones`);
    }
    await pagina.close();
  }
  await otro.parar();
});

test('el token sale de la dirección al leerse y una recarga sigue hablando con el núcleo', async () => {
  const pagina = await paginaAbierta();
  const sinToken = (u) => !new URLSearchParams(new URL(u).hash.slice(1)).has('t') && !u.includes(sp.token);
  assert.ok(sinToken(pagina.url()), `la dirección guarda el token: ${pagina.url()}`);
  assert.ok(Array.isArray(await pagina.evaluate(() => window.tindali.invocar('categorias'))));
  await pagina.reload({ waitUntil: 'load' });
  assert.ok(sinToken(pagina.url()), `tras recargar: ${pagina.url()}`);
  assert.ok(Array.isArray(await pagina.evaluate(() => window.tindali.invocar('categorias'))));
  // What the history keeps of the page has no token either.
  assert.ok(sinToken(await pagina.evaluate(() => window.location.href)));
  await pagina.close();
});

test('la política bloquea un guion en línea y un fetch a la red', async () => {
  const pagina = await paginaAbierta();
  const red = await pagina.evaluate(async (destino) => {
    window.violaciones = [];
    document.addEventListener('securitypolicyviolation', (e) => window.violaciones.push(e.effectiveDirective));
    const s = document.createElement('script');
    s.textContent = 'window.enLinea = true;';
    document.head.appendChild(s);
    try {
      await fetch(destino);
      return 'alcanzado';
    } catch (e) {
      return e.name;
    }
  }, nube.base + 'espia');
  assert.equal(red, 'TypeError');
  // Each refusal is reported as an event of its own, queued after the attempt.
  await pagina.waitForFunction(() => ['script-src-elem', 'connect-src'].every((d) => window.violaciones.includes(d)));
  assert.equal(await pagina.evaluate(() => window.enLinea === true), false);
  assert.ok(!nube.peticiones.includes('/espia'), 'la petición llegó a la red');
  await pagina.close();
});

test('sin el token no corre nada: 403', async () => {
  const antes = manifiesto.pedidos;
  const sinToken = await fetch(sp.base + 'comando', {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ nombre: 'buscar_actualizacion' }),
  });
  assert.equal(sinToken.status, 403);
  const otroToken = await fetch(sp.base + 'comando', {
    method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Tindali-Token': 'f'.repeat(64) },
    body: JSON.stringify({ nombre: 'buscar_actualizacion' }),
  });
  assert.equal(otroToken.status, 403);
  // Had either run, the update check would have asked the test's web application for its manifest.
  // The same command with the token, sent after both were refused, goes through the same queue of
  // kind B commands: once it has asked, they would have asked before it.
  const conToken = await paginaAbierta();
  const valida = conToken.evaluate(() => window.tindali.invocar('buscar_actualizacion'));
  await hastaQue(() => manifiesto.pedidos > antes, 'el comando con token pide el manifiesto');
  manifiesto.soltar();
  assert.equal(await valida, null);
  assert.equal(manifiesto.pedidos, antes + 1, 'un comando sin token corrió');
  await conToken.close();

  // The page opened without the fragment has no token: its bridge is refused.
  const pagina = await paginaAbierta(sp.base);
  const error = await pagina.evaluate(() => window.tindali.invocar('categorias').then(() => 'resuelta', (e) => e));
  assert.match(error, /token/);
  await pagina.close();
});

test('un comando B lento no demora a uno T', async () => {
  const pagina = await paginaAbierta();
  const antes = manifiesto.pedidos;
  await pagina.evaluate(() => {
    window.lento = window.tindali.invocar('buscar_actualizacion');
    window.lento.then(() => { window.bTermino = true; }, () => { window.bTermino = true; });
  });
  // Only once B is waiting for the manifest on the server does T go out; the manifest (and so B)
  // waits until T has answered. A T stuck behind B would answer only after B gave up on the manifest.
  await hastaQue(() => manifiesto.pedidos > antes, 'B pide el manifiesto');
  const categorias = await pagina.evaluate(() => window.tindali.invocar('categorias'));
  assert.ok(Array.isArray(categorias));
  assert.equal(await pagina.evaluate(() => window.bTermino === true), false, 'T esperó a que B terminara');
  manifiesto.soltar();
  assert.equal(await pagina.evaluate(() => window.lento), null);
  await pagina.close();
});

test('capturas de la página, clara y oscura', { skip: !CAPTURAS }, async () => {
  for (const esquema of ['light', 'dark']) {
    const pagina = await nav.contexto.newPage();
    await pagina.emulateMedia({ colorScheme: esquema });
    await pagina.goto(sp.direccion, { waitUntil: 'load' });
    // Until the page's start-up sequence picks a view every view is hidden: show the sign-in one.
    await pagina.evaluate(() => {
      const vistas = ['vista-login', 'vista-sucursal', 'vista-pos'].map((id) => document.getElementById(id));
      if (vistas.every((v) => v.hidden)) vistas[0].hidden = false;
      return document.fonts.ready;
    });
    await pagina.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    await pagina.screenshot({ path: join(CAPTURAS, `servidor-pagina-${esquema === 'light' ? 'clara' : 'oscura'}.png`) });
    await pagina.close();
  }
});
