// Estado de la sesión en la página: quién entró, su turno y si Tindali contestó la última vez.
// Los demás módulos lo leen; solo sesion.js, turno.js, latido.js y estado-sync.js lo cambian.

export let sesion = null; // registro de la sesión (estado_sesion, iniciar_sesion, elegir_sucursal) o null
export let turno = null; // turno abierto o null
// Tindali contestó en el último contacto; null hasta la primera respuesta (ni en línea ni sin conexión).
export let enLinea = null;

export function ponerSesion(s) {
  sesion = s && typeof s === 'object' ? s : null;
}

// Cuenta cada cambio del turno: una respuesta pedida antes de un cambio sabe que llegó tarde.
export let versionTurno = 0;

export function ponerTurno(t) {
  turno = t && typeof t === 'object' ? t : null;
  versionTurno += 1;
}

export function marcarEnLinea(valor) {
  enLinea = valor === true;
}

// "SI" o "GLOBAL" obligan a abrir turno para vender.
export function exigeTurno() {
  const p = sesion?.usuario?.pedir_base;
  return p === 'SI' || p === 'GLOBAL';
}
