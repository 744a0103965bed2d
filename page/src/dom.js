// Piezas pequeñas para armar elementos: todo texto entra como texto, nunca como HTML.
const SVG = 'http://www.w3.org/2000/svg';

export function icono(nombre) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('class', 'i');
  svg.setAttribute('aria-hidden', 'true');
  const uso = document.createElementNS(SVG, 'use');
  uso.setAttribute('href', `#i-${nombre}`);
  svg.appendChild(uso);
  return svg;
}

export function el(etiqueta, clase, ...hijos) {
  const e = document.createElement(etiqueta);
  if (clase) e.className = clase;
  for (const h of hijos) if (h !== null && h !== undefined) e.append(h);
  return e;
}

// Escribe solo si cambió, para no rehacer lo que ya se ve.
export function ponerTexto(e, texto) {
  if (e.textContent !== texto) e.textContent = texto;
}

export function ponerAtributo(e, nombre, valor) {
  if (valor === null) {
    if (e.hasAttribute(nombre)) e.removeAttribute(nombre);
  } else if (e.getAttribute(nombre) !== valor) e.setAttribute(nombre, valor);
}

export function ponerOculto(e, oculto) {
  if (e.hidden !== oculto) e.hidden = oculto;
}

// Deja en `padre` exactamente `nodos`, en ese orden, tocando solo lo que difiere: un nodo que ya está
// en su sitio no se mueve (moverlo obligaría a recalcular su estilo y su disposición).
export function ponerHijos(padre, nodos) {
  const queridos = new Set(nodos);
  let actual = padre.firstChild;
  let cambio = false;
  for (const n of nodos) {
    while (actual && !queridos.has(actual)) {
      const siguiente = actual.nextSibling;
      actual.remove();
      actual = siguiente;
      cambio = true;
    }
    if (actual === n) {
      actual = actual.nextSibling;
    } else {
      padre.insertBefore(n, actual);
      cambio = true;
    }
  }
  while (actual) {
    const siguiente = actual.nextSibling;
    actual.remove();
    actual = siguiente;
    cambio = true;
  }
  return cambio;
}
