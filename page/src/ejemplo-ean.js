// Ejemplo de etiqueta de balanza del diálogo de configuración adicional: 13 cifras en cuatro cajas
// (prefijo, PLU, valor y control). Puro: recibe el formato y devuelve cifra y rótulo de cada caja.

const KG = new Intl.NumberFormat('es-CO', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const PESO_EJEMPLO = 1.75; // kg
const IMPORTE_EJEMPLO = '17500'; // pesos
const PLU_EJEMPLO = '123';

// Como lo lee el núcleo: menos de 5 es 4, más de 6 es 6.
function digitosPlu(n) {
  const x = Number(n);
  if (!(x >= 5)) return 4;
  return x > 6 ? 6 : Math.trunc(x);
}

export function pintarEjemploEan(ean = {}) {
  const prefijos = Array.isArray(ean.prefijos) ? ean.prefijos : [];
  const prefijo = prefijos.length > 0 ? String(prefijos[0]) : '20';
  const p = digitosPlu(ean.digitos_plu ?? 5);
  const n = 10 - p; // cifras del valor
  let valor;
  if (ean.contenido === 'IMPORTE') {
    valor = { parte: 'valor', cifra: IMPORTE_EJEMPLO.padStart(n, '0').slice(-n), rotulo: `Importe (${n})` };
  } else {
    const decimales = Number.isInteger(Number(ean.decimales)) ? Number(ean.decimales) : 3;
    const entero = Math.round(PESO_EJEMPLO * 10 ** decimales);
    valor = { parte: 'valor', cifra: String(entero).padStart(n, '0'), rotulo: `Peso (${n}) = ${KG.format(PESO_EJEMPLO)} kg` };
  }
  return [
    { parte: 'prefijo', cifra: prefijo, rotulo: 'Prefijo (2)' },
    { parte: 'plu', cifra: PLU_EJEMPLO.padStart(p, '0'), rotulo: `PLU (${p})` },
    valor,
    { parte: 'control', cifra: '·', rotulo: 'Control (1)' },
  ];
}
