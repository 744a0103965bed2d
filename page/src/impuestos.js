// Impuestos de un producto. El de la balanza llega sin lista de impuestos: vale su tarifa_iva como un "IVA".
export function impuestosDe(producto) {
  const lista = producto?.impuestos;
  if (Array.isArray(lista) && lista.length > 0) return lista;
  const tarifa = Number(producto?.tarifa_iva);
  return tarifa > 0 ? [{ nombre: 'IVA', tarifa }] : [];
}
