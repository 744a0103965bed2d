// Única puerta hacia el núcleo: nombre del comando y un objeto de argumentos; la promesa
// se rechaza con el texto de error del núcleo.
export function invocar(nombre, args = {}) {
  return window.tindali.invocar(nombre, args);
}
