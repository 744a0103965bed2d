// Entrada de prueba: la vista de venta con la secuencia de entrada que hace la sesión (vista, costos
// de la sede, base local, sincronización callada), sin la pantalla de ingreso.
import { iniciarDialogos } from '../../page/src/dialogos.js';
import { mostrar } from '../../page/src/vistas.js';
import { cargarCostoSucursal } from '../../page/src/lista-precio.js';
import { entrarVistaVenta, entrarCatalogoYCarrito, sincronizarCatalogo } from '../../page/src/venta.js';

iniciarDialogos();
mostrar('vista-pos');
entrarVistaVenta();
cargarCostoSucursal()
  .then(entrarCatalogoYCarrito)
  .then(() => {
    document.documentElement.dataset.ventaLista = 'si';
    sincronizarCatalogo({ silencioso: true });
  });
