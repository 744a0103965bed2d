// Reloj de la barra: hora de Bogotá al estilo es-CO, cada 15 s.
const FORMATO = new Intl.DateTimeFormat('es-CO', { timeZone: 'America/Bogota', hour: 'numeric', minute: '2-digit' });

function pintar() {
  document.getElementById('reloj').textContent = FORMATO.format(new Date());
}

export function iniciarReloj() {
  pintar();
  setInterval(pintar, 15_000);
}
