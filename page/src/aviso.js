// Burbuja de aviso: una a la vez; la nueva reemplaza a la anterior y se va sola a los 3,2 s.
let temporizador = 0;

export function avisar(titulo, detalle = '') {
  const caja = document.getElementById('aviso');
  document.getElementById('aviso-titulo').textContent = titulo ?? '';
  document.getElementById('aviso-detalle').textContent = detalle ?? '';
  // Ocultar y mostrar de nuevo reinicia la animación de entrada aunque ya estuviera a la vista.
  caja.hidden = true;
  void caja.offsetWidth;
  caja.hidden = false;
  clearTimeout(temporizador);
  temporizador = setTimeout(() => { caja.hidden = true; }, 3200);
}
