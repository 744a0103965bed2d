// Las tres vistas de la página; solo una se ve a la vez.

export const VISTAS = ['vista-login', 'vista-sucursal', 'vista-pos'];

export function mostrar(vista) {
  if (!VISTAS.includes(vista)) throw new Error(`Vista desconocida: ${vista}`);
  for (const id of VISTAS) document.getElementById(id).hidden = id !== vista;
  // El buscador es el hogar del foco en la vista de venta. Con un diálogo modal
  // abierto el resto de la página es inerte y este focus() no hace nada.
  if (vista === 'vista-pos') enfocarBuscar();
}

export function vistaVisible(id) {
  return !document.getElementById(id).hidden;
}

export function enfocarBuscar() {
  document.getElementById('buscar').focus();
}
