// Compares two folders of screenshots (vistas.mjs) pixel by pixel: every PNG is decoded by Chromium
// (Debian's, through playwright-core) with no colour conversion, and two shots are the same when
// their sizes and every RGBA byte match. A differing pair gets a picture of where it differs.
//
//   node tests/navegador/capturas/comparar.mjs ANTES DESPUES [CARPETA_DIFERENCIAS]
//
// Exits 1 when a shot differs or is missing from either folder.
import { readdirSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { abrirNavegador } from '../ayuda.mjs';

const [A, B, DIF] = process.argv.slice(2);
if (!A || !B) {
  console.error('uso: node tests/navegador/capturas/comparar.mjs ANTES DESPUES [CARPETA_DIFERENCIAS]');
  process.exit(2);
}

const pngs = (d) => readdirSync(d).filter((n) => n.endsWith('.png')).sort();
const nombres = [...new Set([...pngs(A), ...pngs(B)])].sort();

// Runs in the page: decodes both, counts differing pixels and their bounding box; with `dibujar`,
// paints the first image dimmed with the differing pixels in magenta and returns it as a PNG.
async function compararEnPagina([a, b, dibujar]) {
  const decodificar = async (b64) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bmp = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const lienzo = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = lienzo.getContext('2d', { colorSpace: 'srgb' });
    ctx.drawImage(bmp, 0, 0);
    return ctx.getImageData(0, 0, bmp.width, bmp.height);
  };
  const [ia, ib] = await Promise.all([decodificar(a), decodificar(b)]);
  if (ia.width !== ib.width || ia.height !== ib.height) {
    return { tamano: [`${ia.width}x${ia.height}`, `${ib.width}x${ib.height}`] };
  }
  const da = ia.data;
  const db = ib.data;
  let distintos = 0;
  let mayor = 0; // the largest difference of one channel
  let caja = null;
  const salida = dibujar ? new ImageData(ia.width, ia.height) : null;
  for (let i = 0; i < da.length; i += 4) {
    const igual = da[i] === db[i] && da[i + 1] === db[i + 1] && da[i + 2] === db[i + 2] && da[i + 3] === db[i + 3];
    if (!igual) {
      distintos += 1;
      for (let c = 0; c < 4; c++) mayor = Math.max(mayor, Math.abs(da[i + c] - db[i + c]));
      const x = (i / 4) % ia.width;
      const y = Math.floor(i / 4 / ia.width);
      caja = caja ? [Math.min(caja[0], x), Math.min(caja[1], y), Math.max(caja[2], x), Math.max(caja[3], y)] : [x, y, x, y];
    }
    if (salida) {
      const o = salida.data;
      if (igual) {
        o[i] = da[i] / 3; o[i + 1] = da[i + 1] / 3; o[i + 2] = da[i + 2] / 3;
      } else {
        o[i] = 255; o[i + 1] = 0; o[i + 2] = 255;
      }
      o[i + 3] = 255;
    }
  }
  let imagen = null;
  if (salida && distintos > 0) {
    const lienzo = new OffscreenCanvas(ia.width, ia.height);
    lienzo.getContext('2d').putImageData(salida, 0, 0);
    const bytes = new Uint8Array(await (await lienzo.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    imagen = btoa(bin);
  }
  return { distintos, mayor, caja, imagen };
}

const nav = await abrirNavegador();
let iguales = 0;
let fallas = 0;
try {
  const p = await nav.contexto.newPage();
  if (DIF) mkdirSync(DIF, { recursive: true });
  for (const n of nombres) {
    const falta = [A, B].filter((d) => !pngs(d).includes(n));
    if (falta.length > 0) {
      console.log(`${n}: missing from ${falta.join(', ')}`);
      fallas += 1;
      continue;
    }
    const a = readFileSync(join(A, n));
    const b = readFileSync(join(B, n));
    const r = await p.evaluate(compararEnPagina, [a.toString('base64'), b.toString('base64'), Boolean(DIF)]);
    if (r.tamano) {
      console.log(`${n}: sizes differ (${r.tamano.join(' / ')})`);
      fallas += 1;
    } else if (r.distintos > 0) {
      console.log(`${n}: ${r.distintos} pixels differ (by up to ${r.mayor} of 255 in a channel), within x ${r.caja[0]}–${r.caja[2]}, y ${r.caja[1]}–${r.caja[3]}`);
      if (r.imagen) writeFileSync(join(DIF, n), Buffer.from(r.imagen, 'base64'));
      fallas += 1;
    } else {
      iguales += 1;
    }
  }
} finally {
  await nav.cerrar();
}
console.log(`${nombres.length} screenshots, ${iguales} identical, ${fallas} differing or missing`);
process.exit(fallas > 0 ? 1 : 0);
