// Latido: cada 20 s pregunta a Tindali si la sesión sigue viva, y de paso si hay red.
import { invocar } from './puente.js';
import { sesion, enLinea, marcarEnLinea } from './estado.js';
import { correr, volverALogin } from './ganchos.js';
import { MENSAJE_SESION_CERRADA } from './textos-sesion.js';
import { pintarTurno, refrescarTurno } from './turno.js';
import { actualizarEstado, pendientesSync, subirPendientes } from './estado-sync.js';

export const INTERVALO_LATIDO = 20_000;
const LATIDOS_POR_CATALOGO = 30;

let temporizador = 0;
let latidosEnLinea = 0;
let enCurso = false;
// What the previous beat saw: other modules also mark the flag, and the shift must be asked again
// whenever a beat finds the cloud after one that did not.
let ultimoEnLinea = null;

export function iniciarLatido() {
  clearInterval(temporizador);
  ultimoEnLinea = null;
  temporizador = setInterval(latido, INTERVALO_LATIDO);
}

export function detenerLatido() {
  clearInterval(temporizador);
  temporizador = 0;
}

export async function latido() {
  if (!sesion) {
    detenerLatido();
    return;
  }
  // Un latido lento no se encima con el siguiente: sus comandos no se duplican.
  if (enCurso) return;
  enCurso = true;
  try {
    let r;
    try {
      r = await invocar('verificar_sesion', {});
    } catch {
      r = null;
    }
    if (!sesion) return;
    if (r === 'cerrada') {
      volverALogin(MENSAJE_SESION_CERRADA);
      return;
    }
    const antes = ultimoEnLinea ?? enLinea;
    ultimoEnLinea = r === 'activa';
    marcarEnLinea(ultimoEnLinea);
    if (enLinea && !antes) {
      // Volvió la red: el turno pudo abrirse o cerrarse en la web, y si es obligatorio ahora sí se pide.
      await refrescarTurno();
    } else {
      await actualizarEstado();
      pintarTurno();
    }
    if (!sesion) return;
    if (enLinea && pendientesSync > 0) await subirPendientes({ silencioso: true });
    if (enLinea) {
      latidosEnLinea += 1;
      if (latidosEnLinea % LATIDOS_POR_CATALOGO === 0) await correr('catalogo');
    }
  } finally {
    enCurso = false;
  }
}
