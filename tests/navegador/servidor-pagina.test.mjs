// servidor-pagina in Chromium: its files and policy, the bridge, the token, and the two kinds of command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { arrancarServidor, servidorPropio, abrirNavegador, CAPTURAS } from './ayuda.mjs';

let nube; // the test's own loopback server: a slow update manifest, and a target the page must not reach
let sp;
let nav;
let manifiestoRespondido = false;

before(async () => {
  nube = await servidorPropio((req, res) => {
    if (req.url === '/descargas/pos/latest.json') {
      setTimeout(() => {
        res.setHeader('Content-Type', 'application/json');
        res.end(JSON.stringify({ version: '0.3.5', plataformas: {} }));
        manifiestoRespondido = true;
      }, 2500);
    } else {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('alcanzado');
    }
  });
  sp = await arrancarServidor(['--web', nube.base]);
  nav = await abrirNavegador();
});

after(async () => {
  await nav?.cerrar();
  await sp?.parar();
  await nube?.parar();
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

test('la política bloquea un guion en línea y un fetch a la red', async () => {
  const pagina = await paginaAbierta();
  const r = await pagina.evaluate(async (destino) => {
    const violaciones = [];
    document.addEventListener('securitypolicyviolation', (e) => violaciones.push(e.effectiveDirective));
    const s = document.createElement('script');
    s.textContent = 'window.enLinea = true;';
    document.head.appendChild(s);
    let red;
    try {
      await fetch(destino);
      red = 'alcanzado';
    } catch (e) {
      red = e.name;
    }
    await new Promise((ok) => setTimeout(ok, 100));
    return { enLinea: window.enLinea === true, red, violaciones };
  }, nube.base + 'espia');
  assert.equal(r.enLinea, false);
  assert.equal(r.red, 'TypeError');
  assert.ok(r.violaciones.includes('script-src-elem'), JSON.stringify(r.violaciones));
  assert.ok(r.violaciones.includes('connect-src'), JSON.stringify(r.violaciones));
  assert.ok(!nube.peticiones.includes('/espia'), 'la petición llegó a la red');
  await pagina.close();
});

test('sin el token no corre nada: 403', async () => {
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
  // Had the update check run, it would have asked the test's web application for its manifest.
  await new Promise((ok) => setTimeout(ok, 200));
  assert.ok(!nube.peticiones.includes('/descargas/pos/latest.json'), 'un comando sin token corrió');

  // The page opened without the fragment has no token: its bridge is refused.
  const pagina = await paginaAbierta(sp.base);
  const error = await pagina.evaluate(() => window.tindali.invocar('categorias').then(() => 'resuelta', (e) => e));
  assert.match(error, /token/);
  await pagina.close();
});

test('un comando B lento no demora a uno T', async () => {
  const pagina = await paginaAbierta();
  await pagina.evaluate(() => {
    window.lento = window.tindali.invocar('buscar_actualizacion');
  });
  // Only once B is waiting for the manifest on the server does T go out; T must answer while the
  // manifest (and so B) is still pending.
  const manifiesto = '/descargas/pos/latest.json';
  for (let i = 0; i < 200 && !nube.peticiones.includes(manifiesto); i++) await new Promise((ok) => setTimeout(ok, 10));
  assert.ok(nube.peticiones.includes(manifiesto), 'B no llegó a pedir el manifiesto');
  const categorias = await pagina.evaluate(() => window.tindali.invocar('categorias'));
  assert.ok(Array.isArray(categorias));
  assert.equal(manifiestoRespondido, false, 'T esperó a que B terminara');
  assert.equal(await pagina.evaluate(() => window.lento), null);
  assert.equal(manifiestoRespondido, true);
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
    await pagina.waitForTimeout(800); // let the view's entrance animation finish
    await pagina.screenshot({ path: join(CAPTURAS, `servidor-pagina-${esquema === 'light' ? 'clara' : 'oscura'}.png`) });
    await pagina.close();
  }
});
