// Botón de estado de la barra (en línea o no, ventas por subir) y la subida de ventas en espera.
import { invocar } from './puente.js';
import { enLinea, marcarEnLinea } from './estado.js';
import { manejarSesion } from './sesion.js';

export let pendientesSync = 0;

export async function actualizarEstado() {
  try {
    const n = await invocar('pendientes_sync', {});
    pendientesSync = Number.isFinite(n) ? n : 0;
  } catch {
    // Se queda la última cuenta leída.
  }
  const boton = document.getElementById('estado-sync');
  boton.toggleAttribute('data-en-linea', enLinea);
  const base = enLinea ? 'En línea' : 'Sin conexión';
  document.getElementById('estado-texto').textContent =
    pendientesSync > 0 ? `${base} · ${pendientesSync} por subir` : base;
  boton.title = pendientesSync > 0
    ? `${pendientesSync} ventas pendientes · Toca para reintentar subida`
    : 'Toca para actualizar catálogo';
}

// Subida en silencio (al entrar y en el latido). El comando puede no existir aún en el núcleo:
// entonces no hay nada que subir.
export async function subirPendientes({ silencioso = true } = {}) {
  let r;
  try {
    r = await invocar('sincronizar_pendientes', {});
  } catch (e) {
    if (manejarSesion(e)) return;
    if (String(e).startsWith('comando desconocido')) return;
    if (!silencioso) throw e;
    return;
  }
  if (r?.ocupado) return;
  // A walk that sent nothing never reached the cloud: it says nothing about the network.
  if (r?.sin_red === true) marcarEnLinea(false);
  else if (r?.sin_red === false && r.subidas > 0) marcarEnLinea(true);
  await actualizarEstado();
}
