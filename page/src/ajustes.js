// Las herramientas alrededor de la venta: los tres diálogos de ajustes, el de crear cliente, los
// recordatorios de la barra, el botón de estado y el aviso de versión nueva. Se conectan una vez.
import { alEntrarVenta, alIrALogin } from './ganchos.js';
import { iniciarDlgImpresion } from './dlg-impresion.js';
import { iniciarDlgAdicional } from './dlg-adicional.js';
import { iniciarDlgDefectos } from './dlg-defectos.js';
import { iniciarDlgCliente } from './dlg-cliente.js';
import { pintarAvisosVenta } from './avisos-venta.js';
import { iniciarEstadoSync } from './estado-sync.js';
import { iniciarActualizacion } from './actualizacion.js';

const DIALOGOS = ['dlg-config', 'dlg-adicional', 'dlg-defectos', 'dlg-cliente'];

let iniciados = false;

// Al volver a la entrada ningún diálogo de estos queda abierto encima.
function cerrarDialogosAjustes() {
  for (const id of DIALOGOS) {
    const dlg = document.getElementById(id);
    if (dlg?.open) dlg.close('cancelar');
  }
}

export function iniciarAjustes() {
  if (iniciados) return;
  iniciados = true;
  iniciarDlgImpresion();
  iniciarDlgAdicional();
  iniciarDlgDefectos();
  iniciarDlgCliente();
  iniciarEstadoSync();
  iniciarActualizacion();
  alEntrarVenta(pintarAvisosVenta, { fase: 'vista' });
  alIrALogin(cerrarDialogosAjustes);
}
