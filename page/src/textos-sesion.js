// Textos y cifras de la sesión y el turno que no tocan la página (se prueban con node --test).

export const MENSAJE_SESION_CERRADA = 'Tu sesión se cerró desde Tindali. Vuelve a entrar para seguir vendiendo.';

const ROLES = { ADMINISTRADOR: 'Administrador', VENDEDOR: 'Vendedor' };

export function rolTexto(rol) {
  if (typeof rol !== 'string') return '';
  return ROLES[rol.toUpperCase()] ?? rol;
}

function palabras(nombre) {
  return typeof nombre === 'string' ? nombre.trim().split(/\s+/).filter(Boolean) : [];
}

export function iniciales(nombre) {
  const p = palabras(nombre).slice(0, 2);
  return p.length ? p.map((w) => [...w][0].toUpperCase()).join('') : '?';
}

export function primerNombre(nombre) {
  return palabras(nombre)[0] ?? '';
}

// La nube escribe la hora de Colombia con una "Z" al final: se lee como −05:00.
export function instanteTurno(fecha) {
  if (typeof fecha !== 'string' || fecha.trim() === '') return NaN;
  const t = fecha.trim().replace(/Z$/i, '-05:00');
  return Date.parse(t);
}

export function textoTurno(turno, ahora = Date.now()) {
  if (!turno) return 'Sin turno';
  const desde = instanteTurno(turno.fecha_creacion);
  if (!Number.isFinite(desde)) return 'Turno abierto';
  const min = Math.max(0, Math.round((ahora - desde) / 60000));
  if (min < 60) return `Turno abierto · ${min} min`;
  return `Turno abierto · ${Math.floor(min / 60)} h ${min % 60} min`;
}

function cifra(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '' && Number.isFinite(Number(v))) return Number(v);
  return null;
}

export function baseTurno(turno) {
  return cifra(turno?.monto) ?? cifra(turno?.monto_apertura) ?? 0;
}

// Lo que la nube espera (solo cuenta las ventas que ya recibió) más el efectivo de las ventas de
// este turno que aún no le llegan: cada venta del turno cuenta una vez. Un 0 de la nube vale.
export function cuentasCierre(preview, turno) {
  const servidor = preview?.servidor;
  const local = preview?.local ?? {};
  const base = baseTurno(turno);
  const nube = cifra(servidor?.esperado_individual) ?? cifra(servidor?.resumen_individual?.monto_teorico) ?? base;
  const efectivo = cifra(local.efectivo) ?? 0;
  const otros = cifra(local.otros_medios) ?? 0;
  // La nota habla de las ventas sumadas en el esperado: las de este turno sin subir. `pendientes`
  // cuenta toda la cola de la caja (también turnos anteriores), que no está en el esperado.
  const sinSubir = cifra(local.ventas) ?? cifra(preview?.pendientes) ?? 0;
  return { base, efectivo, otros, esperado: nube + efectivo, sinSubir };
}

export function notaPendientes(n) {
  if (!(n > 0)) return '';
  const una = n === 1;
  return `${n} ${una ? 'venta' : 'ventas'} de esta caja aún no ${una ? 'ha subido' : 'han subido'} a Tindali; ya están sumadas en el esperado.`;
}

// "SIN_RED: " marca que no hubo red; el cajero ve solo el mensaje.
export function sinPrefijoRed(texto) {
  return String(texto ?? '').replace(/^SIN_RED:\s*/, '');
}
