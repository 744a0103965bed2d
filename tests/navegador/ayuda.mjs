// Shared pieces of the browser tests: servidor-pagina started and stopped by PID, a loopback HTTP
// server of the test's own, and Debian's Chromium driven by playwright-core with a fresh profile.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';

const require = createRequire(new URL('../../deps/', import.meta.url));
const { chromium } = require('playwright-core');

export const SERVIDOR = process.env.SERVIDOR_PAGINA;
export const CAPTURAS = process.env.CAPTURAS;

export function carpetaTemporal(nombre) {
  return mkdtempSync(join(tmpdir(), `tindali-${nombre}-`));
}

// Starts servidor-pagina on a temporary data folder; resolves with its printed address and a stop().
export async function arrancarServidor(extra = []) {
  const carpeta = carpetaTemporal('sp');
  const hijo = spawn(SERVIDOR, ['--datos', join(carpeta, 'datos'), ...extra], {
    env: { ...process.env, XDG_CONFIG_HOME: join(carpeta, 'config'), XDG_DATA_HOME: join(carpeta, 'datos-xdg') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let salida = '';
  const direccion = await new Promise((resolve, reject) => {
    hijo.stdout.on('data', (d) => {
      salida += d;
      const fin = salida.indexOf('\n');
      if (fin >= 0) resolve(salida.slice(0, fin));
    });
    hijo.on('exit', (c) => reject(new Error(`servidor-pagina terminó (${c}) sin dirección`)));
  });
  const url = new URL(direccion);
  return {
    direccion,
    base: `${url.origin}/`,
    token: new URLSearchParams(url.hash.slice(1)).get('t'),
    async parar() {
      if (hijo.exitCode === null) {
        process.kill(hijo.pid, 'SIGTERM');
        await once(hijo, 'exit');
      }
      rmSync(carpeta, { recursive: true, force: true });
    },
  };
}

// A loopback server of the test itself; `atender(req, res)` answers, `peticiones` records the paths.
export async function servidorPropio(atender) {
  const peticiones = [];
  const srv = createServer((req, res) => {
    peticiones.push(req.url);
    atender(req, res);
  });
  srv.listen(0, '127.0.0.1');
  await once(srv, 'listening');
  return {
    base: `http://127.0.0.1:${srv.address().port}/`,
    peticiones,
    parar: () => new Promise((r) => { srv.closeAllConnections(); srv.close(r); }),
  };
}

export async function abrirNavegador() {
  const perfil = carpetaTemporal('chromium');
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    locale: 'es-CO', // as a till in Colombia: date fields day first
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    contexto,
    async cerrar() {
      await contexto.close();
      rmSync(perfil, { recursive: true, force: true });
    },
  };
}

export const NUBE_DEMO = process.env.NUBE_DEMO;

// Starts the simulated cloud on a free loopback port (`extra`: more of its arguments, such as
// --actualizacion DIR); resolves with its api and web bases, a way to use its control paths
// (/_demo/...) and a stop() by PID.
export async function arrancarNube(extra = []) {
  const hijo = spawn(NUBE_DEMO, ['--puerto', '0', ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  let salida = '';
  const bases = await new Promise((resolve, reject) => {
    hijo.stdout.on('data', (d) => {
      salida += d;
      const api = /^api=(.*)$/m.exec(salida);
      const web = /^web=(.*)$/m.exec(salida);
      if (api && web) resolve({ api: api[1].trim(), web: web[1].trim() });
    });
    hijo.on('exit', (c) => reject(new Error(`nube-demo terminó (${c}) sin direcciones`)));
  });
  const control = async (que, cuerpo) => {
    const r = await fetch(new URL(`_demo/${que}`, bases.web), cuerpo === undefined ? {} : {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(cuerpo),
    });
    if (!r.ok) throw new Error(`control ${que}: ${r.status}`);
    return r.json();
  };
  return {
    ...bases,
    control,
    async parar() {
      if (hijo.exitCode === null) {
        process.kill(hijo.pid, 'SIGTERM');
        await once(hijo, 'exit');
      }
    },
  };
}

// Bundles a test's own entry over page/src/ (esbuild pinned in deps/) and serves it in place of
// main.js for one page, so a test can open a view that the shipped start-up sequence owns.
export async function servirEntradaPropia(pagina, entrada) {
  const { build } = require('esbuild');
  const r = await build({ entryPoints: [entrada], bundle: true, format: 'esm', write: false, logLevel: 'silent' });
  const codigo = r.outputFiles[0].text;
  await pagina.route(/\/main\.js$/, (ruta) => ruta.fulfill({ status: 200, contentType: 'text/javascript', body: codigo }));
}
