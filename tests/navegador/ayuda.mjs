// Shared pieces of the browser tests: servidor-pagina and nube-demo started and stopped by PID, a
// loopback HTTP server of the test's own, Debian's Chromium driven by playwright-core, and the waits
// the tests use in place of pauses of fixed length.
//
// Everything a test starts is stopped by `limpieza`: each thing registers its stop the moment it
// exists, so a set-up that throws half-way still stops what it had started and the file ends at once
// instead of holding a cloud, a page server and a browser open until the runner's limit.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { test as pruebaDeNode } from 'node:test';

const require = createRequire(new URL('../../deps/', import.meta.url));
const { chromium } = require('playwright-core');

export const SERVIDOR = process.env.SERVIDOR_PAGINA;
export const NUBE_DEMO = process.env.NUBE_DEMO;
export const CAPTURAS = process.env.CAPTURAS;

// How long one wait (and each Playwright action) may last before it counts as never ending. Not a speed
// target, far above what a loaded machine needs: it only keeps a wait that cannot succeed from holding
// its test until the test's limit.
export const LIMITE_ESPERA_MS = 60_000;

// Each test's own limit, so a test that hangs fails alone and the file goes on. A limit on the whole
// file would be a wall-time budget that a busy machine outgrows.
export const LIMITE_PRUEBA_MS = 180_000;

// node:test's `test` with that limit.
export function test(nombre, opciones, fn) {
  if (typeof opciones === 'function') return pruebaDeNode(nombre, { timeout: LIMITE_PRUEBA_MS }, opciones);
  return pruebaDeNode(nombre, { timeout: LIMITE_PRUEBA_MS, ...opciones }, fn);
}

export function carpetaTemporal(nombre) {
  return mkdtempSync(join(tmpdir(), `tindali-${nombre}-`));
}

// A list of stops run last first when `donde` ends: `donde` is a test's context (`t`) or the file's
// `after`. Returns the function that registers one stop; `.ya()` on it runs the stops now (a test
// that starts several rounds). Every stop runs even if one before it threw.
export function limpieza(donde) {
  const pasos = [];
  const correr = async () => {
    let primero = null;
    while (pasos.length) {
      try {
        await pasos.pop()();
      } catch (error) {
        primero ??= error;
      }
    }
    if (primero) throw primero;
  };
  if (typeof donde === 'function') donde(correr);
  else donde.after(correr);
  const alFinal = (paso) => { pasos.push(paso); };
  alFinal.ya = correr;
  return alFinal;
}

// A child process of the test: resolves with the first stdout text `listo` accepts (its value), and
// rejects if the child ends or cannot start first. Its stop (SIGTERM by PID, then waiting for its end)
// is registered with `alFinal` before anything is awaited.
// A script that dies of an uncaught error runs no `finally`: its children are ended as it exits, or
// they would outlive it and hold its output open.
const hijosVivos = new Set();
process.on('exit', () => {
  for (const pid of hijosVivos) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // already gone
    }
  }
});

function hijoListo(ejecutable, args, opciones, listo, alFinal, antesDeParar = () => {}) {
  const hijo = spawn(ejecutable, args, { ...opciones, stdio: ['ignore', 'pipe', 'inherit'] });
  const fin = once(hijo, 'exit').catch(() => {});
  let vivo = true;
  if (hijo.pid !== undefined) hijosVivos.add(hijo.pid);
  hijo.on('exit', () => {
    vivo = false;
    hijosVivos.delete(hijo.pid);
  });
  const parar = async () => {
    if (vivo && hijo.pid !== undefined) {
      try {
        process.kill(hijo.pid, 'SIGTERM');
      } catch {
        // it ended on its own a moment ago; its exit is on the way
      }
      await fin;
    }
    antesDeParar();
  };
  alFinal?.(parar);
  const valor = new Promise((resolve, reject) => {
    let salida = '';
    hijo.stdout.on('data', (d) => {
      salida += d;
      const v = listo(salida);
      if (v !== undefined) resolve(v);
    });
    hijo.on('error', (e) => reject(new Error(`${ejecutable} no arrancó: ${e.message}`)));
    hijo.on('exit', (c, s) => reject(new Error(`${ejecutable} terminó (${c ?? s}) antes de estar listo`)));
  });
  return { valor, parar };
}

// Starts servidor-pagina on a temporary data folder; resolves with its printed address and a stop().
// `canal`: the page's commands go over its channel, as for a user, instead of one request each.
export async function arrancarServidor(extra = [], alFinal, { canal = false } = {}) {
  const carpeta = carpetaTemporal('sp');
  // The tests hold, answer and watch the page's commands as requests (Playwright's routes); the
  // channel is for the tests of the channel itself and for the measurements.
  const modo = canal ? [] : ['--peticiones'];
  const { valor, parar } = hijoListo(SERVIDOR, ['--datos', join(carpeta, 'datos'), ...modo, ...extra], {
    env: { ...process.env, XDG_CONFIG_HOME: join(carpeta, 'config'), XDG_DATA_HOME: join(carpeta, 'datos-xdg') },
  }, (salida) => {
    const fin = salida.indexOf('\n');
    return fin >= 0 ? salida.slice(0, fin) : undefined;
  }, alFinal, () => rmSync(carpeta, { recursive: true, force: true }));
  let direccion;
  try {
    direccion = await valor;
  } catch (error) {
    await parar();
    throw error;
  }
  const url = new URL(direccion);
  return {
    direccion,
    base: `${url.origin}/`,
    token: new URLSearchParams(url.hash.slice(1)).get('t'),
    parar,
  };
}

// Starts the simulated cloud on a free loopback port (`extra`: more of its arguments, such as
// --actualizacion DIR); resolves with its api and web bases, a way to use its control paths
// (/_demo/...) and a stop() by PID.
export async function arrancarNube(extra = [], alFinal) {
  const { valor, parar } = hijoListo(NUBE_DEMO, ['--puerto', '0', ...extra], {}, (salida) => {
    const api = /^api=(.*)$/m.exec(salida);
    const web = /^web=(.*)$/m.exec(salida);
    return api && web ? { api: api[1].trim(), web: web[1].trim() } : undefined;
  }, alFinal);
  let bases;
  try {
    bases = await valor;
  } catch (error) {
    await parar();
    throw error;
  }
  const control = async (que, cuerpo) => {
    const r = await fetch(new URL(`_demo/${que}`, bases.web), cuerpo === undefined ? {} : {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(cuerpo),
    });
    if (!r.ok) throw new Error(`control ${que}: ${r.status}`);
    return r.json();
  };
  return { ...bases, control, parar };
}

// A loopback server of the test itself; `atender(req, res)` answers, `peticiones` records the paths;
// `mejorar(req, socket)`, if given, takes the upgrade requests (their sockets close with the server).
export async function servidorPropio(atender, alFinal, mejorar) {
  const peticiones = [];
  const srv = createServer((req, res) => {
    peticiones.push(req.url);
    atender(req, res);
  });
  const mejorados = new Set();
  if (mejorar) {
    srv.on('upgrade', (req, socket) => {
      mejorados.add(socket);
      socket.on('close', () => mejorados.delete(socket));
      mejorar(req, socket);
    });
  }
  let abierto = true;
  const parar = () => new Promise((r) => {
    if (!abierto) return r();
    abierto = false;
    for (const s of mejorados) s.destroy();
    srv.closeAllConnections();
    srv.close(() => r());
  });
  alFinal?.(parar);
  srv.listen(0, '127.0.0.1');
  await once(srv, 'listening');
  return { base: `http://127.0.0.1:${srv.address().port}/`, peticiones, parar };
}

// What the page has asked the network for and not yet received, per page (commands, images, files).
const enVuelo = new WeakMap();
const pedidas = new WeakMap();

function paginaDe(peticion) {
  try {
    return peticion.frame().page();
  } catch {
    return null; // a worker's request
  }
}

// A browser context as a till's screen: es-CO, 1280x800; its own clock, storage and pages. Closing it
// (registered with `alFinal`) closes its pages.
async function contextoNuevo(navegador, alFinal) {
  const contexto = await navegador.newContext({
    viewport: { width: 1280, height: 800 },
    locale: 'es-CO', // as a till in Colombia: date fields day first
  });
  alFinal?.(() => contexto.close());
  contexto.setDefaultTimeout(LIMITE_ESPERA_MS);
  contexto.on('request', (r) => {
    const p = paginaDe(r);
    if (!p) return;
    if (!enVuelo.has(p)) enVuelo.set(p, new Set());
    enVuelo.get(p).add(r);
    pedidas.set(p, (pedidas.get(p) ?? 0) + 1);
  });
  const termino = (r) => { const p = paginaDe(r); if (p) enVuelo.get(p)?.delete(r); };
  contexto.on('requestfinished', termino);
  contexto.on('requestfailed', termino);
  return contexto;
}

// Debian's Chromium with a fresh temporary profile and one context ready in `contexto`;
// `nuevoContexto(alFinal)` gives a test a context (a clock, storage) of its own.
export async function abrirNavegador(alFinal) {
  const navegador = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const cerrar = () => navegador.close();
  alFinal?.(cerrar);
  const contexto = await contextoNuevo(navegador);
  return { navegador, contexto, nuevoContexto: (a) => contextoNuevo(navegador, a), cerrar };
}

// Polls a condition of the test's side (the cloud's log, a folder, what a route saw) until it holds.
export async function hastaQue(condicion, que = 'la condición') {
  const limite = Date.now() + LIMITE_ESPERA_MS;
  while (!(await condicion())) {
    if (Date.now() > limite) throw new Error(`${que}: no se cumplió`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// One turn of the page's event loop (a posted message: Playwright's clock does not hold it back).
const unaVuelta = (p) => p.evaluate(() => new Promise((ok) => {
  const canal = new MessageChannel();
  canal.port1.onmessage = () => ok();
  canal.port2.postMessage(null);
}));

// Waits until the page has settled: nothing it asked for is still on its way (but the requests
// `retenida` names, which the test itself holds back), and a few turns of its event loop after the
// last answer start nothing new. Before asserting that something did not happen, in place of a pause
// that a busy machine may outlast.
export async function enCalma(p, retenida = () => false) {
  const vuelo = () => [...(enVuelo.get(p) ?? [])].filter((r) => !retenida(r)).length;
  for (let quietas = 0; quietas < 3;) {
    await hastaQue(() => vuelo() === 0, 'lo que la página pidió');
    const antes = pedidas.get(p) ?? 0;
    await unaVuelta(p);
    quietas = vuelo() === 0 && (pedidas.get(p) ?? 0) === antes ? quietas + 1 : 0;
  }
}

// Holds the page's commands named `nombre` at the page's door until the test lets them go:
// `llegada()` resolves when one is held, `soltar()` lets every held one (and later ones) through.
export async function retenerComando(p, nombre) {
  let abrir;
  const abierta = new Promise((r) => { abrir = r; });
  let avisar;
  const llego = new Promise((r) => { avisar = r; });
  let suelto = false;
  await p.route(/\/comando$/, async (ruta) => {
    if (JSON.parse(ruta.request().postData() ?? '{}').nombre !== nombre) return ruta.fallback();
    avisar();
    if (!suelto) await abierta;
    return ruta.fallback();
  });
  return {
    llegada: () => llego,
    soltar() {
      suelto = true;
      abrir();
    },
  };
}

// Holds back the core's answer to the first command `nombre` after this call (the command itself has
// run) until `soltar()`: an answer that arrives late, after what the test does meanwhile.
export async function retenerRespuesta(p, nombre) {
  let abrir;
  const abierta = new Promise((r) => { abrir = r; });
  let avisar;
  const llego = new Promise((r) => { avisar = r; });
  let retenida = false;
  await p.route(/\/comando$/, async (ruta) => {
    if (retenida || JSON.parse(ruta.request().postData() ?? '{}').nombre !== nombre) return ruta.fallback();
    retenida = true;
    const respuesta = await ruta.fetch();
    avisar();
    await abierta;
    return ruta.fulfill({ response: respuesta });
  });
  return { llegada: () => llego, soltar: () => abrir() };
}

// Records, from the first script on, every notice the page shows: the bubble's title and detail as
// they are written, and whether the selling view was showing. A notice lasts 3.2 s on screen; the
// record keeps it for a test that looks later.
function registrarAvisos() {
  window.avisosVistos = [];
  document.addEventListener('readystatechange', () => {
    if (document.readyState !== 'interactive') return;
    const propiedad = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
    const titulo = document.getElementById('aviso-titulo');
    const detalle = document.getElementById('aviso-detalle');
    Object.defineProperty(titulo, 'textContent', {
      get() { return propiedad.get.call(this); },
      set(v) {
        window.avisosVistos.push({ titulo: String(v), detalle: '', enVenta: !document.getElementById('vista-pos').hidden });
        propiedad.set.call(this, v);
      },
    });
    Object.defineProperty(detalle, 'textContent', {
      get() { return propiedad.get.call(this); },
      set(v) {
        const ultimo = window.avisosVistos.at(-1);
        if (ultimo) ultimo.detalle = String(v);
        propiedad.set.call(this, v);
      },
    });
  });
}

export const vigilarAvisos = (p) => p.addInitScript(registrarAvisos);
export const avisos = (p) => p.evaluate(() => window.avisosVistos);

// Waits for a notice with this title (and this detail, unless null) recorded at position `desde` or
// later; resolves with its position and the notice.
export async function esperarAviso(p, titulo, { detalle = null, desde = 0 } = {}) {
  let hallado = -1;
  let vistos = [];
  try {
    await hastaQue(async () => {
      vistos = await avisos(p);
      hallado = vistos.findIndex((a, i) => i >= desde && a.titulo === titulo && (detalle === null || a.detalle === detalle));
      return hallado >= 0;
    }, `el aviso "${titulo}"`);
  } catch (error) {
    throw new Error(`${error.message}; vistos: ${JSON.stringify(vistos.slice(desde))}`);
  }
  return { posicion: hallado, aviso: vistos[hallado] };
}

// Bundles a test's own entry over page/src/ (esbuild pinned in deps/) and serves it in place of
// main.js for one page, so a test can open a view that the shipped start-up sequence owns.
export async function servirEntradaPropia(pagina, entrada) {
  const { build } = require('esbuild');
  const r = await build({ entryPoints: [entrada], bundle: true, format: 'esm', write: false, logLevel: 'silent' });
  const codigo = r.outputFiles[0].text;
  await pagina.route(/\/main\.js$/, (ruta) => ruta.fulfill({ status: 200, contentType: 'text/javascript', body: codigo }));
}
