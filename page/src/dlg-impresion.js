// Diálogo de configuración de impresión (botón de la impresora del carrito): impresora, copias,
// qué pasa al vender, papel, cajón, logo, letra, encabezado y pie; guardar e imprimir una prueba.
import { invocar, invocarLista } from './puente.js';
import { abrirDialogo, alConfirmar } from './dialogos.js';
import { avisar } from './aviso.js';
import { configImp, cargarConfigImpresion, guardarCambiosConfig } from './configuracion.js';
import { sinPrefijoRed } from './textos-sesion.js';
import { acotarCopias, avisoImpresionGuardada, COPIAS_MIN, COPIAS_MAX } from './textos-ajustes.js';

const $ = (id) => document.getElementById(id);
const radio = (nombre) => document.querySelector(`#dlg-config input[name="${nombre}"]:checked`)?.value;
const marcar = (nombre, valor) => {
  for (const r of document.querySelectorAll(`#dlg-config input[name="${nombre}"]`)) r.checked = r.value === valor;
};

let copias = 1;
let abriendo = false;

function pintarCopias() {
  $('cfg-copias').textContent = String(copias);
  // Sin disabled: el foco del teclado se quedaría sin botón al llegar al tope.
  $('cfg-copias-menos').setAttribute('aria-disabled', String(copias <= COPIAS_MIN));
  $('cfg-copias-mas').setAttribute('aria-disabled', String(copias >= COPIAS_MAX));
}

function pintarImpresoras(lista, guardada) {
  const sel = $('cfg-impresora');
  if (lista.length === 0) {
    sel.replaceChildren(new Option('No hay impresoras instaladas en Windows', ''));
  } else {
    sel.replaceChildren(new Option('— Elige la impresora —', ''), ...lista.map((n) => new Option(n, n)));
  }
  // Una impresora guardada que ya no está deja la lista vacía: guardar entonces no guarda ninguna.
  sel.value = lista.includes(guardada) ? guardada : '';
}

export async function abrirConfigImpresion() {
  const dlg = $('dlg-config');
  if (dlg.open || abriendo) return;
  abriendo = true;
  try {
    await cargarConfigImpresion();
    const lista = await invocarLista('impresoras', (n) => typeof n === 'string');
    const c = configImp ?? {};
    pintarImpresoras(lista, c.impresora);
    copias = acotarCopias(c.copias ?? 1);
    pintarCopias();
    marcar('cfg-al-vender', c.preguntar_copias === true ? 'si' : 'no');
    marcar('cfg-ancho', c.ancho_mm === 58 ? '58' : '80');
    $('cfg-cajon').checked = c.abrir_cajon !== false;
    $('cfg-logo').checked = c.imprimir_logo !== false;
    $('cfg-letra').checked = c.letra_grande === true;
    $('cfg-encabezado').value = typeof c.encabezado === 'string' ? c.encabezado : '';
    $('cfg-pie').value = typeof c.pie === 'string' ? c.pie : '';
    $('config-error').textContent = '';
    abrirDialogo(dlg, $('cfg-impresora'));
  } finally {
    abriendo = false;
  }
}

function formulario() {
  return {
    impresora: $('cfg-impresora').value || null,
    ancho_mm: radio('cfg-ancho') === '58' ? 58 : 80,
    copias,
    preguntar_copias: radio('cfg-al-vender') === 'si',
    abrir_cajon: $('cfg-cajon').checked,
    imprimir_logo: $('cfg-logo').checked,
    letra_grande: $('cfg-letra').checked,
    encabezado: $('cfg-encabezado').value,
    pie: $('cfg-pie').value,
  };
}

async function guardar() {
  const cambios = formulario();
  try {
    await guardarCambiosConfig(cambios);
  } catch (e) {
    $('config-error').textContent = sinPrefijoRed(e);
    return;
  }
  $('dlg-config').close('guardado');
  avisar(...avisoImpresionGuardada(cambios.impresora));
}

// Lo del formulario queda guardado aunque luego se cancele: la prueba imprime con eso.
async function imprimirPrueba() {
  const boton = $('cfg-prueba');
  $('config-error').textContent = '';
  boton.disabled = true;
  try {
    await guardarCambiosConfig(formulario());
    await invocar('imprimir_prueba', {});
    avisar('Prueba enviada', 'Revisa la impresora.');
  } catch (e) {
    $('config-error').textContent = sinPrefijoRed(e);
  } finally {
    boton.disabled = false;
  }
}

export function iniciarDlgImpresion() {
  alConfirmar('dlg-config', guardar);
  $('abrir-config').addEventListener('click', abrirConfigImpresion);
  $('cfg-copias-menos').addEventListener('click', () => {
    copias = acotarCopias(copias - 1);
    pintarCopias();
  });
  $('cfg-copias-mas').addEventListener('click', () => {
    copias = acotarCopias(copias + 1);
    pintarCopias();
  });
  $('cfg-prueba').addEventListener('click', imprimirPrueba);
}
