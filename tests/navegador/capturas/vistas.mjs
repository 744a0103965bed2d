// Screenshots of every view and dialog of the page, light and dark, into one folder: run by hand
// before and after a change that must not move a pixel, then compared with comparar.mjs.
//
//   SERVIDOR_PAGINA=build/debug/bin/servidor-pagina NUBE_DEMO=build/debug/bin/nube-demo \
//     node tests/navegador/capturas/vistas.mjs CARPETA
//
// One simulated cloud, one page server and one page walk the till as a user would: sign-in (and its
// error), the branch list, the shift the administrator must open, the selling view empty, searched
// and with a cart, the account menu, the customer list, every dialog, a sale finished up to the
// copies question and the shift's close. The page's clock is fixed at a moment before any shift the
// cloud records, so the bar's clock and the shift's minutes read the same on every run; the page runs
// with reduced motion, so every shot shows the state at rest.
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { arrancarServidor, arrancarNube, carpetaTemporal } from '../ayuda.mjs';

const require = createRequire(new URL('../../../deps/', import.meta.url));
const { chromium } = require('playwright-core');

const CARPETA = process.argv[2];
if (!CARPETA || !process.env.SERVIDOR_PAGINA || !process.env.NUBE_DEMO) {
  console.error('uso: SERVIDOR_PAGINA=… NUBE_DEMO=… node tests/navegador/capturas/vistas.mjs CARPETA');
  process.exit(2);
}
mkdirSync(CARPETA, { recursive: true });

const HORA = new Date('2026-01-15T10:30:00-05:00');
const CAFE = '7702011000509'; // Café molido 500 g, IVA 5 %
const PANDEBONO = '7701234500028';
const VINO = '7804320000754'; // carries corkage

// Commands to the core still on their way: a screenshot waits for none, for a while, so a heartbeat
// or the catalogue's download never lands half-drawn.
function vigilarComandos(p) {
  let enVuelo = 0;
  let ultimo = Date.now();
  const esComando = (r) => r.url().endsWith('/comando');
  p.on('request', (r) => { if (esComando(r)) { enVuelo += 1; ultimo = Date.now(); } });
  const fin = (r) => { if (esComando(r)) { enVuelo -= 1; ultimo = Date.now(); } };
  p.on('requestfinished', fin);
  p.on('requestfailed', fin);
  return async () => {
    for (let i = 0; i < 300; i++) {
      if (enVuelo === 0 && Date.now() - ultimo >= 400) return;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error('the page kept talking to the core for 30 s');
  };
}

async function quieta(p, calma, { conAviso = false } = {}) {
  await calma();
  await p.evaluate(() => document.fonts.ready);
  await p.waitForFunction(() => [...document.images].every((i) => i.complete));
  if (!conAviso) await p.locator('#aviso').waitFor({ state: 'hidden', timeout: 10_000 });
}

// The browser of the browser tests, with one more switch: without partial raster every repaint
// draws whole tiles. With it, the corners of a rounded button repainted in part (a card after a scan)
// came out one level off now and then, from run to run of the same build.
async function abrirNavegador() {
  const perfil = carpetaTemporal('chromium');
  const contexto = await chromium.launchPersistentContext(perfil, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1280, height: 800 },
    locale: 'es-CO',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-partial-raster'],
  });
  return {
    contexto,
    async cerrar() {
      await contexto.close();
      rmSync(perfil, { recursive: true, force: true });
    },
  };
}

let hechas = 0;

// The same state in both themes, by the system's preference (the page follows it when nothing
// is stored). `conAviso`: the notice must be on screen in both shots.
async function capturar(p, calma, nombre, opciones = {}) {
  await quieta(p, calma, opciones);
  for (const [esquema, tema] of [['light', 'claro'], ['dark', 'oscuro']]) {
    await p.emulateMedia({ colorScheme: esquema });
    await p.waitForFunction((t) => document.documentElement.dataset.tema === t, tema);
    writeFileSync(join(CARPETA, `${nombre}-${tema}.png`), await p.screenshot({ animations: 'disabled' }));
    hechas += 1;
    if (opciones.conAviso && await p.locator('#aviso').isHidden()) {
      throw new Error(`${nombre}: the notice left before its screenshot (a loaded machine: run again)`);
    }
  }
  await p.emulateMedia({ colorScheme: 'light' });
  await p.waitForFunction(() => document.documentElement.dataset.tema === 'claro');
}

async function escanear(p, codigo) {
  const antes = await p.textContent('#t-total');
  await p.fill('#buscar', codigo);
  await p.press('#buscar', 'Enter');
  await p.waitForFunction((t) => document.getElementById('t-total').textContent !== t, antes);
}

async function dialogo(p, calma, boton, id, nombre) {
  await p.click(boton);
  await p.locator(`#${id}[open]`).waitFor();
  await capturar(p, calma, nombre);
  await p.locator(`#${id} .btn-cerrar`).click();
  await p.locator(`#${id}[open]`).waitFor({ state: 'detached' });
}

const nube = await arrancarNube();
let sp;
let nav;
try {
  sp = await arrancarServidor(['--api', nube.api, '--web', nube.web]);
  nav = await abrirNavegador();
  const p = await nav.contexto.newPage();
  const calma = vigilarComandos(p);
  // Reduced motion: nothing animates, so no layer keeps the raster of an animation's middle (menus and
  // dialogs open with a scale; their icons' edges then varied by a few pixels from run to run).
  await p.emulateMedia({ colorScheme: 'light', reducedMotion: 'reduce' });
  await p.clock.setFixedTime(HORA);
  await p.goto(sp.direccion, { waitUntil: 'load' });
  await p.locator('#vista-login').waitFor({ state: 'visible' });
  // A printer by name and the copies question, so a finished sale asks how many copies.
  await p.evaluate(() => window.tindali.invocar('guardar_config_impresion',
    { config: { impresora: 'Caja', al_finalizar: 'IMPRIMIR', preguntar_copias: true } }));

  await capturar(p, calma, '01-entrada');
  await p.fill('#login-usuario', 'admin');
  await p.fill('#login-clave', 'equivocada');
  await p.click('#login-entrar');
  await p.locator('#login-error:not(:empty)').waitFor();
  await capturar(p, calma, '02-entrada-error');

  await p.fill('#login-clave', 'admin123');
  await p.click('#login-entrar');
  await p.locator('#vista-sucursal').waitFor({ state: 'visible' });
  await capturar(p, calma, '03-sucursal');

  await p.locator('.sucursal-boton').first().click();
  await p.locator('#dlg-abrir[open]').waitFor();
  await p.waitForFunction(() => document.querySelectorAll('#grilla .tarjeta').length >= 10);
  await capturar(p, calma, '04-turno-obligatorio');

  await p.locator('#dlg-abrir [data-base="50000"]').click();
  await p.keyboard.press('Enter');
  await p.locator('#barra-turno', { hasText: 'Turno abierto' }).waitFor();
  await capturar(p, calma, '05-aviso', { conAviso: true });
  await capturar(p, calma, '06-venta');

  await p.fill('#buscar', 'pan');
  await p.waitForFunction(() => [...document.querySelectorAll('#grilla .tarjeta-nombre')].every((n) => /pan/i.test(n.textContent)));
  await capturar(p, calma, '07-busqueda');
  await p.fill('#buscar', 'zzzz');
  await p.locator('#sin-resultados').waitFor({ state: 'visible' });
  await capturar(p, calma, '08-sin-resultados');
  await p.fill('#buscar', '');
  await p.waitForFunction(() => document.querySelectorAll('#grilla .tarjeta').length >= 10);

  for (const codigo of [CAFE, PANDEBONO, PANDEBONO, VINO]) await escanear(p, codigo);
  await p.waitForFunction(() => document.querySelectorAll('#lineas .linea').length === 3);
  await capturar(p, calma, '09-venta-carrito');

  await p.click('#avatar');
  await p.locator('#menu-usuario').waitFor({ state: 'visible' });
  await capturar(p, calma, '10-menu-usuario');
  await p.click('#avatar');
  await p.locator('#menu-usuario').waitFor({ state: 'hidden' });

  await p.fill('#cliente-buscar', 'a');
  await p.locator('#cliente-lista .cliente-op').first().waitFor();
  await capturar(p, calma, '11-clientes');
  await p.press('#cliente-buscar', 'Escape');
  await p.locator('#cliente-lista').waitFor({ state: 'hidden' });
  await p.click('#buscar');

  await dialogo(p, calma, '#cliente-nuevo', 'dlg-cliente', '12-dlg-cliente');
  await dialogo(p, calma, '#abrir-config', 'dlg-config', '13-dlg-config');
  await dialogo(p, calma, '#abrir-adicional', 'dlg-adicional', '14-dlg-adicional');
  await dialogo(p, calma, '#abrir-defectos', 'dlg-defectos', '15-dlg-defectos');

  await p.press('#buscar', 'F9');
  await p.locator('#pago[open]').waitFor();
  await capturar(p, calma, '16-pago');
  await p.click('#confirmar');
  await p.locator('#dlg-copias[open]').waitFor();
  await capturar(p, calma, '17-dlg-copias');
  await p.click('#dlg-copias [data-copias="0"]');
  await p.locator('#dlg-copias[open]').waitFor({ state: 'detached' });
  await p.waitForFunction(() => document.querySelectorAll('#lineas .linea').length === 0);

  await p.click('#barra-sede');
  await p.locator('#dlg-cierre[open]').waitFor();
  await p.fill('#cierre-monto', '40000');
  await p.locator('#cierre-diferencia').waitFor({ state: 'visible' });
  await capturar(p, calma, '18-dlg-cierre');
  await p.locator('#dlg-cierre .btn-cerrar').click();

  // Signing out with the shift open: the sign-in view says the shift waits.
  await p.click('#avatar');
  await p.locator('#menu-usuario [data-accion="salir"]').click();
  await p.locator('#login-aviso').waitFor({ state: 'visible' });
  await capturar(p, calma, '19-salida');

  console.log(`${hechas} screenshots in ${resolve(CARPETA)}`);
} finally {
  await nav?.cerrar();
  await sp?.parar();
  await nube.parar();
}
