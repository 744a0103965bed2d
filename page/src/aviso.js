// El aviso flotante de la página: un título y un detalle, escritos como texto.
let reloj = 0;

export function avisar(titulo, detalle = '') {
  const caja = document.getElementById('aviso');
  document.getElementById('aviso-titulo').textContent = titulo;
  document.getElementById('aviso-detalle').textContent = detalle;
  caja.hidden = false;
  clearTimeout(reloj);
  reloj = setTimeout(() => { caja.hidden = true; }, 3500);
}
