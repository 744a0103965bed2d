// Entrada de medición: la vista de venta como la deja la entrada de la sesión, con las funciones que
// las mediciones llaman expuestas en window.medicion.
import { iniciarDialogos } from '../../../page/src/dialogos.js';
import { mostrar } from '../../../page/src/vistas.js';
import { cargarCostoSucursal } from '../../../page/src/lista-precio.js';
import { entrarVistaVenta, entrarCatalogoYCarrito } from '../../../page/src/venta.js';
import { agregar, pintarCarrito, hojaActual, nuevaVenta, elegirHoja, venta } from '../../../page/src/carrito.js';
import { pintarTarjetas } from '../../../page/src/grilla.js';
import { buscar, vaciarGrilla, catalogo } from '../../../page/src/catalogo.js';
import { filasGrilla, filtroDe } from '../../../page/src/venta-logica.js';
import { invocar } from '../../../page/src/puente.js';

window.medicion = {
  agregar, pintarCarrito, hojaActual, nuevaVenta, elegirHoja, venta, pintarTarjetas, buscar, vaciarGrilla, catalogo, filasGrilla, filtroDe, invocar,
};

iniciarDialogos();
mostrar('vista-pos');
entrarVistaVenta();
cargarCostoSucursal()
  .then(entrarCatalogoYCarrito)
  .then(() => { document.documentElement.dataset.ventaLista = 'si'; });
