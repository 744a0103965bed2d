// Lista de precio del cliente de la hoja: sus reglas, el costo de la sede, el precio de cliente
// de un producto y la píldora de resumen. Los cálculos los hace el motor (global MotorPrecio).
import { invocar } from './puente.js';
import { impuestosDe } from './impuestos.js';
import { redondearPesos } from './numeros.js';

const SVG = 'http://www.w3.org/2000/svg';

// Hasta que el núcleo conteste: la sede cobra IVA y sus costos vienen sin impuestos.
export let sucursalCosto = { responsable_iva: 'SI', costo_con_iva_sin_ico: 'NO' };

// Reglas de la lista del cliente de la hoja actual; null cuando no tiene lista.
export let reglasListaTercero = null;

// Repreciar tarjetas y renglones es de la grilla y del carrito: ellos se conectan aquí.
const repreciado = { recalcularTarjetasVisibles: null, recalcularCarritoPorLista: null };

export function conectarRepreciado({ recalcularTarjetasVisibles, recalcularCarritoPorLista } = {}) {
  if (recalcularTarjetasVisibles) repreciado.recalcularTarjetasVisibles = recalcularTarjetasVisibles;
  if (recalcularCarritoPorLista) repreciado.recalcularCarritoPorLista = recalcularCarritoPorLista;
}

function num(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

function motor() {
  return globalThis.MotorPrecio ?? null;
}

export async function cargarCostoSucursal() {
  try {
    const r = await invocar('config_costo_sucursal', {});
    const texto = (v, antes) => (typeof v === 'string' ? v : antes);
    sucursalCosto = {
      responsable_iva: texto(r?.responsable_iva, sucursalCosto.responsable_iva),
      costo_con_iva_sin_ico: texto(r?.costo_con_iva_sin_ico, sucursalCosto.costo_con_iva_sin_ico),
    };
  } catch {
    // Sin respuesta se quedan los valores anteriores.
  }
  return sucursalCosto;
}

// Costo comparable con precios de venta, que traen los impuestos incluidos.
export function costoListaDe(producto) {
  const costo = num(producto?.precio_compra);
  if (!(costo > 0)) return 0;
  if (sucursalCosto.costo_con_iva_sin_ico === 'SI' || sucursalCosto.responsable_iva === 'NO') return costo;
  const tasas = impuestosDe(producto).reduce((s, imp) => s + num(imp?.tarifa), 0);
  return costo + (costo * tasas) / 100;
}

function porcentajeTexto(pct) {
  // Sin el ruido binario de un cálculo (33.300000000000004).
  return String(Number(num(pct).toPrecision(12)));
}

export function textoCalculoLista(tipo, pct) {
  if (tipo === 'PRECIO_COMPRA') return 'Costo';
  if (tipo === 'MARGEN_COMPRA') return `Costo +${porcentajeTexto(pct)}%`;
  return num(pct) > 0 ? `-${porcentajeTexto(pct)}%` : '';
}

// `lista` es la lista de paquetes de la tarjeta o del renglón, o nada para el producto suelto.
export function resolverPrecioProducto(producto, lista) {
  const antes = num(lista ? lista.precio : producto?.precio);
  const sinLista = { precio: antes, precioBase: antes, origen: lista ? 'ESCALA' : 'BASE', badge: '' };
  const m = motor();
  const reglas = reglasListaTercero;
  if (!reglas || !m) return sinLista;

  const ajustes = {
    id: reglas.id, redondeo: reglas.r, base_calculo: reglas.base_calculo,
    permitir_bajo_costo: reglas.permitir_bajo_costo,
  };
  const costo = costoListaDe(producto);
  const id = producto?.id_producto !== undefined && producto?.id_producto !== null && producto?.id_producto !== ''
    ? producto.id_producto : producto?.id;
  let r = m.calcularPrecioLinea({
    lista: ajustes,
    reglas,
    precio_venta: antes,
    producto: { id, id_categoria: producto?.id_categoria, id_marca: producto?.id_marca, precio_compra: costo },
    linea: null,
  });
  if (r.origen_precio === 'LISTA') r = m.aplicarPisoCosto(r, costo, reglas);
  if (r.origen_precio !== 'LISTA' && r.origen_precio !== 'PISO_COSTO') return sinLista;
  return {
    precio: lista ? r.precio : redondearPesos(r.precio),
    precioBase: antes,
    origen: r.origen_precio,
    badge: r.origen_precio === 'PISO_COSTO' ? 'Costo' : textoCalculoLista(r.tipo_calculo, r.porcentaje_aplicado),
  };
}

function nombreLista(reglas) {
  const n = typeof reglas?.nombre === 'string' ? reglas.nombre.trim() : '';
  return n || 'Lista de precio';
}

// Texto de la píldora, o null sin reglas.
export function textoResumenListaTercero(reglas) {
  if (!reglas) return null;
  const partes = [];
  const m = motor();
  if (reglas.g !== undefined && reglas.g !== null && m) {
    // Con un producto sin ids el motor solo mira la regla general, y la descarta si no es válida:
    // la píldora no anuncia un descuento que no se aplica.
    const general = m.elegirRegla(reglas, {}, null);
    const texto = general ? textoCalculoLista(general.tipo_calculo, general.porcentaje_descuento) : '';
    if (texto) partes.push(`${texto} general`);
  }
  let cuenta = 0;
  for (const letra of ['p', 'c', 'm']) {
    const mapa = reglas[letra];
    if (mapa && typeof mapa === 'object') cuenta += Object.values(mapa).filter((v) => v !== null && v !== undefined).length;
  }
  if (cuenta > 0) partes.push(`${cuenta} ${cuenta === 1 ? 'regla' : 'reglas'} por producto/categoría/marca`);
  return `${nombreLista(reglas)}: ${partes.length ? partes.join(' · ') : 'sin descuentos configurados'}`;
}

export function pintarResumenListaTercero() {
  const el = document.getElementById('tlp-resumen');
  if (!el) return;
  const texto = textoResumenListaTercero(reglasListaTercero);
  if (texto === null) {
    el.hidden = true;
    el.replaceChildren();
    return;
  }
  const icono = document.createElementNS(SVG, 'svg');
  icono.setAttribute('class', 'i');
  icono.setAttribute('aria-hidden', 'true');
  const uso = document.createElementNS(SVG, 'use');
  uso.setAttribute('href', '#i-etiqueta');
  icono.appendChild(uso);
  const span = document.createElement('span');
  span.textContent = texto;
  el.replaceChildren(icono, span);
  el.hidden = false;
}

function identidad(reglas) {
  return reglas ? JSON.stringify([reglas.id ?? null, reglas.v ?? null]) : 'ninguna';
}

// Cada pedido toma un turno; al llegar, la respuesta de un pedido que otro más nuevo ya
// reemplazó se descarta, así las reglas son siempre las del último cliente elegido.
let turno = 0;

export async function aplicarListaTercero(cliente, { recalcularCarrito = true } = {}) {
  const mio = ++turno;
  let nuevas = null;
  const id = cliente?.id;
  if (id !== undefined && id !== null && id !== '') {
    try {
      const r = await invocar('lista_precio_tercero', { idTercero: id });
      nuevas = r && typeof r === 'object' ? r : null;
    } catch {
      // Sin reglas legibles la venta sigue a precio base y de paquete, sin aviso.
    }
  }
  if (mio !== turno) return false;
  const cambio = identidad(reglasListaTercero) !== identidad(nuevas);
  reglasListaTercero = nuevas;
  pintarResumenListaTercero();
  if (cambio) repreciado.recalcularTarjetasVisibles?.();
  if (recalcularCarrito) repreciado.recalcularCarritoPorLista?.();
  return true;
}

// Al cerrar sesión: fuera las reglas, y una respuesta que aún venga en camino ya no cuenta.
export function olvidarListaTercero() {
  turno += 1;
  reglasListaTercero = null;
  pintarResumenListaTercero();
}
