// Entrada del guion de la página; empaquetar.sh lo junta con sus módulos en page/main.js.
import { iniciarDialogos } from './dialogos.js';
import { iniciarFoco } from './foco.js';

iniciarDialogos();
iniciarFoco();
export {
  iniciarVenta, entrarVistaVenta, entrarCatalogoYCarrito, salirCatalogoYCarrito, sincronizarCatalogo,
} from './venta.js';
