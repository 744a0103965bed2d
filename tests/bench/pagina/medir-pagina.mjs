// Hand-run measurements of the selling view in headless Chromium over servidor-pagina:
//   scan → line drawn, 200-line cart redraw, 60-card grid paint, clearing the search box, commands
//   through servidor-pagina from the page and from a plain HTTP client, scrolling through 1,000 products.
// Each figure is the median of its runs and is printed next to the bare work it wraps (the bridge
// round trip of the same search; a bare layout of the view), since these machines are noisy.
//
//   SERVIDOR_PAGINA=build/release/bin/servidor-pagina NUBE_DEMO=build/release/bin/nube-demo \
//     node tests/bench/pagina/medir-pagina.mjs [--productos 50000]
//
// Without --productos the till holds the 14 demonstration products; with it, nube-demo generates
// that catalogue and the till downloads it through the real sign-in and catalogue commands first.
import { request, Agent } from 'node:http';
import { createHash } from 'node:crypto';
import { arrancarServidor, arrancarNube, abrirNavegador, servirEntradaPropia, servidorPropio } from '../../navegador/ayuda.mjs';

const i = process.argv.indexOf('--productos');
// The whole argument is the count (Number() would take "5e4" or " 7" as some number).
if (i > 0 && !/^[0-9]+$/.test(process.argv[i + 1] ?? '')) {
  console.error('uso: medir-pagina.mjs [--productos N]');
  process.exit(2);
}
const productos = i > 0 ? Number(process.argv[i + 1]) : 0;
const ENTRADA = new URL('./entrada-medicion.mjs', import.meta.url).pathname;
const RONDAS = 30;

// A plain HTTP client on loopback: one kept connection, no compression asked for.
function clienteSimple(base, token) {
  const agente = new Agent({ keepAlive: true, maxSockets: 1 });
  return (nombre, args) => new Promise((ok, mal) => {
    const cuerpo = JSON.stringify({ nombre, args });
    const r = request(new URL('/comando', base), {
      method: 'POST', agent: agente,
      headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(cuerpo), 'X-Tindali-Token': token },
    }, (res) => {
      const partes = [];
      res.on('data', (d) => partes.push(d));
      res.on('end', () => ok(Buffer.concat(partes)));
    });
    r.on('error', mal);
    r.end(cuerpo);
  });
}

// A bare WebSocket for the browser's own floor: each text message the page sends ("vacia" or
// "pagina") is answered with `respuestas[texto]`, bytes given. Only what the page sends is read:
// masked frames with up to 64 KiB of payload.
function socketMinimo(respuestas) {
  return (req, socket) => {
    const clave = createHash('sha1').update(`${req.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
    socket.setNoDelay(true);
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${clave}\r\n\r\n`);
    let b = Buffer.alloc(0);
    socket.on('data', (d) => {
      b = Buffer.concat([b, d]);
      for (;;) {
        if (b.length < 2) return;
        const corto = b[1] & 127;
        const cab = corto === 126 ? 4 : 2;
        if (b.length < cab + 4) return;
        const largo = corto === 126 ? b.readUInt16BE(2) : corto;
        if (b.length < cab + 4 + largo) return;
        const cierre = (b[0] & 15) === 8;
        const mascara = b.subarray(cab, cab + 4);
        const texto = Buffer.from(b.subarray(cab + 4, cab + 4 + largo)).map((x, k) => x ^ mascara[k % 4]).toString();
        b = b.subarray(cab + 4 + largo);
        const r = respuestas[texto];
        if (cierre || !r) {
          socket.destroy();
          return;
        }
        const n = r.length;
        const cabeza = n < 126 ? Buffer.from([0x81, n])
          : n < 65536 ? Buffer.from([0x81, 126, n >> 8, n & 255])
            : Buffer.concat([Buffer.from([0x81, 127]), (() => { const x = Buffer.alloc(8); x.writeBigUInt64BE(BigInt(n)); return x; })()]);
        socket.write(Buffer.concat([cabeza, r]));
      }
    });
  };
}

const mediana = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => `${x.toFixed(2)} ms`;

let nube = null;
let sp;
let nav;
try {
  if (productos > 0) {
    nube = await arrancarNube(['--productos', String(productos), '--clientes', '10']);
    sp = await arrancarServidor(['--api', nube.api, '--web', nube.web], undefined, { canal: true });
  } else {
    sp = await arrancarServidor([], undefined, { canal: true });
  }
  nav = await abrirNavegador();
  const q = await nav.contexto.newPage();
  await q.goto(sp.direccion, { waitUntil: 'load' });
  const t0 = Date.now();
  if (productos > 0) {
    await q.evaluate(async () => {
      await window.tindali.invocar('iniciar_sesion', { identificador: 'cajero', clave: 'cajero123', local: false });
      await window.tindali.invocar('sincronizar_catalogo', {});
    });
    console.log(`catálogo de ${productos} productos descargado en ${((Date.now() - t0) / 1000).toFixed(1)} s`);
  } else {
    await q.evaluate(() => window.tindali.invocar('cargar_productos_demo'));
  }
  await q.close();
  // Una página nueva: la misma dirección con otro main.js (un goto a la misma URL no recargaría).
  const p = await nav.contexto.newPage();
  await servirEntradaPropia(p, ENTRADA);
  await p.goto(sp.direccion, { waitUntil: 'load' });
  await p.waitForSelector('html[data-venta-lista="si"]');

  // Códigos de barras de la primera página, para escanear uno distinto en cada ronda.
  const codigos = await p.evaluate(() => window.medicion.catalogo.visibles
    .filter((x) => x.codigo_barras && Number(x.precio) > 0 && Number(x.existencia) > 0).map((x) => x.codigo_barras));

  const r = await p.evaluate(async ({ codigos, RONDAS }) => {
    const m = window.medicion;
    const marco = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    // "Pintado" = DOM escrito y su estilo y disposición calculados (lo que cuesta a la página);
    // esperar el siguiente marco solo sumaría la espera del refresco de pantalla.
    const dispuesto = () => document.getElementById('vista-pos').getBoundingClientRect().height;
    const caja = document.getElementById('buscar');
    const lineas = document.getElementById('lineas');
    const out = { vacioPagina: [], todosPagina: [], borrarCaja: [], borrarCajaDesnudo: [], escaneo: [], puente: [], puenteVacio: [], carrito200: [], carrito200Desnudo: [], agregar200: [], grilla60Desnudo: [], grilla60: [], busquedaVacia: [], marcoVacio: [] };

    // La operación desnuda de los redibujos: forzar la disposición de la vista sin cambiar nada.
    for (let k = 0; k < RONDAS; k += 1) {
      await marco();
      const t = performance.now();
      document.getElementById('lineas').style.minHeight = `${k % 2}px`;
      dispuesto();
      out.marcoVacio.push(performance.now() - t);
    }
    // Órdenes por el puente desde la página: una vacía y la primera página de la grilla.
    for (let k = 0; k < RONDAS; k += 1) {
      let t = performance.now();
      await m.invocar('modo_desarrollo', {});
      out.vacioPagina.push(performance.now() - t);
      t = performance.now();
      await m.invocar('buscar_productos', { q: '', categoria: null, desde: 0 });
      out.todosPagina.push(performance.now() - t);
    }
    // Borrar la caja de búsqueda: de una búsqueda por nombre a la primera página sin filtro, como la
    // espera el cajero (el evento de la caja hasta las tarjetas dispuestas). Lo desnudo: pintar esas
    // mismas filas sobre la grilla filtrada, sin orden alguna.
    const grilla = document.getElementById('grilla');
    const sinFiltro = m.filtroDe(null, '');
    await m.buscar('', false);
    const filasSinFiltro = m.filasGrilla(m.catalogo.visibles);
    const palabra = (m.catalogo.visibles.find((x) => String(x.nombre).length >= 4)?.nombre ?? 'a').slice(0, 4);
    for (let k = 0; k < RONDAS; k += 1) {
      caja.value = palabra;
      await m.buscar(palabra, false);
      await marco();
      let t = performance.now();
      m.pintarTarjetas(filasSinFiltro);
      dispuesto();
      out.borrarCajaDesnudo.push(performance.now() - t);
      await m.buscar(palabra, false);
      await marco();
      const listo = new Promise((ok) => {
        const mo = new MutationObserver(() => {
          if (m.catalogo.ultimoFiltro !== sinFiltro) return;
          mo.disconnect();
          ok();
        });
        mo.observe(grilla.parentElement, { childList: true, subtree: true, characterData: true, attributes: true });
      });
      t = performance.now();
      caja.value = '';
      caja.dispatchEvent(new Event('input', { bubbles: true }));
      await listo;
      dispuesto();
      out.borrarCaja.push(performance.now() - t);
    }
    out.tarjetasTrasBorrar = grilla.querySelectorAll('.tarjeta').length;
    // Escaneo: Enter con un código en la caja hasta que la línea está pintada.
    for (let k = 0; k < RONDAS; k += 1) {
      const codigo = codigos[k % codigos.length];
      const t1 = performance.now();
      await m.invocar('buscar_productos', { q: codigo, categoria: null, desde: 0 });
      out.puente.push(performance.now() - t1);
      const t3 = performance.now();
      await m.invocar('modo_desarrollo', {});
      out.puenteVacio.push(performance.now() - t3);
      const cambio = new Promise((ok) => {
        const mo = new MutationObserver(() => { mo.disconnect(); ok(); });
        mo.observe(lineas, { childList: true, subtree: true, characterData: true });
      });
      caja.value = codigo;
      const t = performance.now();
      caja.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      await cambio;
      dispuesto();
      out.escaneo.push(performance.now() - t);
    }
    // Carritos de 200 líneas en dos hojas: pasar de una hoja a la otra, junto a lo que costaría
    // poner esas 200 filas de nuevo (copias) y disponerlas. Escaneo en un carrito de 200 líneas: una
    // línea cambia, las demás se reusan.
    const producto = (k) => ({
      id: 900000 + k, id_producto: 900000 + k, nombre: `Producto de medición ${k}`, precio: 1000 + k,
      tarifa_iva: 19, existencia: 10, listas: [], impuestos: [{ nombre: 'IVA', codigo: '01', tarifa: 19 }],
    });
    m.hojaActual().lineas.clear();
    for (let k = 0; k < 200; k += 1) m.agregar(producto(k), 1);
    m.nuevaVenta();
    for (let k = 0; k < 200; k += 1) m.agregar(producto(k), 1);
    const hojas = [m.venta.activa - 1, m.venta.activa];
    for (let k = 0; k < RONDAS; k += 1) {
      const t = performance.now();
      m.elegirHoja(hojas[k % 2]);
      dispuesto();
      out.carrito200.push(performance.now() - t);
    }
    // Lo desnudo, aparte: volver a poner las filas originales deshace lo que cada hoja guarda dispuesto.
    for (let k = 0; k < RONDAS; k += 1) {
      m.elegirHoja(hojas[k % 2]);
      dispuesto();
      const actual = document.getElementById('lineas');
      const copias = [...actual.children].map((n) => n.cloneNode(true));
      const originales = [...actual.children];
      const t2 = performance.now();
      actual.replaceChildren(...copias);
      dispuesto();
      out.carrito200Desnudo.push(performance.now() - t2);
      actual.replaceChildren(...originales);
    }
    out.lineasPintadas = document.querySelectorAll('#lineas .linea').length;
    for (let k = 0; k < RONDAS; k += 1) {
      const t = performance.now();
      m.agregar(producto(k % 200), 1);
      dispuesto();
      out.agregar200.push(performance.now() - t);
    }
    // Grilla de 60 tarjetas nuevas: productos que la página nunca mostró (ninguna tarjeta que reusar).
    const filas = (ronda) => Array.from({ length: 60 }, (_, k) => ({
      id: 800000 + ronda * 60 + k, id_producto: 800000 + ronda * 60 + k, nombre: `Tarjeta ${k}`, precio: 2500,
      tarifa_iva: 0, existencia: 5 + k, categoria: 'Medición', imagen: null, listas: [], impuestos: [], descorche: 0,
    }));
    for (let k = 0; k < RONDAS; k += 1) {
      m.vaciarGrilla();
      await marco();
      const t = performance.now();
      m.pintarTarjetas(m.filasGrilla(filas(k)));
      dispuesto();
      out.grilla60.push(performance.now() - t);
      const g = document.getElementById('grilla');
      const originales = [...g.children];
      const copias = originales.map((n) => n.cloneNode(true));
      g.replaceChildren();
      dispuesto();
      const t2 = performance.now();
      g.replaceChildren(...copias);
      dispuesto();
      out.grilla60Desnudo.push(performance.now() - t2);
      g.replaceChildren(...originales);
    }
    // Búsqueda vacía desde una grilla vacía: puente + conteo + tarjetas de la primera página.
    for (let k = 0; k < RONDAS; k += 1) {
      m.vaciarGrilla();
      await marco();
      const t = performance.now();
      await m.buscar('', false);
      dispuesto();
      out.busquedaVacia.push(performance.now() - t);
    }
    out.tarjetasPrimeraPagina = document.querySelectorAll('#grilla .tarjeta').length;
    return out;
  }, { codigos, RONDAS });

  // The same commands from a plain client on loopback.
  const simple = clienteSimple(sp.base, sp.token);
  const vacioSimple = [];
  const todosSimple = [];
  const respuestas = {};
  for (let k = 0; k < RONDAS; k += 1) {
    let t = performance.now();
    respuestas.vacia = await simple('modo_desarrollo', {});
    vacioSimple.push(performance.now() - t);
    t = performance.now();
    respuestas.pagina = await simple('buscar_productos', { q: '', categoria: null, desde: 0 });
    todosSimple.push(performance.now() - t);
  }
  // The channel answers with the request's id before the rest of the same body.
  for (const [k, r] of Object.entries(respuestas)) respuestas[k] = Buffer.concat([Buffer.from('{"id":1,'), r.subarray(1)]);

  // The browser's own floor: a blank page of a bare Node server on loopback fetching from it, in the
  // same browser (the till's page may not fetch elsewhere), whatever servidor-pagina does.
  // And the same answers, byte for byte, over a bare WebSocket of that server, read as the page reads
  // the channel's (parsed).
  const minimo = await servidorPropio((req, res) => {
    req.resume();
    req.on('end', () => {
      const pagina = req.method === 'GET';
      res.writeHead(200, { 'Content-Type': pagina ? 'text/html' : 'application/json' });
      res.end(pagina ? '<!doctype html><title>x</title>' : '{}');
    });
  }, undefined, socketMinimo(respuestas));
  let fetchMinimo;
  let socketVacia;
  let socketPagina;
  try {
    const vacia = await nav.contexto.newPage();
    await vacia.goto(minimo.base);
    ({ fetchMinimo, socketVacia, socketPagina } = await vacia.evaluate(async (RONDAS) => {
      const out = { fetchMinimo: [], socketVacia: [], socketPagina: [] };
      for (let k = 0; k < RONDAS; k += 1) {
        const t = performance.now();
        await fetch('/comando', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' }).then((x) => x.text());
        out.fetchMinimo.push(performance.now() - t);
      }
      const ws = new WebSocket(location.href.replace('http', 'ws'));
      await new Promise((ok, mal) => { ws.onopen = ok; ws.onerror = mal; });
      const pedir = (que) => new Promise((ok) => {
        ws.onmessage = (e) => ok(JSON.parse(e.data));
        ws.send(que);
      });
      for (let k = 0; k < RONDAS; k += 1) {
        let t = performance.now();
        await pedir('vacia');
        out.socketVacia.push(performance.now() - t);
        t = performance.now();
        if (!Array.isArray((await pedir('pagina')).resultado)) throw new Error('la página no llegó');
        out.socketPagina.push(performance.now() - t);
      }
      ws.close();
      return out;
    }, RONDAS));
    await vacia.close();
  } finally {
    await minimo.parar();
  }

  const base = mediana(r.marcoVacio);
  console.log(`productos en la caja: ${productos || 14}; rondas: ${RONDAS}; disposición desnuda: ${ms(base)}`);
  const fila = (nombre, xs, desnudo, que) => console.log(
    `${nombre.padEnd(38)} ${ms(mediana(xs)).padStart(10)}   ${que} ${ms(desnudo).padStart(9)}   razón ${(mediana(xs) / desnudo).toFixed(2)}`);
  fila('escaneo → línea pintada', r.escaneo, mediana(r.puente), 'buscar_productos solo');
  fila('buscar_productos por el puente', r.puente, mediana(r.puenteVacio), 'modo_desarrollo');
  fila(`cambio de hoja: ${r.lineasPintadas} líneas pintadas`, r.carrito200, mediana(r.carrito200Desnudo), 'mismos nodos copiados');
  fila('un producto más en 200 líneas', r.agregar200, mediana(r.carrito200Desnudo), 'mismos nodos copiados');
  fila('grilla de 60 tarjetas nuevas', r.grilla60, mediana(r.grilla60Desnudo), 'mismos nodos copiados');
  fila(`búsqueda vacía (${r.tarjetasPrimeraPagina} tarjetas)`, r.busquedaVacia, base, 'disposición desnuda');
  fila('orden vacía desde la página', r.vacioPagina, mediana(vacioSimple), 'cliente HTTP simple');
  fila('orden vacía desde la página', r.vacioPagina, mediana(fetchMinimo), 'fetch a un servidor mínimo');
  fila('orden vacía desde la página', r.vacioPagina, mediana(socketVacia), 'la misma respuesta por un WebSocket mínimo');
  fila('buscar_productos vacío desde la página', r.todosPagina, mediana(todosSimple), 'cliente HTTP simple');
  fila('buscar_productos vacío desde la página', r.todosPagina, mediana(socketPagina), 'la misma respuesta por un WebSocket mínimo');
  fila(`borrar la caja (${r.tarjetasTrasBorrar} tarjetas)`, r.borrarCaja, mediana(r.borrarCajaDesnudo), 'mismas filas pintadas');

  if (productos >= 1000) {
    // Desplazarse hasta tener 1.000 productos: cada página llega 600 px antes del final.
    const d = await p.evaluate(async () => {
      const m = window.medicion;
      const g = document.getElementById('grilla');
      await m.buscar('', false);
      g.scrollTop = 0;
      const largos = [];
      const po = new PerformanceObserver((l) => { for (const e of l.getEntries()) largos.push(e.duration); });
      po.observe({ type: 'longtask', buffered: false });
      const marcos = [];
      let previo = performance.now();
      let seguir = true;
      const medirMarcos = (t) => { marcos.push(t - previo); previo = t; if (seguir) requestAnimationFrame(medirMarcos); };
      requestAnimationFrame(medirMarcos);
      const t = performance.now();
      while (m.catalogo.visibles.length < 1000) {
        g.scrollTop += 400;
        await new Promise((ok) => requestAnimationFrame(ok));
      }
      const total = performance.now() - t;
      seguir = false;
      po.disconnect();
      // A frame already asked for still lands in `marcos`: the figures are taken now.
      marcos.sort((a, b) => a - b);
      const cifras = {
        total, cargados: m.catalogo.visibles.length, tarjetas: g.querySelectorAll('.tarjeta').length,
        p50: marcos[Math.floor(marcos.length / 2)], p95: marcos[Math.floor(marcos.length * 0.95)],
        peor: marcos[marcos.length - 1], tareasLargas: largos.length,
      };
      // What the browser takes for the scroll itself: the same 150 frames again over the cards now
      // made, then over the same boxes with nothing drawn inside.
      const pasada = async () => {
        g.scrollTop = 0;
        await new Promise((ok) => setTimeout(ok, 300));
        const xs = [];
        let antes = performance.now();
        for (let k = 0; k < 150; k += 1) {
          g.scrollTop += 400;
          const t = await new Promise((ok) => requestAnimationFrame(ok));
          xs.push(t - antes);
          antes = t;
        }
        xs.shift();
        xs.sort((a, b) => a - b);
        return { p50: xs[Math.floor(xs.length / 2)], p95: xs[Math.floor(xs.length * 0.95)] };
      };
      const otraVez = await pasada();
      const vacias = document.createElement('style');
      vacias.textContent = '.tarjeta > * { visibility: hidden; }';
      document.head.append(vacias);
      const cajas = await pasada();
      vacias.remove();
      // And over the same height with nothing in it painted: the engine's own scrolling.
      const nada = document.createElement('style');
      nada.textContent = '.grilla-bloque { visibility: hidden; }';
      document.head.append(nada);
      const sinNada = await pasada();
      nada.remove();
      return { ...cifras, otraVez, cajas, sinNada };
    });
    console.log(`desplazarse hasta ${d.cargados} productos (${d.tarjetas} tarjetas): ${ms(d.total)}; ` +
      `marcos p50 ${ms(d.p50)}, p95 ${ms(d.p95)}, peor ${ms(d.peor)}; tareas largas (>50 ms): ${d.tareasLargas}`);
    for (const [nombre, x] of [['otra vez por las mismas tarjetas', d.otraVez], ['por las mismas cajas, vacías', d.cajas],
      ['por la misma altura, nada pintado', d.sinNada]]) {
      console.log(`  ${nombre}: marcos p50 ${ms(x.p50)}, p95 ${ms(x.p95)}`);
    }
  }
} finally {
  await nav?.cerrar();
  await sp?.parar();
  await nube?.parar();
}
