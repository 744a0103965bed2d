// tema.js cargado tal cual en un contexto de vm con un documento y una ventana mínimos
// (los objetos que crea son de otro reino: se copian antes de comparar).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const fuente = readFileSync(new URL('../tema.js', import.meta.url), 'utf8');

function elemento(atributos, caja) {
  const attrs = new Map(Object.entries(atributos));
  return {
    title: '',
    setAttribute: (k, v) => attrs.set(k, String(v)),
    getAttribute: (k) => (attrs.has(k) ? attrs.get(k) : null),
    getBoundingClientRect: () => caja,
    closest(selector) {
      const coincide = selector.startsWith('#') ? attrs.get('id') === selector.slice(1) : attrs.has(selector.slice(1, -1));
      return coincide ? this : null;
    },
  };
}

function cargar({ guardado, sistemaOscuro = false, menosMovimiento = false, conTransicion = true,
                 cajaAlternar = { left: 80, top: 10, width: 40, height: 40 } } = {}) {
  const almacen = new Map(guardado === undefined ? [] : [['tema', guardado]]);
  const oscuro = { matches: sistemaOscuro, oyentes: [], addEventListener(_t, f) { this.oyentes.push(f); } };
  const medios = {
    '(prefers-color-scheme: dark)': oscuro,
    '(prefers-reduced-motion: reduce)': { matches: menosMovimiento, addEventListener() {} },
  };
  const raiz = elemento({}, null);
  raiz.style = {};
  const animaciones = [];
  raiz.animate = (claves, opciones) => animaciones.push({ claves, opciones });
  const opciones = Object.fromEntries(['claro', 'oscuro', 'sistema'].map((v, i) =>
    [v, elemento({ 'data-tema-opcion': v }, { left: 700 + 60 * i, top: 120, width: 60, height: 40 })]));
  const alternar = elemento({ id: 'tema-alternar' }, cajaAlternar);
  const oyentes = {};
  const transiciones = [];
  const document = {
    documentElement: raiz,
    querySelectorAll: (s) => (s === '[data-tema-opcion]' ? Object.values(opciones) : []),
    getElementById: (id) => (id === 'tema-alternar' ? alternar : null),
    addEventListener: (tipo, f) => { oyentes[tipo] = f; },
  };
  if (conTransicion) {
    document.startViewTransition = (actualizar) => {
      actualizar();
      transiciones.push(raiz.getAttribute('data-tema'));
      return { ready: Promise.resolve() };
    };
  }
  const window = {
    matchMedia: (q) => medios[q],
    localStorage: { getItem: (k) => (almacen.has(k) ? almacen.get(k) : null), setItem: (k, v) => almacen.set(k, v) },
    innerWidth: 1000,
    innerHeight: 800,
  };
  vm.runInNewContext(fuente, { window, document });
  oyentes.DOMContentLoaded();
  return {
    raiz, opciones, alternar, almacen, animaciones, transiciones,
    tema: () => raiz.getAttribute('data-tema'),
    marcada: () => Object.keys(opciones).filter((v) => opciones[v].getAttribute('aria-checked') === 'true'),
    clic: (objetivo) => oyentes.click({ target: objetivo }),
    cambiarSistema(esOscuro) { oscuro.matches = esOscuro; oscuro.oyentes.forEach((f) => f()); },
  };
}

test('aplica la preferencia guardada al cargar', () => {
  const casos = [
    // guardado, sistema oscuro → tema, color-scheme, opción marcada, título del botón
    [undefined, true, 'oscuro', 'dark', 'sistema', 'Cambiar a tema claro'],
    [undefined, false, 'claro', 'light', 'sistema', 'Cambiar a tema oscuro'],
    ['claro', true, 'claro', 'light', 'claro', 'Cambiar a tema oscuro'],
    ['oscuro', false, 'oscuro', 'dark', 'oscuro', 'Cambiar a tema claro'],
    ['morado', true, 'oscuro', 'dark', 'sistema', 'Cambiar a tema claro'],
  ];
  for (const [guardado, sistemaOscuro, tema, esquema, marcada, titulo] of casos) {
    const p = cargar({ guardado, sistemaOscuro });
    const caso = `${guardado} / sistema ${sistemaOscuro ? 'oscuro' : 'claro'}`;
    assert.equal(p.tema(), tema, caso);
    assert.equal(p.raiz.style.colorScheme, esquema, caso);
    assert.deepEqual(p.marcada(), [marcada], caso);
    assert.equal(p.alternar.title, titulo, caso);
    assert.equal(p.alternar.getAttribute('aria-label'), titulo, caso);
  }
});

test('sigue al sistema solo con la preferencia "sistema"', () => {
  for (const [guardado, esperado] of [[undefined, 'oscuro'], ['sistema', 'oscuro'], ['claro', 'claro']]) {
    const p = cargar({ guardado, sistemaOscuro: false });
    p.cambiarSistema(true);
    assert.equal(p.tema(), esperado, String(guardado));
  }
});

test('elegir guarda la preferencia y anima solo cuando el tema cambia y se puede', async () => {
  const casos = [
    // entorno, control → guardado, tema, transiciones
    [{}, 'alternar', 'oscuro', 'oscuro', 1],
    [{ sistemaOscuro: true }, 'alternar', 'claro', 'claro', 1],
    [{ guardado: 'oscuro', sistemaOscuro: true }, 'alternar', 'claro', 'claro', 1],
    [{ guardado: 'claro' }, 'sistema', 'sistema', 'claro', 0],
    [{ guardado: 'claro' }, 'claro', 'claro', 'claro', 0],
    [{ menosMovimiento: true }, 'oscuro', 'oscuro', 'oscuro', 0],
    [{ conTransicion: false }, 'oscuro', 'oscuro', 'oscuro', 0],
    [{ sistemaOscuro: true }, 'claro', 'claro', 'claro', 1],
  ];
  for (const [entorno, control, guardado, tema, transiciones] of casos) {
    const p = cargar(entorno);
    p.clic(control === 'alternar' ? p.alternar : p.opciones[control]);
    await Promise.resolve();
    const caso = `${JSON.stringify(entorno)} ${control}`;
    assert.equal(p.almacen.get('tema'), guardado, caso);
    assert.equal(p.tema(), tema, caso);
    assert.deepEqual(p.marcada(), [guardado], caso);
    assert.equal(p.transiciones.length, transiciones, caso);
    assert.equal(p.animaciones.length, transiciones, caso);
  }
});

test('el círculo nace en el centro del control y cubre la esquina más lejana', async () => {
  // Ventana de 1000 × 800.
  const casos = [
    [{ left: 80, top: 10, width: 40, height: 40 }, 100, 30, Math.hypot(900, 770)],
    [{ left: 900, top: 700, width: 60, height: 40 }, 930, 720, Math.hypot(930, 720)],
    [{ left: 480, top: 380, width: 40, height: 40 }, 500, 400, Math.hypot(500, 400)],
  ];
  for (const [caja, x, y, radio] of casos) {
    const p = cargar({ cajaAlternar: caja });
    p.clic(p.alternar);
    await Promise.resolve();
    const [{ claves, opciones }] = p.animaciones;
    assert.deepEqual([...claves.clipPath], [`circle(0px at ${x}px ${y}px)`, `circle(${radio}px at ${x}px ${y}px)`]);
    assert.deepEqual({ ...opciones }, { duration: 560, easing: 'cubic-bezier(0.16, 1, 0.3, 1)', pseudoElement: '::view-transition-new(root)' });
  }
});
