// Diálogo de valores por defecto de la venta (deslizadores de la barra): tipo de documento, forma
// de pago y monedero con que arranca cada venta en esta caja.
import { invocarLista } from './puente.js';
import { abrirDialogo, alConfirmar } from './dialogos.js';
import { avisar } from './aviso.js';
import { configImp, cargarConfigImpresion, guardarCambiosConfig } from './configuracion.js';
import { venta, hojaActual, pintarCabecera } from './carrito.js';
import { sinPrefijoRed } from './textos-sesion.js';
import { TIPOS_DOCUMENTO as TIPOS } from './pago-logica.js';

const $ = (id) => document.getElementById(id);
const radio = (nombre) => document.querySelector(`#dlg-defectos input[name="${nombre}"]:checked`)?.value;
const marcar = (nombre, valor) => {
  for (const r of document.querySelectorAll(`#dlg-defectos input[name="${nombre}"]`)) r.checked = r.value === valor;
};

let abriendo = false;

function poner(tipo, forma, monedero) {
  marcar('def-tipo', TIPOS.includes(tipo) ? tipo : 'FACTURA_POS');
  marcar('def-forma', forma === 'CREDITO' ? 'CREDITO' : 'CONTADO');
  const sel = $('def-monedero');
  const valor = monedero === null || monedero === undefined ? '' : String(monedero);
  sel.value = [...sel.options].some((o) => o.value === valor) ? valor : '';
}

export async function abrirDefectos() {
  const dlg = $('dlg-defectos');
  if (dlg.open || abriendo) return;
  abriendo = true;
  try {
    await cargarConfigImpresion();
    const monederos = await invocarLista('monederos', (m) => m && m.id !== undefined && m.id !== null);
    $('def-monedero').replaceChildren(new Option('Caja menor (la primera)', ''),
      ...monederos.map((m) => new Option(String(m.nombre ?? ''), String(m.id))));
    const c = configImp ?? {};
    poner(c.tipo_documento_defecto, c.forma_pago_defecto, c.monedero_defecto);
    $('defectos-error').textContent = '';
    abrirDialogo(dlg, document.querySelector('#dlg-defectos input[name="def-tipo"]:checked'));
  } finally {
    abriendo = false;
  }
}

async function guardar() {
  const monedero = $('def-monedero').value;
  $('defectos-error').textContent = '';
  try {
    await guardarCambiosConfig({
      tipo_documento_defecto: radio('def-tipo') ?? 'FACTURA_POS',
      forma_pago_defecto: radio('def-forma') === 'CREDITO' ? 'CREDITO' : 'CONTADO',
      monedero_defecto: monedero === '' ? null : Number(monedero),
    });
  } catch (e) {
    // Un fallo no se calla: el cajero creería que quedó guardado.
    $('defectos-error').textContent = sinPrefijoRed(e);
    return;
  }
  $('dlg-defectos').close('guardado');
  const hoja = hojaActual();
  if (hoja.lineas.size === 0) {
    hoja.forma = venta.formaDefecto;
    pintarCabecera();
  }
  avisar('Valores por defecto guardados', 'Se aplican desde la próxima venta.');
}

export function iniciarDlgDefectos() {
  alConfirmar('dlg-defectos', guardar);
  $('abrir-defectos').addEventListener('click', abrirDefectos);
  // Restablecer no guarda: solo vuelve el formulario a lo de fábrica.
  $('def-restablecer').addEventListener('click', () => poner('FACTURA_POS', 'CONTADO', null));
}
