// Atajos de teclado de la vista de venta.
import { atajosActivos } from './foco.js';
import { venta, hojaActual, nuevaVenta, setModoVenta, pasoUltima } from './carrito.js';

// Lo que otras partes conectan: cobrar (F9) y reimprimir (F10) son del cobro.
export const accionesTeclado = {
  cobrar: () => document.getElementById('cobrar').click(),
  reimprimir: () => document.getElementById('reimprimir').click(),
};

function alTeclear(e) {
  if (!atajosActivos()) return;
  const buscar = document.getElementById('buscar');
  switch (e.key) {
    case 'F2':
      e.preventDefault();
      buscar.focus();
      buscar.select();
      return;
    case 'F4':
      e.preventDefault();
      if (venta.descorche.activo) setModoVenta(venta.descorche.modo === 'MESA' ? 'LLEVAR' : 'MESA');
      else nuevaVenta();
      return;
    case 'F9':
      e.preventDefault();
      if (hojaActual().lineas.size > 0) accionesTeclado.cobrar();
      return;
    case 'F10':
      e.preventDefault();
      accionesTeclado.reimprimir();
      return;
    case '+':
    case '-': {
      // Ctrl con + o - es el zoom del navegador, no un paso de la línea.
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      if (document.activeElement?.id === 'cliente-buscar') return;
      if (buscar.value !== '' || hojaActual().lineas.size === 0) return;
      e.preventDefault();
      pasoUltima(e.key === '+' ? 1 : -1);
      return;
    }
    default:
  }
}

export function iniciarAtajos() {
  document.addEventListener('keydown', alTeclear);
}
