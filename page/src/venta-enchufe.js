// Plugs the catalogue and the cart into the sign-in sequence's hooks: what to draw on entering the
// selling view, what to load once the branch is known, the silent sync and what to clear on sign-out.
import { alEntrarVenta, alSincronizarCatalogo, alIrALogin } from './ganchos.js';
import { marcarEnLinea } from './estado.js';
import { manejarSesion } from './sesion.js';
import { actualizarEstado } from './estado-sync.js';
import {
  iniciarVenta, entrarVistaVenta, entrarCatalogoYCarrito, salirCatalogoYCarrito, sincronizarCatalogo,
} from './venta.js';

iniciarVenta({ enLinea: marcarEnLinea, sesionCerrada: manejarSesion, estadoSync: actualizarEstado });
alEntrarVenta(entrarVistaVenta, { fase: 'vista' });
alEntrarVenta(entrarCatalogoYCarrito, { fase: 'local' });
alSincronizarCatalogo(() => sincronizarCatalogo({ silencioso: true }));
alIrALogin(salirCatalogoYCarrito);
