// Fechas de calendario en Colombia (America/Bogota), como "AAAA-MM-DD".
const DIA_BOGOTA = new Intl.DateTimeFormat('en-US', { timeZone: 'America/Bogota', year: 'numeric', month: 'numeric', day: 'numeric' });

// El día de `ahora` en Bogotá, más `dias`.
export function fechaMasDias(ahora, dias) {
  const partes = Object.fromEntries(DIA_BOGOTA.formatToParts(new Date(ahora)).map((p) => [p.type, p.value]));
  const fecha = new Date(Date.UTC(Number(partes.year), Number(partes.month) - 1, Number(partes.day) + dias));
  return fecha.toISOString().slice(0, 10);
}

export function hoyColombia(ahora = Date.now()) {
  return fechaMasDias(ahora, 0);
}
