// Reglas del foco del teclado que no son de una región en particular.
import { vistaVisible } from './vistas.js';
import { hayDialogoAbierto } from './dialogos.js';

// Los atajos globales valen solo en la vista de venta y sin un diálogo abierto.
export function atajosActivos() {
  return vistaVisible('vista-pos') && !hayDialogoAbierto();
}

export function iniciarFoco() {
  // La píldora de sede y turno es un role="button" sobre un div: Enter y Espacio valen como clic.
  const sede = document.getElementById('barra-sede');
  sede.addEventListener('keydown', (evento) => {
    if (evento.key !== 'Enter' && evento.key !== ' ') return;
    evento.preventDefault();
    sede.click();
  });
}
