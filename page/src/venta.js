// La vista de venta: catálogo a la izquierda, hojas y carrito a la derecha.
import { invocar } from './puente.js';
import { conectarRepreciado, cargarCostoSucursal, aplicarListaTercero } from './lista-precio.js';
import { recalcularTarjetasVisibles, ponerBaseFotos } from './grilla.js';
import {
  iniciarCarrito, pintarCarrito, recalcularCarritoPorLista, resolverConsumidorFinal, cargarDescorche, hojaActual, venta,
} from './carrito.js';
import { iniciarCliente } from './cliente.js';
import {
  iniciarCatalogo, cargarCategorias, buscar, mostrarBotonDemo, sincronizarCatalogo, vaciarGrilla,
} from './catalogo.js';
import { iniciarAtajos } from './atajos.js';

let iniciada = false;

// Oyentes y conexiones, una sola vez por página.
export function iniciarVenta() {
  if (iniciada) return;
  iniciada = true;
  conectarRepreciado({ recalcularTarjetasVisibles, recalcularCarritoPorLista });
  iniciarCarrito();
  iniciarCliente();
  iniciarCatalogo();
  iniciarAtajos();
}

// Lo que corre cada vez que se entra a la vista de venta, ya visible.
export async function entrarCatalogoYCarrito() {
  iniciarVenta();
  let sesion = null;
  try {
    sesion = await invocar('estado_sesion', {});
  } catch {
    sesion = null;
  }
  ponerBaseFotos(sesion?.api);
  pintarCarrito();
  mostrarBotonDemo();
  await cargarCostoSucursal();
  await resolverConsumidorFinal();
  await cargarDescorche();
  await aplicarListaTercero(hojaActual().cliente, { recalcularCarrito: false });
  await cargarCategorias();
  await buscar(document.getElementById('buscar').value, false);
  sincronizarCatalogo({ silencioso: true });
}

// Al cerrar sesión: la grilla se vacía y olvida su filtro (la próxima entrada la pinta entera) y el
// descorche queda apagado hasta que el núcleo lo confirme de nuevo. Las hojas siguen en memoria.
export function salirCatalogoYCarrito() {
  vaciarGrilla();
  venta.descorche.activo = false;
  pintarCarrito();
}
