// Reglas puras del cobro: forma de cada pago, resumen, montos rápidos, tiempos, lo que se manda al
// núcleo y los textos de los avisos. Sin DOM ni puente, para que node --test las pruebe tal cual.
import { pesos, redondearA } from './numeros.js';
import {
  DOC_CONSUMIDOR_FINAL, precioListaLinea, cantDescorche, descorcheLinea,
} from './venta-logica.js';

export const TIPOS_DOCUMENTO = ['FACTURA_POS', 'FACTURA_ELECTRONICA', 'POS_ELECTRONICO', 'CONSIGNACION'];
export const ELECTRONICOS = { FACTURA_ELECTRONICA: 'Factura Electrónica', POS_ELECTRONICO: 'POS Electrónico' };

// Fallos de sincronizar_venta que no son el rechazo de la nube: el núcleo no deshizo nada y la
// venta quedó guardada y en cola. Cualquier otro texto es el rechazo, y la venta ya no existe.
export const FALLOS_CON_VENTA_GUARDADA = ['SESION_CERRADA', 'Inicia sesión', 'Sesión sin empresa'];

export function ventaQuedoGuardada(error) {
  return FALLOS_CON_VENTA_GUARDADA.includes(String(error));
}

function num(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// La forma de pago sale del tipo de monedero; una fila sin monedero (no hay ninguno) es caja.
export function formaDeMetodo(metodo) {
  if (!metodo) return 'EFECTIVO';
  if (metodo.tipo === 'MENOR') return 'EFECTIVO';
  if (metodo.tipo === 'MAYOR') return 'CAJA_MAYOR';
  return 'TRANSFERENCIA';
}

export function tipoDocumentoInicial(config) {
  const t = config?.tipo_documento_defecto;
  return TIPOS_DOCUMENTO.includes(t) ? t : 'FACTURA_POS';
}

// El monedero por defecto solo vale si está entre los de la sucursal.
export function metodoInicial(metodos, config) {
  const id = config?.monedero_defecto;
  if (id === null || id === undefined) return null;
  return metodos.find((m) => String(m.id) === String(id)) ?? null;
}

export function esConsumidorFinal(cliente) {
  return !cliente || cliente.documento === DOC_CONSUMIDOR_FINAL;
}

// Descuento general: lo escrito, nunca más que la factura.
export function descuentoGeneral(digitos, totalFactura) {
  return Math.max(0, Math.min(num(digitos), num(totalFactura)));
}

// El objetivo primero, luego el objetivo subido al múltiplo de cada billete; sin repetidos, ni
// menores que el objetivo, ni ceros; a lo sumo cinco.
const BILLETES = [2000, 5000, 10000, 20000, 50000, 100000];

export function montosRapidos(objetivo) {
  const o = Math.max(0, Math.round(num(objetivo)));
  const vistos = new Set();
  const salida = [];
  for (const v of [o, ...BILLETES.map((b) => Math.ceil(o / b) * b)]) {
    if (v === 0 || v < o || vistos.has(v)) continue;
    vistos.add(v);
    salida.push({ valor: v, texto: v === o ? 'Exacto' : pesos(v) });
  }
  return salida.slice(0, 5);
}

// El texto con que el núcleo rechaza esa venta; el diálogo lo muestra antes, con el exceso.
export const TEXTO_OTROS_DE_MAS = 'Los pagos que no son en efectivo superan el total';

// Todo lo que el diálogo muestra después de cada cambio. `filas`: [{ valor, forma }] en orden.
export function resumenPago({ bruto, descuento = 0, descorche = 0, filas = [], credito = false }) {
  const cobrar = num(bruto) - num(descuento) + num(descorche);
  const recibido = filas.reduce((a, f) => a + num(f.valor), 0);
  const efectivo = filas.reduce((a, f) => a + (f.forma === 'EFECTIVO' ? num(f.valor) : 0), 0);
  // El regreso solo sale del efectivo: otros medios por encima de lo que se cobra serían efectivo
  // entregado que nunca entró, y el núcleo no guarda esa venta.
  const otrosDeMas = Math.max(0, recibido - efectivo - cobrar);
  const regreso = otrosDeMas > 0 ? 0 : Math.max(0, Math.min(recibido - cobrar, efectivo));
  const falta = Math.max(0, cobrar - recibido);
  const progreso = cobrar > 0 ? Math.min(100, (recibido / cobrar) * 100) : 100;
  let restante;
  if (otrosDeMas > 0) {
    restante = { texto: `${TEXTO_OTROS_DE_MAS}:`, valor: pesos(otrosDeMas), tono: 'peligro' };
  } else if (falta > 0) {
    restante = credito
      ? { texto: 'Queda a crédito:', valor: pesos(falta), tono: 'ambar' }
      : { texto: 'Falta por cubrir:', valor: pesos(falta), tono: 'peligro' };
  } else if (recibido > cobrar) {
    restante = { texto: 'Regreso:', valor: pesos(recibido - cobrar), tono: 'exito' };
  } else {
    restante = { texto: 'Pago completo', valor: '✓', tono: 'exito' };
  }
  const primera = filas.length > 0 ? num(filas[0].valor) : 0;
  const objetivo = Math.max(0, cobrar - (recibido - primera));
  return {
    bruto: num(bruto),
    descuento: num(descuento),
    descorche: num(descorche),
    cobrar,
    recibido,
    efectivo,
    regreso,
    falta,
    otrosDeMas,
    progreso,
    cubierto: recibido >= cobrar,
    restante,
    etiquetaTotal: num(descorche) > 0 ? 'Total a cobrar:' : 'Total factura:',
    objetivo,
    rapidos: montosRapidos(objetivo),
  };
}

// --- Consignación ---

// La consignación se registra a precios de catálogo (el núcleo cobra cada línea por el precio del
// producto, sin listas de paquete ni del cliente): la misma hoja con sus líneas sueltas a ese precio,
// para que el diálogo muestre lo que quedará registrado.
export function hojaConsignacion(hoja) {
  const lineas = new Map();
  for (const [clave, l] of hoja.lineas) {
    lineas.set(clave, { ...l, lista: null, precioLista: null, precio: num(l.producto?.precio), origen_precio: 'BASE', mesa: false });
  }
  return { ...hoja, lineas };
}

// Cuando el carrito la valora distinto, el diálogo lo dice; null cuando coinciden.
export function notaConsignacion(hoja, totalCarrito, totalCatalogo) {
  if (num(totalCarrito) === num(totalCatalogo)) return null;
  const porLista = [...hoja.lineas.values()].some((l) => l.origen_precio === 'LISTA' || l.origen_precio === 'PISO_COSTO');
  return porLista
    ? `Se registra a precios de catálogo. Con la lista de precio del cliente serían ${pesos(totalCarrito)}.`
    : `Se registra a precios de catálogo. En el carrito suma ${pesos(totalCarrito)}.`;
}

// Menos de un minuto: segundos con un decimal a lo sumo; desde un minuto: minutos y segundos
// enteros, y unos segundos que redondean a 60 pasan a los minutos.
const SEGUNDOS = new Intl.NumberFormat('es-CO', { maximumFractionDigits: 1, useGrouping: false });

export function textoDuracion(ms) {
  const t = Math.max(0, num(ms));
  const seg1 = redondearA(t / 1000, 1);
  if (seg1 < 60) return `${SEGUNDOS.format(seg1)} s`;
  let min = Math.floor(t / 60000);
  let seg = Math.round((t - min * 60000) / 1000);
  if (seg >= 60) {
    min += 1;
    seg -= 60;
  }
  return `${min} min ${seg} s`;
}

// Una línea del carrito como ItemNuevo. El descorche no va en una consignación.
export function itemDeLinea(l, { descorche, consignacion = false }) {
  const cobraDescorche = !consignacion && descorcheLinea(l, descorche) > 0;
  return {
    id_producto: l.producto.id,
    cantidad: redondearA(l.cantidad, 3),
    id_lista: l.lista ? l.lista.id : null,
    modo_lista: l.lista ? (l.modo === 'und' ? 'und' : 'paq') : null,
    precio: l.lista ? null : num(l.precio),
    precio_lista: l.lista ? precioListaLinea(l) : null,
    origen_precio: l.origen_precio || (l.lista ? 'ESCALA' : 'BASE'),
    descorche: cobraDescorche ? cantDescorche(l) : 0,
  };
}

export function itemsVenta(hoja, opciones) {
  return [...hoja.lineas.values()].map((l) => itemDeLinea(l, opciones));
}

// Las filas con monto; las de 0 no se mandan.
export function pagosVenta(filas) {
  return filas.filter((f) => num(f.valor) > 0).map((f) => ({
    id_monedero: f.idMonedero ?? null,
    forma: f.forma,
    valor: num(f.valor),
  }));
}

export function datosVenta(hoja, { tipo, descuento, observacion, empleadoId, fechaDocumento, ahora }) {
  const id = hoja.cliente?.id;
  const nota = String(observacion ?? '').trim();
  return {
    forma_pago: hoja.forma === 'CREDITO' ? 'CREDITO' : 'CONTADO',
    id_tercero: id === undefined || id === null ? null : id,
    tipo_documento: tipo,
    descuento: Math.round(num(descuento)),
    observacion: nota === '' ? null : nota,
    id_empleado: empleadoId ?? null,
    fecha_documento: fechaDocumento ?? null,
    ms_venta: hoja.inicio === null || hoja.inicio === undefined ? null : Math.max(0, Math.round(ahora - hoja.inicio)),
  };
}

// --- Avisos ---

// `r`: la respuesta de guardar_venta; `msVenta`: lo que la página midió y mandó con la venta.
export function avisoVenta(r, { msVenta, credito, tiempos }) {
  let primera;
  if (num(r.cambio) > 0) primera = `Regreso: ${pesos(r.cambio)}`;
  else primera = credito ? 'Quedó a crédito' : 'Pago exacto';
  let segunda = `Venta en ${textoDuracion(msVenta)} · guardada en ${num(r.ms_guardar)} ms`;
  const n = num(tiempos?.ventas);
  if (tiempos && n > 1) segunda += ` · promedio hoy ${textoDuracion(tiempos.prom_venta)} (${n} ventas)`;
  return { titulo: `Venta guardada · ${pesos(num(r.total) + num(r.descorche))}`, detalle: `${primera}\n${segunda}` };
}

export function avisoConsignacion(r, anticipo) {
  let detalle;
  if (num(anticipo) > 0) {
    detalle = r.anticipo_ok ? ` · Anticipo ${pesos(anticipo)}` : ` · Anticipo pendiente: ${r.anticipo_error || 'error'}`;
  } else detalle = 'Entrega sin factura aún';
  return { titulo: `Consignación #${r.numero ?? ''} · ${pesos(r.total)}`, detalle };
}

export function avisoElectronico(tipo, r) {
  const etiqueta = ELECTRONICOS[tipo];
  if (r?.estado === 'sincronizada') {
    const numero = typeof r.numero === 'string' ? r.numero.trim() : '';
    return {
      enLinea: true,
      titulo: numero ? `${etiqueta} ${numero}` : etiqueta,
      detalle: r.cufe ? 'Aceptada y enviada a la nube' : 'Guardada en la nube',
    };
  }
  return { enLinea: false, titulo: `${etiqueta} guardada offline`, detalle: 'Se transmitirá en contingencia cuando vuelva internet.' };
}

// Guardada en la caja pero sin llegar a la nube (sesión cerrada o sin sesión): sale con la cola.
export function avisoGuardadaSinTransmitir(tipo) {
  return { titulo: `${ELECTRONICOS[tipo]} guardada`, detalle: 'Se enviará a Tindali cuando vuelvas a iniciar sesión.' };
}

// --- Fechas (hora de Bogotá) ---

export { fechaMasDias } from './fecha-colombia.js';
