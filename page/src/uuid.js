// Ids de versión 7 en la forma de los de la caja: 48 bits de milisegundos de la época, la versión, azar.
// Una entrega en consignación lleva el suyo desde la página para que un reintento nombre la misma.
export function uuidV7(ahora = Date.now(), azar = crypto.getRandomValues(new Uint8Array(10))) {
  const b = new Uint8Array(16);
  let t = ahora;
  for (let i = 5; i >= 0; i--) {
    b[i] = t % 256;
    t = Math.floor(t / 256);
  }
  b.set(azar, 6);
  b[6] = 0x70 | (b[6] & 0x0f);
  b[8] = 0x80 | (b[8] & 0x3f);
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}
