// Puntos donde los módulos del catálogo, el carrito y los ajustes enchufan lo suyo a la sesión,
// sin tocar sesion.js: cada uno registra su función al cargar.
//
// alEntrarVenta(fn, { fase }) — al entrar a la vista de venta, en este orden:
//   fase 'vista': pintar el carrito y olvidar el filtro del catálogo (antes de leer nada);
//   (aquí la sesión lee los costos de la sede)
//   fase 'local': descorche, consumidor final, lista del cliente de la hoja, categorías y
//     búsqueda vacía, ajustes de impresión — solo la base local, así se vende sin red;
//   luego la sesión refresca el turno y arranca el latido.
// alSincronizarCatalogo(fn) — sincronización silenciosa del catálogo: al entrar (tras el latido)
//   y cada 30 latidos en línea.
// alIrALogin(fn) — al volver a la entrada: apagar el descorche, vaciar la grilla, etc.
// Dentro de una fase las funciones corren en el orden en que se registraron, una tras otra.

const registros = { vista: [], local: [], catalogo: [], login: [] };

export function alEntrarVenta(fn, { fase = 'local' } = {}) {
  if (fase !== 'vista' && fase !== 'local') throw new Error(`Fase desconocida: ${fase}`);
  registros[fase].push(fn);
}

export function alSincronizarCatalogo(fn) {
  registros.catalogo.push(fn);
}

export function alIrALogin(fn) {
  registros.login.push(fn);
}

// Un paso que falla no impide los siguientes: la caja debe quedar lista para vender igual.
export async function correr(cual, ...args) {
  for (const fn of registros[cual]) {
    try {
      await fn(...args);
    } catch (e) {
      console.error(e);
    }
  }
}
