// Diálogo para crear un cliente en Tindali (el "+" verde junto al cliente de la venta). Necesita red:
// sin ella el núcleo explica que mientras tanto se vende a Consumidor Final.
import { invocar } from './puente.js';
import { abrirDialogo, alConfirmar } from './dialogos.js';
import { avisar } from './aviso.js';
import { manejarSesion } from './ganchos.js';
import { elegirCliente } from './cliente.js';
import { sinPrefijoRed } from './textos-sesion.js';

const $ = (id) => document.getElementById(id);
const CAMPOS = ['cli-documento', 'cli-nombres', 'cli-apellidos', 'cli-celular', 'cli-correo', 'cli-direccion'];

// El tipo de documento conserva la última elección.
export function abrirClienteNuevo() {
  const dlg = $('dlg-cliente');
  if (dlg.open) return;
  for (const id of CAMPOS) $(id).value = '';
  $('cliente-error').textContent = '';
  abrirDialogo(dlg, $('cli-documento'));
}

// El formulario no llega aquí sin documento, nombre y un correo bien escrito (validación del navegador).
async function guardar(evento) {
  const boton = evento?.submitter ?? $('cliente-form').querySelector('button[type="submit"]');
  boton.disabled = true;
  $('cliente-error').textContent = '';
  try {
    const c = await invocar('crear_tercero', {
      datos: {
        id_tipo_identificacion: Number($('cli-tipo').value),
        num_identificacion: $('cli-documento').value,
        primer_nombre: $('cli-nombres').value,
        primer_apellido: $('cli-apellidos').value,
        celular: $('cli-celular').value,
        correo: $('cli-correo').value,
        direccion: $('cli-direccion').value,
      },
    });
    $('dlg-cliente').close('creado');
    elegirCliente(c);
    avisar('Cliente creado', `${c?.nombre ?? ''} quedó guardado en Tindali.`);
  } catch (e) {
    if (!manejarSesion(e)) $('cliente-error').textContent = sinPrefijoRed(e);
  } finally {
    boton.disabled = false;
  }
}

export function iniciarDlgCliente() {
  alConfirmar('dlg-cliente', guardar);
  $('cliente-nuevo').addEventListener('click', abrirClienteNuevo);
}
