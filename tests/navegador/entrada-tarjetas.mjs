// Entrada de prueba: la vista de venta con sus módulos a mano, para pintar tarjetas de productos con
// listas de paquetes y descorche que el catálogo de demostración no trae.
import { iniciarDialogos } from '../../page/src/dialogos.js';
import { mostrar } from '../../page/src/vistas.js';
import { iniciarVenta } from '../../page/src/venta.js';
import * as carrito from '../../page/src/carrito.js';
import * as grilla from '../../page/src/grilla.js';
import * as logica from '../../page/src/venta-logica.js';

iniciarDialogos();
mostrar('vista-pos');
iniciarVenta();
carrito.pintarCarrito();
window.pruebaVenta = { carrito, grilla, logica };
