// Runs in the real window (sonda-ventana --guion): Enter on a scanned code until its line is drawn,
// through the window's own bridge, beside the bare round trips of that search and of an empty command.
const RONDAS = 30;
const mediana = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
await new Promise((ok) => setTimeout(ok, 800)); // the start-up sequence settles on the sign-in view
// PRODUCTOS (the first line, written by medir-ventana.py): 0 → the demonstration products; else the
// generated catalogue of nube-demo, downloaded as a signed-in till would.
let descarga = 0;
if (PRODUCTOS > 0) {
  const t0 = performance.now();
  await window.tindali.invocar('iniciar_sesion', { identificador: 'cajero', clave: 'cajero123', local: false });
  await window.tindali.invocar('sincronizar_catalogo', {});
  descarga = performance.now() - t0;
} else {
  await window.tindali.invocar('cargar_productos_demo');
}
const total = await window.tindali.invocar('contar_productos', { q: '' });
// The search and the cart need no sign-in: show the selling view as entering it would.
for (const id of ['vista-login', 'vista-sucursal']) document.getElementById(id).hidden = true;
document.getElementById('vista-pos').hidden = false;
const productos = await window.tindali.invocar('buscar_productos', { q: '' });
const codigos = productos.filter((p) => p.codigo_barras && p.precio > 0 && p.existencia > 0).map((p) => p.codigo_barras);
const caja = document.getElementById('buscar');
const lineas = document.getElementById('lineas');
const vacio = [];
const busqueda = [];
const escaneo = [];
for (let k = 0; k < RONDAS; k += 1) {
  const codigo = codigos[k % codigos.length];
  let t = performance.now();
  await window.tindali.invocar('modo_desarrollo');
  vacio.push(performance.now() - t);
  t = performance.now();
  await window.tindali.invocar('buscar_productos', { q: codigo, categoria: null, desde: 0 });
  busqueda.push(performance.now() - t);
  const cambio = new Promise((ok) => {
    const mo = new MutationObserver(() => { mo.disconnect(); ok(); });
    mo.observe(lineas, { childList: true, subtree: true, characterData: true });
  });
  caja.value = codigo;
  t = performance.now();
  caja.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  await cambio;
  document.getElementById('vista-pos').getBoundingClientRect(); // style and layout of the new line
  escaneo.push(performance.now() - t);
  await new Promise((ok) => setTimeout(ok, 20));
}
// The bare rendering work of a scan: a copy of a line put in the cart and the view laid out.
const desnuda = [];
for (let k = 0; k < RONDAS; k += 1) {
  await new Promise((ok) => setTimeout(ok, 20));
  const copia = lineas.querySelector('.linea').cloneNode(true);
  const t = performance.now();
  lineas.append(copia);
  document.getElementById('vista-pos').getBoundingClientRect();
  desnuda.push(performance.now() - t);
  copia.remove();
}
// Scrolling the grid to 1,000 products, 400 px a frame: each new page of cards is asked for 600 px
// before the end. Frames are timed by requestAnimationFrame.
let desplazamiento = null;
if (PRODUCTOS >= 1000) {
  const g = document.getElementById('grilla');
  const tarjetas = () => g.querySelectorAll('.tarjeta').length;
  caja.value = '';
  caja.dispatchEvent(new Event('input', { bubbles: true }));
  for (let k = 0; k < 600 && tarjetas() === 0; k += 1) await new Promise((ok) => setTimeout(ok, 50));
  g.scrollTop = 0;
  await new Promise((ok) => setTimeout(ok, 300));
  const marcos = [];
  let previo = performance.now();
  let seguir = true;
  const medir = (t) => { marcos.push(t - previo); previo = t; if (seguir) requestAnimationFrame(medir); };
  requestAnimationFrame(medir);
  const t0 = performance.now();
  for (let k = 0; k < 3000 && Number(g.querySelectorAll('.tarjeta').length) < 1000; k += 1) {
    g.scrollTop += 400;
    await new Promise((ok) => requestAnimationFrame(ok));
  }
  seguir = false;
  marcos.shift();
  marcos.sort((a, b) => a - b);
  desplazamiento = {
    total: performance.now() - t0, tarjetas: tarjetas(), marcos: marcos.length,
    p50: marcos[Math.floor(marcos.length / 2)], p95: marcos[Math.floor(marcos.length * 0.95)], peor: marcos[marcos.length - 1],
  };
  // What the window takes for the scroll itself: the same 150 frames again over the cards now made,
  // then over the same boxes with nothing drawn inside.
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
  desplazamiento.otraVez = await pasada();
  const vacias = document.createElement('style');
  vacias.textContent = '.tarjeta > * { visibility: hidden; }';
  document.head.append(vacias);
  desplazamiento.cajas = await pasada();
  vacias.remove();
}
return JSON.stringify({
  desplazamiento,
  rondas: RONDAS, lineas: lineas.querySelectorAll('.linea').length, productos: total, descarga,
  vacio: mediana(vacio), desnuda: desnuda.reduce((a, b) => a + b, 0) / RONDAS, busqueda: mediana(busqueda), escaneo: mediana(escaneo),
});
