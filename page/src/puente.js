// Única puerta hacia el núcleo: nombre del comando y un objeto de argumentos; la promesa
// se rechaza con el texto de error del núcleo.
export function invocar(nombre, args = {}) {
  return window.tindali.invocar(nombre, args);
}

// Un comando que responde una lista, cuando no poder leerla cuenta como lista vacía (monederos,
// empleados, impresoras): solo quedan los elementos que `valido` acepta.
export async function invocarLista(nombre, valido = () => true) {
  try {
    const r = await invocar(nombre, {});
    return Array.isArray(r) ? r.filter(valido) : [];
  } catch {
    return [];
  }
}
