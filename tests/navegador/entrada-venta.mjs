// Entrada de prueba: la vista de venta sin la secuencia de ingreso, para los tests de venta.test.mjs.
import { iniciarDialogos } from '../../page/src/dialogos.js';
import { mostrar } from '../../page/src/vistas.js';
import { entrarCatalogoYCarrito } from '../../page/src/venta.js';

iniciarDialogos();
mostrar('vista-pos');
entrarCatalogoYCarrito().then(() => {
  document.documentElement.dataset.ventaLista = 'si';
});
