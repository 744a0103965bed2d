// Diálogo de configuración adicional (herramienta de la barra): fecha del documento y empleado (solo
// en la página), sucursal, tipo de impresión, qué hacer al finalizar y el formato de la balanza.
import { invocarLista } from './puente.js';
import { abrirDialogo, alConfirmar } from './dialogos.js';
import { avisar } from './aviso.js';
import { el } from './dom.js';
import { sesion, turno } from './estado.js';
import { irASucursal } from './sesion.js';
import {
  configImp, cargarConfigImpresion, guardarCambiosConfig, fechaDocumento, empleadoId, ponerFechaDocumento, ponerEmpleado,
} from './configuracion.js';
import { pintarAvisosVenta } from './avisos-venta.js';
import { pintarEjemploEan } from './ejemplo-ean.js';
import { sinPrefijoRed } from './textos-sesion.js';
import { hoyColombia, fechaElegida, avisoConfiguracionGuardada } from './textos-ajustes.js';

const $ = (id) => document.getElementById(id);
const radio = (nombre) => document.querySelector(`#dlg-adicional input[name="${nombre}"]:checked`)?.value;
const marcar = (nombre, valor) => {
  for (const r of document.querySelectorAll(`#dlg-adicional input[name="${nombre}"]`)) r.checked = r.value === valor;
};
const prefijosMarcados = () => [...document.querySelectorAll('#ad-prefijos input:checked')].map((c) => c.value);

let abriendo = false;

// El formato de balanza tal como está en el formulario.
function eanDelFormulario() {
  return {
    activo: radio('ad-ean-activo') !== 'no',
    prefijos: prefijosMarcados(),
    digitos_plu: Number(radio('ad-plu') ?? 5),
    contenido: radio('ad-contenido') === 'IMPORTE' ? 'IMPORTE' : 'PESO',
    decimales: Number(radio('ad-decimales') ?? 3),
  };
}

function pintarEjemplo() {
  const ean = eanDelFormulario();
  $('ad-decimales-fila').hidden = ean.contenido === 'IMPORTE';
  $('ad-ejemplo').replaceChildren(...pintarEjemploEan(ean).map((c) => {
    const caja = el('div', 'ejemplo-caja', el('span', 'ejemplo-cifra num', c.cifra), el('span', 'ejemplo-rotulo', c.rotulo));
    caja.dataset.parte = c.parte;
    return caja;
  }));
}

function pintarEmpleados(lista) {
  const sel = $('ad-empleado');
  sel.replaceChildren(new Option('Sin empleado', ''),
    ...lista.map((e) => new Option(String(e.nombre ?? ''), String(e.id))));
  sel.value = empleadoId !== null && lista.some((e) => Number(e.id) === empleadoId) ? String(empleadoId) : '';
}

function cambiarSucursal(s) {
  if (s?.id === sesion?.sucursal?.id) return;
  if (turno) {
    $('adicional-error').textContent = 'Cierra el turno antes de cambiar de sucursal.';
    return;
  }
  $('dlg-adicional').close('cancelar');
  irASucursal();
}

function pintarSucursales() {
  const sucursales = Array.isArray(sesion?.sucursales) ? sesion.sucursales : [];
  const actual = sesion?.sucursal?.id;
  $('ad-sucursales').replaceChildren(...sucursales.map((s) => {
    const b = el('button', 'chip', String(s?.nombre ?? 'Sucursal'));
    b.type = 'button';
    b.setAttribute('aria-pressed', String(s?.id === actual));
    b.addEventListener('click', () => cambiarSucursal(s));
    return b;
  }));
}

export async function abrirConfigAdicional() {
  const dlg = $('dlg-adicional');
  if (dlg.open || abriendo) return;
  abriendo = true;
  try {
    await cargarConfigImpresion();
    const empleados = await invocarLista('empleados', (e) => e && e.id !== undefined && e.id !== null);
    const c = configImp ?? {};
    const ean = c.ean && typeof c.ean === 'object' ? c.ean : {};
    $('ad-fecha').value = fechaDocumento ?? hoyColombia();
    pintarEmpleados(empleados);
    pintarSucursales();
    marcar('ad-tipo', 'TICKET');
    marcar('ad-finalizar', c.al_finalizar === 'NADA' ? 'NADA' : 'IMPRIMIR');
    marcar('ad-ean-activo', ean.activo === false ? 'no' : 'si');
    marcar('ad-plu', String([4, 5, 6].includes(ean.digitos_plu) ? ean.digitos_plu : 5));
    marcar('ad-contenido', ean.contenido === 'IMPORTE' ? 'IMPORTE' : 'PESO');
    marcar('ad-decimales', String([3, 2, 0].includes(ean.decimales) ? ean.decimales : 3));
    const prefijos = Array.isArray(ean.prefijos) ? ean.prefijos.map(String) : ['20'];
    for (const ch of document.querySelectorAll('#ad-prefijos input')) ch.checked = prefijos.includes(ch.value);
    pintarEjemplo();
    $('adicional-error').textContent = '';
    abrirDialogo(dlg, $('ad-fecha'));
  } finally {
    abriendo = false;
  }
}

async function guardar() {
  const ean = eanDelFormulario();
  if (ean.activo && ean.prefijos.length === 0) {
    $('adicional-error').textContent = 'Marca al menos un prefijo para la balanza.';
    return;
  }
  $('adicional-error').textContent = '';
  // La fecha y el empleado son de la página: quedan tomados aunque guardar lo demás falle.
  const fecha = fechaElegida($('ad-fecha').value, hoyColombia());
  ponerFechaDocumento(fecha);
  ponerEmpleado($('ad-empleado').value);
  pintarAvisosVenta();
  const anterior = configImp?.ean && typeof configImp.ean === 'object' ? configImp.ean : {};
  try {
    await guardarCambiosConfig({
      tipo: radio('ad-tipo') ?? 'TICKET',
      al_finalizar: radio('ad-finalizar') === 'NADA' ? 'NADA' : 'IMPRIMIR',
      ean: { ...anterior, ...ean },
    });
  } catch (e) {
    $('adicional-error').textContent = sinPrefijoRed(e);
    return;
  }
  $('dlg-adicional').close('guardado');
  pintarAvisosVenta();
  avisar(...avisoConfiguracionGuardada(fecha));
}

export function iniciarDlgAdicional() {
  alConfirmar('dlg-adicional', guardar);
  $('abrir-adicional').addEventListener('click', abrirConfigAdicional);
  $('ad-balanza').addEventListener('change', pintarEjemplo);
}
