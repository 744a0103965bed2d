// Vistas, convención de cierre de diálogos y foco, sobre un documento mínimo falso.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { mostrar } from '../src/vistas.js';
import { iniciarDialogos, alConfirmar } from '../src/dialogos.js';

let doc;
let enfocados;
let observador; // lo que el módulo observa: cambios del atributo open de los diálogos

function nodo(props = {}) {
  return { hidden: false, focus() { enfocados.push(props.id); }, ...props };
}

function dialogo(id, { obligatorio = false } = {}) {
  return {
    id, localName: 'dialog', open: true, returnValue: '',
    close(valor) { this.open = false; this.returnValue = valor; },
    hasAttribute: (a) => a === 'data-obligatorio' && obligatorio,
  };
}

function evento(props) {
  return { prevenido: false, preventDefault() { this.prevenido = true; }, ...props };
}

beforeEach(() => {
  enfocados = [];
  const nodos = Object.fromEntries(['vista-login', 'vista-sucursal', 'vista-pos', 'buscar'].map((id) => [id, nodo({ id })]));
  const oyentes = {};
  doc = {
    nodos, oyentes, abiertoObligatorio: null,
    getElementById: (id) => nodos[id],
    body: {}, abierto: null,
    querySelector: (s) => ({ 'dialog[open][data-obligatorio]': doc.abiertoObligatorio, 'dialog[open]': doc.abierto }[s] ?? null),
    addEventListener: (tipo, f) => { oyentes[tipo] = f; },
  };
  globalThis.document = doc;
  globalThis.MutationObserver = class {
    constructor(f) { this.f = f; }
    observe(raiz, opciones) { observador = { raiz, opciones, avisar: this.f }; }
  };
  iniciarDialogos();
});

test('mostrar deja visible solo la vista pedida y en la de venta enfoca el buscador', () => {
  const casos = [
    ['vista-login', [false, true, true], []],
    ['vista-sucursal', [true, false, true], []],
    ['vista-pos', [true, true, false], ['buscar']],
  ];
  for (const [vista, ocultas, foco] of casos) {
    enfocados = [];
    mostrar(vista);
    assert.deepEqual(['vista-login', 'vista-sucursal', 'vista-pos'].map((v) => doc.nodos[v].hidden), ocultas, vista);
    assert.deepEqual(enfocados, foco, vista);
  }
  assert.throws(() => mostrar('vista-otra'), /vista-otra/);
});

test('data-cerrar-dialogo cierra su diálogo con "cancelar"', () => {
  const dlg = dialogo('pago');
  const boton = { closest: (s) => (s === 'dialog' ? dlg : null) };
  const dentro = { closest: (s) => (s === '[data-cerrar-dialogo]' ? boton : null) };
  doc.oyentes.click({ target: dentro });
  assert.equal(dlg.open, false);
  assert.equal(dlg.returnValue, 'cancelar');
  doc.oyentes.click({ target: { closest: () => null } }); // cualquier otro clic no hace nada
});

test('un envío corre la acción del diálogo salvo si su botón vale "cancelar"', () => {
  const casos = [
    // método del form, valor del botón → prevenido, acciones corridas
    ['dialog', 'cancelar', false, 0],
    ['dialog', '', true, 1],
    ['dialog', undefined, true, 1], // Enter en un campo
    ['get', '', false, 0],
  ];
  for (const [metodo, valor, prevenido, corridas] of casos) {
    const dlg = dialogo('dlg-cliente');
    let veces = 0;
    alConfirmar('dlg-cliente', () => { veces += 1; });
    const ev = evento({ target: { method: metodo, closest: () => dlg }, submitter: valor === undefined ? null : { value: valor } });
    doc.oyentes.submit(ev);
    const caso = `${metodo} ${valor}`;
    assert.equal(ev.prevenido, prevenido, caso);
    assert.equal(veces, corridas, caso);
    assert.equal(dlg.open, true, caso); // la acción decide si cierra
  }
});

test('mientras la acción asíncrona corre, otro envío del mismo diálogo no la repite', async () => {
  const dlg = dialogo('dlg-config');
  let veces = 0;
  let terminar;
  alConfirmar('dlg-config', () => { veces += 1; return new Promise((r) => { terminar = r; }); });
  const enviar = () => doc.oyentes.submit(evento({ target: { method: 'dialog', closest: () => dlg }, submitter: null }));
  enviar();
  enviar();
  assert.equal(veces, 1);
  terminar();
  await new Promise((r) => setTimeout(r, 0));
  enviar();
  assert.equal(veces, 2);
});

test('Escape cierra sin acción, salvo el diálogo obligatorio', () => {
  for (const [obligatorio, abierto] of [[false, false], [true, true]]) {
    const dlg = dialogo('dlg-abrir', { obligatorio });
    const cancel = evento({ target: dlg });
    doc.oyentes.cancel(cancel);
    assert.equal(cancel.prevenido, true);
    assert.equal(dlg.open, abierto, `obligatorio ${obligatorio}`);
    if (!abierto) assert.equal(dlg.returnValue, 'cancelar');

    doc.abiertoObligatorio = obligatorio ? dlg : null;
    const tecla = evento({ key: 'Escape' });
    doc.oyentes.keydown(tecla);
    assert.equal(tecla.prevenido, obligatorio, `tecla obligatorio ${obligatorio}`);
  }
});

test('al cerrarse un diálogo el foco vuelve al buscador en cuanto se cierra, solo en la vista de venta', () => {
  assert.equal(observador.raiz, doc.body);
  assert.deepEqual(observador.opciones, { subtree: true, attributeFilter: ['open'] });
  const casos = [
    // vista, diálogo que cambió, otro diálogo que sigue abierto → enfocados
    ['vista-pos', { ...dialogo('dlg-config'), open: false }, null, ['buscar']],
    ['vista-login', { ...dialogo('dlg-config'), open: false }, null, []],
    ['vista-pos', dialogo('dlg-config'), null, []], // se abrió, no se cerró
    ['vista-pos', { ...dialogo('copias'), open: false }, dialogo('pago'), []], // el foco queda en el que sigue
    ['vista-pos', { localName: 'details', open: false }, null, []],
  ];
  for (const [vista, cambiado, otro, foco] of casos) {
    mostrar(vista);
    enfocados = [];
    doc.abierto = otro;
    observador.avisar([{ target: cambiado }]);
    assert.deepEqual(enfocados, foco, `${vista} ${cambiado.id ?? cambiado.localName}`);
  }
});
