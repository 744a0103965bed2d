// Generado por page/empaquetar.sh a partir de page/src/: no se edita a mano.

// src/vistas.js
var VISTAS = ["vista-login", "vista-sucursal", "vista-pos"];
function mostrar(vista) {
  if (!VISTAS.includes(vista)) throw new Error(`Vista desconocida: ${vista}`);
  for (const id of VISTAS) document.getElementById(id).hidden = id !== vista;
  if (vista === "vista-pos") enfocarBuscar();
}
function vistaVisible(id) {
  return !document.getElementById(id).hidden;
}
function enfocarBuscar() {
  document.getElementById("buscar").focus();
}

// src/dialogos.js
var acciones = /* @__PURE__ */ new Map();
function alConfirmar(idDialogo, accion) {
  acciones.set(idDialogo, accion);
}
function abrirDialogo(dialogo, campo2) {
  dialogo.returnValue = "";
  dialogo.showModal();
  if (campo2) campo2.focus();
}
function hayDialogoAbierto() {
  return document.querySelector("dialog[open]") !== null;
}
function alHacerClic(evento) {
  const boton2 = evento.target.closest("[data-cerrar-dialogo]");
  const dialogo = boton2 && boton2.closest("dialog");
  if (dialogo && dialogo.open) dialogo.close("cancelar");
}
function alEnviar(evento) {
  const form = evento.target;
  const dialogo = form.closest("dialog");
  if (!dialogo || form.method !== "dialog") return;
  if (evento.submitter && evento.submitter.value === "cancelar") return;
  evento.preventDefault();
  const accion = acciones.get(dialogo.id);
  if (accion) accion(evento);
}
function alCancelar(evento) {
  const dialogo = evento.target;
  if (dialogo.localName !== "dialog") return;
  evento.preventDefault();
  if (!dialogo.hasAttribute("data-obligatorio")) dialogo.close("cancelar");
}
function alPresionarTecla(evento) {
  if (evento.key === "Escape" && document.querySelector("dialog[open][data-obligatorio]")) {
    evento.preventDefault();
  }
}
function alCerrar(evento) {
  if (evento.target.localName === "dialog" && vistaVisible("vista-pos")) enfocarBuscar();
}
function iniciarDialogos() {
  document.addEventListener("click", alHacerClic);
  document.addEventListener("submit", alEnviar);
  document.addEventListener("cancel", alCancelar, true);
  document.addEventListener("keydown", alPresionarTecla, true);
  document.addEventListener("close", alCerrar, true);
}

// src/foco.js
function atajosActivos() {
  return vistaVisible("vista-pos") && !hayDialogoAbierto();
}
function iniciarFoco() {
  const sede = document.getElementById("barra-sede");
  sede.addEventListener("keydown", (evento) => {
    if (evento.key !== "Enter" && evento.key !== " ") return;
    evento.preventDefault();
    sede.click();
  });
}

// src/reloj.js
var FORMATO = new Intl.DateTimeFormat("es-CO", { timeZone: "America/Bogota", hour: "numeric", minute: "2-digit" });
function pintar() {
  document.getElementById("reloj").textContent = FORMATO.format(/* @__PURE__ */ new Date());
}
function iniciarReloj() {
  pintar();
  setInterval(pintar, 15e3);
}

// src/puente.js
function invocar(nombre, args = {}) {
  return window.tindali.invocar(nombre, args);
}

// src/estado.js
var sesion = null;
var turno = null;
var enLinea = false;
function ponerSesion(s) {
  sesion = s && typeof s === "object" ? s : null;
}
function ponerTurno(t) {
  turno = t && typeof t === "object" ? t : null;
}
function marcarEnLinea(valor) {
  enLinea = valor === true;
}
function exigeTurno() {
  const p = sesion?.usuario?.pedir_base;
  return p === "SI" || p === "GLOBAL";
}

// src/ganchos.js
var registros = { vista: [], local: [], catalogo: [], login: [] };
function alEntrarVenta(fn, { fase = "local" } = {}) {
  if (fase !== "vista" && fase !== "local") throw new Error(`Fase desconocida: ${fase}`);
  registros[fase].push(fn);
}
function alSincronizarCatalogo(fn) {
  registros.catalogo.push(fn);
}
function alIrALogin(fn) {
  registros.login.push(fn);
}
async function correr(cual, ...args) {
  for (const fn of registros[cual]) {
    try {
      await fn(...args);
    } catch (e) {
      console.error(e);
    }
  }
}

// src/aviso.js
var temporizador = 0;
function avisar(titulo, detalle = "") {
  const caja2 = document.getElementById("aviso");
  document.getElementById("aviso-titulo").textContent = titulo ?? "";
  document.getElementById("aviso-detalle").textContent = detalle ?? "";
  caja2.hidden = true;
  void caja2.offsetWidth;
  caja2.hidden = false;
  clearTimeout(temporizador);
  temporizador = setTimeout(() => {
    caja2.hidden = true;
  }, 3200);
}

// src/impuestos.js
function impuestosDe(producto) {
  const lista2 = producto?.impuestos;
  if (Array.isArray(lista2) && lista2.length > 0) return lista2;
  const tarifa = Number(producto?.tarifa_iva);
  return tarifa > 0 ? [{ nombre: "IVA", tarifa }] : [];
}

// src/lista-precio.js
var SVG = "http://www.w3.org/2000/svg";
var sucursalCosto = { responsable_iva: "SI", costo_con_iva_sin_ico: "NO" };
var reglasListaTercero = null;
var repreciado = { recalcularTarjetasVisibles: null, recalcularCarritoPorLista: null };
function conectarRepreciado({ recalcularTarjetasVisibles: recalcularTarjetasVisibles2, recalcularCarritoPorLista: recalcularCarritoPorLista2 } = {}) {
  if (recalcularTarjetasVisibles2) repreciado.recalcularTarjetasVisibles = recalcularTarjetasVisibles2;
  if (recalcularCarritoPorLista2) repreciado.recalcularCarritoPorLista = recalcularCarritoPorLista2;
}
function num(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}
function motor() {
  return globalThis.MotorPrecio ?? null;
}
async function cargarCostoSucursal() {
  try {
    const r = await invocar("config_costo_sucursal", {});
    const texto2 = (v, antes) => typeof v === "string" ? v : antes;
    sucursalCosto = {
      responsable_iva: texto2(r?.responsable_iva, sucursalCosto.responsable_iva),
      costo_con_iva_sin_ico: texto2(r?.costo_con_iva_sin_ico, sucursalCosto.costo_con_iva_sin_ico)
    };
  } catch {
  }
  return sucursalCosto;
}
function costoListaDe(producto) {
  const costo = num(producto?.precio_compra);
  if (!(costo > 0)) return 0;
  if (sucursalCosto.costo_con_iva_sin_ico === "SI" || sucursalCosto.responsable_iva === "NO") return costo;
  const tasas = impuestosDe(producto).reduce((s, imp) => s + num(imp?.tarifa), 0);
  return costo + costo * tasas / 100;
}
function porcentajeTexto(pct) {
  return String(Number(num(pct).toPrecision(12)));
}
function textoCalculoLista(tipo, pct) {
  if (tipo === "PRECIO_COMPRA") return "Costo";
  if (tipo === "MARGEN_COMPRA") return `Costo +${porcentajeTexto(pct)}%`;
  return num(pct) > 0 ? `-${porcentajeTexto(pct)}%` : "";
}
function redondearPeso(x) {
  return Math.round(Number(x.toPrecision(15))) + 0;
}
function resolverPrecioProducto(producto, lista2) {
  const antes = num(lista2 ? lista2.precio : producto?.precio);
  const sinLista = { precio: antes, precioBase: antes, origen: lista2 ? "ESCALA" : "BASE", badge: "" };
  const m = motor();
  const reglas = reglasListaTercero;
  if (!reglas || !m) return sinLista;
  const ajustes = {
    id: reglas.id,
    redondeo: reglas.r,
    base_calculo: reglas.base_calculo,
    permitir_bajo_costo: reglas.permitir_bajo_costo
  };
  const costo = costoListaDe(producto);
  const id = producto?.id_producto !== void 0 && producto?.id_producto !== null && producto?.id_producto !== "" ? producto.id_producto : producto?.id;
  let r = m.calcularPrecioLinea({
    lista: ajustes,
    reglas,
    precio_venta: antes,
    producto: { id, id_categoria: producto?.id_categoria, id_marca: producto?.id_marca, precio_compra: costo },
    linea: null
  });
  if (r.origen_precio === "LISTA") r = m.aplicarPisoCosto(r, costo, reglas);
  if (r.origen_precio !== "LISTA" && r.origen_precio !== "PISO_COSTO") return sinLista;
  return {
    precio: lista2 ? r.precio : redondearPeso(r.precio),
    precioBase: antes,
    origen: r.origen_precio,
    badge: r.origen_precio === "PISO_COSTO" ? "Costo" : textoCalculoLista(r.tipo_calculo, r.porcentaje_aplicado)
  };
}
function nombreLista(reglas) {
  const n = typeof reglas?.nombre === "string" ? reglas.nombre.trim() : "";
  return n || "Lista de precio";
}
function textoResumenListaTercero(reglas) {
  if (!reglas) return null;
  const partes2 = [];
  const m = motor();
  if (reglas.g !== void 0 && reglas.g !== null && m) {
    const general = m.elegirRegla(reglas, {}, null);
    const texto2 = general ? textoCalculoLista(general.tipo_calculo, general.porcentaje_descuento) : "";
    if (texto2) partes2.push(`${texto2} general`);
  }
  let cuenta = 0;
  for (const letra of ["p", "c", "m"]) {
    const mapa = reglas[letra];
    if (mapa && typeof mapa === "object") cuenta += Object.values(mapa).filter((v) => v !== null && v !== void 0).length;
  }
  if (cuenta > 0) partes2.push(`${cuenta} ${cuenta === 1 ? "regla" : "reglas"} por producto/categor\xEDa/marca`);
  return `${nombreLista(reglas)}: ${partes2.length ? partes2.join(" \xB7 ") : "sin descuentos configurados"}`;
}
function pintarResumenListaTercero() {
  const el2 = document.getElementById("tlp-resumen");
  if (!el2) return;
  const texto2 = textoResumenListaTercero(reglasListaTercero);
  if (texto2 === null) {
    el2.hidden = true;
    el2.replaceChildren();
    return;
  }
  const icono3 = document.createElementNS(SVG, "svg");
  icono3.setAttribute("class", "i");
  icono3.setAttribute("aria-hidden", "true");
  const uso = document.createElementNS(SVG, "use");
  uso.setAttribute("href", "#i-etiqueta");
  icono3.appendChild(uso);
  const span = document.createElement("span");
  span.textContent = texto2;
  el2.replaceChildren(icono3, span);
  el2.hidden = false;
}
function identidad(reglas) {
  return reglas ? JSON.stringify([reglas.id ?? null, reglas.v ?? null]) : "ninguna";
}
var turno2 = 0;
async function aplicarListaTercero(cliente, { recalcularCarrito = true } = {}) {
  const mio = ++turno2;
  let nuevas = null;
  const id = cliente?.id;
  if (id !== void 0 && id !== null && id !== "") {
    try {
      const r = await invocar("lista_precio_tercero", { idTercero: id });
      nuevas = r && typeof r === "object" ? r : null;
    } catch {
    }
  }
  if (mio !== turno2) return false;
  const cambio = identidad(reglasListaTercero) !== identidad(nuevas);
  reglasListaTercero = nuevas;
  pintarResumenListaTercero();
  if (cambio) repreciado.recalcularTarjetasVisibles?.();
  if (recalcularCarrito) repreciado.recalcularCarritoPorLista?.();
  return true;
}
function olvidarListaTercero() {
  turno2 += 1;
  reglasListaTercero = null;
  pintarResumenListaTercero();
}

// src/textos-sesion.js
var ROLES = { ADMINISTRADOR: "Administrador", VENDEDOR: "Vendedor" };
function rolTexto(rol) {
  if (typeof rol !== "string") return "";
  return ROLES[rol.toUpperCase()] ?? rol;
}
function palabras(nombre) {
  return typeof nombre === "string" ? nombre.trim().split(/\s+/).filter(Boolean) : [];
}
function iniciales(nombre) {
  const p = palabras(nombre).slice(0, 2);
  return p.length ? p.map((w) => [...w][0].toUpperCase()).join("") : "?";
}
function primerNombre(nombre) {
  return palabras(nombre)[0] ?? "";
}
function instanteTurno(fecha) {
  if (typeof fecha !== "string" || fecha.trim() === "") return NaN;
  const t = fecha.trim().replace(/Z$/i, "-05:00");
  return Date.parse(t);
}
function textoTurno(turno4, ahora = Date.now()) {
  if (!turno4) return "Sin turno";
  const desde = instanteTurno(turno4.fecha_creacion);
  if (!Number.isFinite(desde)) return "Turno abierto";
  const min = Math.max(0, Math.round((ahora - desde) / 6e4));
  if (min < 60) return `Turno abierto \xB7 ${min} min`;
  return `Turno abierto \xB7 ${Math.floor(min / 60)} h ${min % 60} min`;
}
function cifra(v) {
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "string" && v.trim() !== "" && Number.isFinite(Number(v))) return Number(v);
  return null;
}
function baseTurno(turno4) {
  return cifra(turno4?.monto) ?? cifra(turno4?.monto_apertura) ?? 0;
}
function cuentasCierre(preview, turno4) {
  const servidor = preview?.servidor;
  const local = preview?.local ?? {};
  const base = baseTurno(turno4);
  const nube = cifra(servidor?.esperado_individual) ?? cifra(servidor?.resumen_individual?.monto_teorico) ?? base;
  const efectivo = cifra(local.efectivo) ?? 0;
  const otros = cifra(local.otros_medios) ?? 0;
  const sinSubir = cifra(local.ventas) ?? cifra(preview?.pendientes) ?? 0;
  return { base, efectivo, otros, esperado: nube + efectivo, sinSubir };
}
function notaPendientes(n) {
  if (!(n > 0)) return "";
  const una = n === 1;
  return `${n} ${una ? "venta" : "ventas"} de esta caja a\xFAn no ${una ? "ha subido" : "han subido"} a Tindali; ya est\xE1n sumadas en el esperado.`;
}
function sinPrefijoRed(texto2) {
  return String(texto2 ?? "").replace(/^SIN_RED:\s*/, "");
}

// src/numeros.js
var ENTERO = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 0, useGrouping: "always" });
var DOS_DECIMALES = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 2, useGrouping: "always" });
function finito(n) {
  const x = typeof n === "number" ? n : Number(n);
  return Number.isFinite(x) ? x : 0;
}
function redondearA(n, decimales) {
  const f = 10 ** decimales;
  return Math.round(Number((finito(n) * f).toPrecision(15))) / f + 0;
}
function pesos(n) {
  return "$" + ENTERO.format(redondearA(n, 0));
}
function soloDigitos(texto2) {
  const digitos = String(texto2 ?? "").replace(/\D/g, "");
  return digitos === "" ? 0 : Number(digitos);
}
function digitosAgrupados(texto2) {
  const digitos = String(texto2 ?? "").replace(/\D/g, "");
  return digitos === "" ? "" : ENTERO.format(BigInt(digitos));
}
function enlazarCampoPesos(campo2) {
  campo2.addEventListener("input", () => {
    const antes = campo2.value;
    const cursor = campo2.selectionStart ?? antes.length;
    const cifrasDespues = antes.slice(cursor).replace(/\D/g, "").length;
    const nuevo = digitosAgrupados(antes);
    if (nuevo === antes) return;
    campo2.value = nuevo;
    let pos = nuevo.length;
    for (let vistas = 0; pos > 0 && vistas < cifrasDespues; pos--) {
      if (/\d/.test(nuevo[pos - 1])) vistas++;
    }
    while (pos > 0 && !/\d/.test(nuevo[pos - 1]) && cifrasDespues > 0) pos--;
    campo2.setSelectionRange?.(pos, pos);
  });
}
function leerCantidad(texto2) {
  let t = String(texto2 ?? "").trim();
  if (t.includes(",")) t = t.replace(/\./g, "").replace(",", ".");
  const m = /^(?:\d+(?:\.\d*)?|\.\d+)/.exec(t);
  return m ? Number(m[0]) : 0;
}
function cantidadTexto(n) {
  return String(redondearA(n, 3)).replace(".", ",");
}
function existenciaTexto(n) {
  return DOS_DECIMALES.format(redondearA(n, 2));
}
function precioTarjeta(n) {
  return ENTERO.format(redondearA(n, 0));
}

// src/estado-sync.js
var pendientesSync = 0;
async function actualizarEstado() {
  try {
    const n = await invocar("pendientes_sync", {});
    pendientesSync = Number.isFinite(n) ? n : 0;
  } catch {
  }
  const boton2 = document.getElementById("estado-sync");
  boton2.toggleAttribute("data-en-linea", enLinea);
  const base = enLinea ? "En l\xEDnea" : "Sin conexi\xF3n";
  document.getElementById("estado-texto").textContent = pendientesSync > 0 ? `${base} \xB7 ${pendientesSync} por subir` : base;
  boton2.title = pendientesSync > 0 ? `${pendientesSync} ventas pendientes \xB7 Toca para reintentar subida` : "Toca para actualizar cat\xE1logo";
}
async function subirPendientes({ silencioso = true } = {}) {
  let r;
  try {
    r = await invocar("sincronizar_pendientes", {});
  } catch (e) {
    if (manejarSesion(e)) return;
    if (String(e).startsWith("comando desconocido")) return;
    if (!silencioso) throw e;
    return;
  }
  if (r?.ocupado) return;
  if (typeof r?.sin_red === "boolean") marcarEnLinea(!r.sin_red);
  await actualizarEstado();
}

// src/menu-usuario.js
var acciones2 = /* @__PURE__ */ new Map();
function registrarAccion(nombre, fn) {
  acciones2.set(nombre, fn);
}
function cerrarMenu() {
  const menu = document.getElementById("menu-usuario");
  if (!menu || menu.hidden) return;
  menu.hidden = true;
  document.getElementById("avatar").setAttribute("aria-expanded", "false");
}
function alternarMenu() {
  const menu = document.getElementById("menu-usuario");
  const abrir = menu.hidden;
  menu.hidden = !abrir;
  document.getElementById("avatar").setAttribute("aria-expanded", String(abrir));
}
function alHacerClic2(evento) {
  const menu = document.getElementById("menu-usuario");
  const avatar = document.getElementById("avatar");
  if (avatar.contains(evento.target)) {
    alternarMenu();
    return;
  }
  if (!menu.hidden && !menu.contains(evento.target)) cerrarMenu();
  const boton2 = evento.target.closest("[data-accion]");
  const fn = boton2 && acciones2.get(boton2.dataset.accion);
  if (fn) {
    cerrarMenu();
    fn(evento);
  }
}
function iniciarMenu({ pedirApertura: pedirApertura2, pedirCierre: pedirCierre2, irASucursal: irASucursal2, salir: salir2 }) {
  registrarAccion("cerrar-turno", () => turno ? pedirCierre2() : pedirApertura2());
  registrarAccion("cambiar-sucursal", () => {
    if (turno) avisar("Cierra el turno primero", "El turno est\xE1 abierto en esta sucursal.");
    else irASucursal2();
  });
  registrarAccion("salir", () => salir2());
  document.addEventListener("click", alHacerClic2);
}

// src/turno.js
var $ = (id) => document.getElementById(id);
var esperadoCierre = 0;
async function refrescarTurno() {
  try {
    const r = await invocar("turno_activo", {});
    ponerTurno(r?.turno);
    marcarEnLinea(r?.sin_red !== true);
  } catch (e) {
    if (manejarSesion(e)) return;
    marcarEnLinea(false);
  }
  pintarTurno();
  await actualizarEstado();
  if (!turno && exigeTurno() && enLinea && sesion && vistaVisible("vista-pos")) pedirApertura();
}
function pintarTurno() {
  $("menu-turno").querySelector("span").textContent = turno ? "Cerrar turno" : "Abrir turno";
  const sede = $("barra-sede");
  if (turno) sede.dataset.turno = "abierto";
  else if (exigeTurno()) sede.dataset.turno = "falta";
  else delete sede.dataset.turno;
  $("barra-turno").textContent = textoTurno(turno);
}
function pedirApertura() {
  const dlg = $("dlg-abrir");
  if (dlg.open) return;
  const obligatorio = exigeTurno();
  $("abrir-titulo").textContent = obligatorio ? "Abre tu turno" : "Abrir turno";
  $("abrir-ahora-no").hidden = obligatorio;
  $("abrir-salir").hidden = !obligatorio;
  dlg.toggleAttribute("data-obligatorio", obligatorio);
  const sucursal = typeof sesion?.sucursal?.nombre === "string" && sesion.sucursal.nombre.trim();
  $("abrir-sub").textContent = `${sucursal || "Tu sucursal"} \xB7 cuenta el efectivo con el que empieza la caja.`;
  $("abrir-monto").value = "";
  $("abrir-error").textContent = "";
  abrirDialogo(dlg, $("abrir-monto"));
}
async function confirmarApertura(evento) {
  const boton2 = evento.submitter ?? $("abrir-form").querySelector('button[type="submit"]:not([value])');
  boton2.disabled = true;
  try {
    const r = await invocar("abrir_turno", { monto: soloDigitos($("abrir-monto").value) });
    ponerTurno(r?.turno);
    marcarEnLinea(true);
    $("dlg-abrir").close("abierto");
    pintarTurno();
    await actualizarEstado();
    avisar("Turno abierto", "Ya puedes vender.");
    enfocarBuscar();
  } catch (e) {
    if (!manejarSesion(e)) $("abrir-error").textContent = sinPrefijoRed(e);
  } finally {
    boton2.disabled = false;
  }
}
async function pedirCierre() {
  cerrarMenu();
  if (!turno) {
    pedirApertura();
    return;
  }
  $("cierre-error").textContent = "";
  $("cierre-monto").value = "";
  $("cierre-notas").value = "";
  $("cierre-diferencia").hidden = true;
  let preview;
  try {
    preview = await invocar("cierre_preview", {});
  } catch (e) {
    if (!manejarSesion(e)) avisar("No se pudo preparar el cierre", `${sinPrefijoRed(e)}. Cerrar el turno necesita internet.`);
    return;
  }
  const c = cuentasCierre(preview, turno);
  esperadoCierre = c.esperado;
  $("cierre-base").textContent = pesos(c.base);
  $("cierre-efectivo").textContent = pesos(c.efectivo);
  $("cierre-otros").textContent = pesos(c.otros);
  $("cierre-esperado").textContent = pesos(c.esperado);
  const nota = $("cierre-pendientes");
  nota.textContent = notaPendientes(c.sinSubir);
  nota.hidden = nota.textContent === "";
  const dlg = $("dlg-cierre");
  if (!dlg.open) abrirDialogo(dlg, $("cierre-monto"));
}
function diferenciaCierre() {
  const campo2 = $("cierre-monto");
  const fila = $("cierre-diferencia");
  if (campo2.value.trim() === "" || digitosAgrupados(campo2.value) === "") {
    fila.hidden = true;
    return;
  }
  const dif = soloDigitos(campo2.value) - esperadoCierre;
  if (dif === 0) {
    fila.dataset.signo = "cero";
    $("cierre-dif-texto").textContent = "La caja cuadra";
    $("cierre-dif-valor").textContent = "\u2713";
  } else if (dif > 0) {
    fila.dataset.signo = "mas";
    $("cierre-dif-texto").textContent = "Sobrante";
    $("cierre-dif-valor").textContent = pesos(dif);
  } else {
    fila.dataset.signo = "menos";
    $("cierre-dif-texto").textContent = "Faltante";
    $("cierre-dif-valor").textContent = pesos(-dif);
  }
  fila.hidden = false;
}
async function confirmarCierre(evento) {
  const campo2 = $("cierre-monto");
  if (digitosAgrupados(campo2.value) === "") {
    $("cierre-error").textContent = "Escribe el efectivo que contaste.";
    campo2.focus();
    return;
  }
  $("cierre-error").textContent = "";
  const boton2 = evento.submitter ?? $("cierre-form").querySelector('button[type="submit"]');
  boton2.disabled = true;
  try {
    await invocar("cerrar_turno", { monto: soloDigitos(campo2.value), notas: $("cierre-notas").value.trim() });
    $("dlg-cierre").close("cerrado");
    ponerTurno(null);
    pintarTurno();
    avisar("Turno cerrado", "El cierre qued\xF3 registrado en Tindali.");
    pedirApertura();
  } catch (e) {
    if (!manejarSesion(e)) $("cierre-error").textContent = sinPrefijoRed(e);
  } finally {
    boton2.disabled = false;
  }
}
function cerrarDialogosTurno() {
  for (const id of ["dlg-abrir", "dlg-cierre"]) {
    const dlg = $(id);
    if (dlg.open) dlg.close("cancelar");
  }
}
function alTocarSede() {
  if (turno) pedirCierre();
  else pedirApertura();
}
function iniciarTurno() {
  alConfirmar("dlg-abrir", confirmarApertura);
  alConfirmar("dlg-cierre", confirmarCierre);
  enlazarCampoPesos($("abrir-monto"));
  enlazarCampoPesos($("cierre-monto"));
  $("cierre-monto").addEventListener("input", diferenciaCierre);
  $("dlg-abrir").addEventListener("click", (e) => {
    const chip = e.target.closest("[data-base]");
    if (!chip) return;
    const monto = Number(chip.dataset.base);
    $("abrir-monto").value = monto === 0 ? "0" : digitosAgrupados(String(monto));
    $("abrir-monto").focus();
  });
  $("barra-sede").addEventListener("click", alTocarSede);
}

// src/latido.js
var INTERVALO_LATIDO = 2e4;
var LATIDOS_POR_CATALOGO = 30;
var temporizador2 = 0;
var latidosEnLinea = 0;
var enCurso = false;
var ultimoEnLinea = null;
function iniciarLatido() {
  clearInterval(temporizador2);
  ultimoEnLinea = null;
  temporizador2 = setInterval(latido, INTERVALO_LATIDO);
}
function detenerLatido() {
  clearInterval(temporizador2);
  temporizador2 = 0;
}
async function latido() {
  if (!sesion) {
    detenerLatido();
    return;
  }
  if (enCurso) return;
  enCurso = true;
  try {
    let r;
    try {
      r = await invocar("verificar_sesion", {});
    } catch {
      r = null;
    }
    if (!sesion) return;
    if (r === "cerrada") {
      irALogin(MENSAJE_SESION_CERRADA);
      return;
    }
    const antes = ultimoEnLinea ?? enLinea;
    ultimoEnLinea = r === "activa";
    marcarEnLinea(ultimoEnLinea);
    if (enLinea && !antes) {
      await refrescarTurno();
    } else {
      await actualizarEstado();
      pintarTurno();
    }
    if (!sesion) return;
    if (enLinea && pendientesSync > 0) await subirPendientes({ silencioso: true });
    if (enLinea) {
      latidosEnLinea += 1;
      if (latidosEnLinea % LATIDOS_POR_CATALOGO === 0) await correr("catalogo");
    }
  } finally {
    enCurso = false;
  }
}

// src/sesion.js
var SVG2 = "http://www.w3.org/2000/svg";
var MENSAJE_SESION_CERRADA = "Tu sesi\xF3n se cerr\xF3 desde Tindali. Vuelve a entrar para seguir vendiendo.";
var $2 = (id) => document.getElementById(id);
function manejarSesion(error) {
  if (error !== "SESION_CERRADA") return false;
  irALogin(MENSAJE_SESION_CERRADA);
  return true;
}
function irALogin(mensaje) {
  ponerSesion(null);
  ponerTurno(null);
  detenerLatido();
  olvidarListaTercero();
  correr("login");
  cerrarDialogosTurno();
  const pago = $2("pago");
  if (pago?.open) pago.close("cancelar");
  cerrarMenu();
  const aviso = $2("login-aviso");
  aviso.textContent = mensaje ?? "";
  aviso.hidden = !mensaje;
  $2("login-clave").value = "";
  $2("login-error").textContent = "";
  mostrar("vista-login");
  ($2("login-usuario").value !== "" ? $2("login-clave") : $2("login-usuario")).focus();
}
async function alEntrar(evento) {
  evento.preventDefault();
  const boton2 = $2("login-entrar");
  const error = $2("login-error");
  boton2.disabled = true;
  boton2.textContent = "Entrando\u2026";
  error.textContent = "";
  let r;
  try {
    r = await invocar("iniciar_sesion", {
      identificador: $2("login-usuario").value,
      clave: $2("login-clave").value,
      local: $2("login-local").checked
    });
  } catch (e) {
    error.textContent = String(e);
    return;
  } finally {
    boton2.disabled = false;
    boton2.textContent = "Entrar";
  }
  ponerSesion(r);
  ponerTurno(null);
  $2("login-clave").value = "";
  $2("login-aviso").hidden = true;
  if (sesion?.sucursal) await entrarPos();
  else irASucursal();
}
function icono(id) {
  const svg = document.createElementNS(SVG2, "svg");
  svg.setAttribute("class", "i");
  svg.setAttribute("aria-hidden", "true");
  const uso = document.createElementNS(SVG2, "use");
  uso.setAttribute("href", `#${id}`);
  svg.appendChild(uso);
  return svg;
}
function texto(v) {
  return typeof v === "string" ? v.trim() : typeof v === "number" ? String(v) : "";
}
function botonSucursal(s) {
  const b = document.createElement("button");
  b.type = "button";
  b.className = "sucursal-boton";
  const caja2 = document.createElement("span");
  caja2.className = "sucursal-icono";
  caja2.appendChild(icono("i-tienda"));
  const textos = document.createElement("span");
  textos.className = "sucursal-textos";
  const nombre = document.createElement("strong");
  nombre.textContent = texto(s?.nombre) || "Sucursal";
  const donde = document.createElement("span");
  donde.textContent = [texto(s?.ciudad), texto(s?.direccion)].filter(Boolean).join(" \xB7 ") || "Sucursal";
  textos.append(nombre, donde);
  b.append(caja2, textos, icono("i-flecha"));
  b.addEventListener("click", () => elegir(s, b));
  return b;
}
async function elegir(s, boton2) {
  const error = $2("sucursal-error");
  error.textContent = "";
  boton2.disabled = true;
  try {
    ponerSesion(await invocar("elegir_sucursal", { id: s?.id }));
    await entrarPos();
  } catch (e) {
    if (!manejarSesion(e)) error.textContent = String(e);
  } finally {
    boton2.disabled = false;
  }
}
function irASucursal() {
  cerrarMenu();
  $2("sucursal-saludo").textContent = `Hola, ${primerNombre(sesion?.usuario?.nombre)}. Elige d\xF3nde abres caja hoy.`;
  $2("sucursal-error").textContent = "";
  const lista2 = $2("sucursal-lista");
  const sucursales = Array.isArray(sesion?.sucursales) ? sesion.sucursales : [];
  if (sucursales.length === 0) {
    const p = document.createElement("p");
    p.className = "linea-error";
    p.textContent = "Tu usuario no tiene sucursales asignadas. P\xEDdele a un administrador que te asigne una en Tindali.";
    lista2.replaceChildren(p);
  } else {
    lista2.replaceChildren(...sucursales.map(botonSucursal));
  }
  mostrar("vista-sucursal");
  lista2.querySelector("button")?.focus();
}
function pintarUsuario() {
  const nombre = sesion?.usuario?.nombre;
  const sucursal = texto(sesion?.sucursal?.nombre);
  $2("barra-sucursal").textContent = sucursal || "Sucursal";
  $2("avatar").textContent = iniciales(nombre);
  $2("menu-avatar").textContent = iniciales(nombre);
  $2("menu-nombre").textContent = typeof nombre === "string" ? nombre : "";
  $2("menu-detalle").textContent = [rolTexto(sesion?.rol), sucursal].filter(Boolean).join(" \xB7 ");
  const sucursales = Array.isArray(sesion?.sucursales) ? sesion.sucursales : [];
  document.querySelector('[data-accion="cambiar-sucursal"]').hidden = sucursales.length < 2;
}
async function entrarPos() {
  mostrar("vista-pos");
  pintarUsuario();
  await correr("vista");
  await cargarCostoSucursal();
  await correr("local");
  await refrescarTurno();
  iniciarLatido();
  await correr("catalogo");
  await subirPendientes({ silencioso: true });
}
async function salir() {
  const habiaTurno = turno !== null;
  cerrarMenu();
  try {
    await invocar("cerrar_sesion", {});
  } catch (e) {
    avisar("No se pudo cerrar sesi\xF3n", String(e));
    return;
  }
  irALogin(habiaTurno ? "Cerraste sesi\xF3n. Tu turno sigue abierto en Tindali: al volver a entrar lo retomas." : void 0);
}
async function arrancar() {
  let desarrollo = false;
  try {
    desarrollo = await invocar("modo_desarrollo", {}) === true;
  } catch {
  }
  $2("login-local-fila").hidden = !desarrollo;
  $2("demo").hidden = !desarrollo;
  let guardada;
  try {
    guardada = await invocar("estado_sesion", {});
  } catch (e) {
    irALogin(String(e));
    return;
  }
  if (!guardada || typeof guardada !== "object") {
    irALogin();
    return;
  }
  ponerSesion(guardada);
  if (!guardada.sucursal) {
    irASucursal();
    return;
  }
  ponerTurno(guardada.turno);
  await entrarPos();
}
function iniciarSesion() {
  $2("login-form").addEventListener("submit", alEntrar);
  const clave = $2("login-clave");
  $2("ver-clave").addEventListener("click", () => {
    clave.type = clave.type === "password" ? "text" : "password";
    clave.focus();
  });
  $2("ver-clave").addEventListener("mousedown", (e) => e.preventDefault());
}

// src/dom.js
var SVG3 = "http://www.w3.org/2000/svg";
function icono2(nombre) {
  const svg = document.createElementNS(SVG3, "svg");
  svg.setAttribute("class", "i");
  svg.setAttribute("aria-hidden", "true");
  const uso = document.createElementNS(SVG3, "use");
  uso.setAttribute("href", `#i-${nombre}`);
  svg.appendChild(uso);
  return svg;
}
function el(etiqueta, clase, ...hijos) {
  const e = document.createElement(etiqueta);
  if (clase) e.className = clase;
  for (const h of hijos) if (h !== null && h !== void 0) e.append(h);
  return e;
}
function ponerTexto(e, texto2) {
  if (e.textContent !== texto2) e.textContent = texto2;
}
function ponerAtributo(e, nombre, valor) {
  if (valor === null) {
    if (e.hasAttribute(nombre)) e.removeAttribute(nombre);
  } else if (e.getAttribute(nombre) !== valor) e.setAttribute(nombre, valor);
}
function ponerOculto(e, oculto) {
  if (e.hidden !== oculto) e.hidden = oculto;
}

// src/venta-logica.js
var POR_PAGINA = 60;
var DOC_CONSUMIDOR_FINAL = "222222222222";
function num2(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}
function redondearPeso2(x) {
  return redondearA(x, 0);
}
function claveLinea(producto, lista2) {
  return lista2 ? `${producto.id}:${lista2.id}` : String(producto.id);
}
function unidadesPorPaquete(lista2) {
  const c = num2(lista2?.cantidad);
  return c > 0 ? c : 1;
}
function totalLista(pu, und, cp) {
  if (cp > 1) return redondearPeso2(und / cp * redondearPeso2(pu * cp));
  return redondearPeso2(pu * und);
}
function precioListaLinea(linea) {
  const p = num2(linea.precioLista);
  return p > 0 ? p : num2(linea.lista?.precio);
}
function totalLinea(linea) {
  if (linea.lista) return totalLista(precioListaLinea(linea), linea.cantidad, unidadesPorPaquete(linea.lista));
  return redondearPeso2(num2(linea.precio) * linea.cantidad);
}
function pasoLinea(linea) {
  return linea.lista && linea.modo !== "und" ? unidadesPorPaquete(linea.lista) : 1;
}
function nombreLista2(lista2) {
  const n = typeof lista2?.nombre === "string" ? lista2.nombre.trim() : "";
  return n || "Lista de precio";
}
function nombreLinea(linea) {
  return linea.lista ? `${nombreLista2(linea.lista)} - ${linea.producto.nombre}` : linea.producto.nombre;
}
function tarifaDescorche(linea) {
  return redondearPeso2(num2(linea.lista ? linea.lista.descorche : linea.producto?.descorche));
}
function cantDescorche(linea) {
  if (linea.lista) return Math.max(1, redondearPeso2(linea.cantidad / unidadesPorPaquete(linea.lista)));
  return linea.cantidad;
}
function lineaEnMesa(linea, descorche) {
  return Boolean(descorche.activo && linea.mesa && tarifaDescorche(linea) > 0);
}
function descorcheLinea(linea, descorche) {
  return lineaEnMesa(linea, descorche) ? redondearPeso2(tarifaDescorche(linea) * cantDescorche(linea)) : 0;
}
function modoGuardado(valor) {
  return valor === "MESA" ? "MESA" : "LLEVAR";
}
function calcular(hoja, descorche = { activo: false }) {
  let total = 0;
  let base = 0;
  let unidades = 0;
  let corcho = 0;
  let botellas = 0;
  for (const l of hoja.lineas.values()) {
    const t = totalLinea(l);
    total += t;
    base += t / (1 + num2(l.producto.tarifa_iva) / 100);
    unidades += l.cantidad;
    const d = descorcheLinea(l, descorche);
    corcho += d;
    if (d > 0) botellas += cantDescorche(l);
  }
  const subtotal = redondearPeso2(base);
  return {
    total,
    subtotal,
    impuesto: total - subtotal,
    unidades: redondearA(unidades, 3),
    descorche: corcho,
    botellas,
    lineas: hoja.lineas.size
  };
}
function desgloseImpuestos(hoja, descuento = 0) {
  let total = 0;
  for (const l of hoja.lineas.values()) total += totalLinea(l);
  const factor = total === 0 ? 1 : (total - descuento) / total;
  const grupos = /* @__PURE__ */ new Map();
  for (const l of hoja.lineas.values()) {
    const imps = impuestosDe(l.producto);
    const s = imps.reduce((a, i) => a + num2(i.tarifa), 0);
    if (!(s > 0)) continue;
    const base = totalLinea(l) * factor / (1 + s / 100);
    for (const imp of imps) {
      const etiqueta = `${String(imp.nombre ?? "")} (${num2(imp.tarifa)}%)`.replace(/[<>&]/g, "");
      grupos.set(etiqueta, (grupos.get(etiqueta) ?? 0) + base * num2(imp.tarifa) / 100);
    }
  }
  return [...grupos].map(([etiqueta, valor]) => ({ etiqueta, valor }));
}
function nuevaHoja(n, { forma = "CONTADO", cliente = null } = {}) {
  return { n, lineas: /* @__PURE__ */ new Map(), forma, cliente, ultimoId: null, inicio: null };
}
function numeroNuevaHoja(ventas) {
  return ventas.reduce((m, v) => Math.max(m, v.n), 0) + 1;
}
function indiceTrasCerrar(activa, cerrada, quedan) {
  let i = activa;
  if (cerrada < activa) i = activa - 1;
  return Math.max(0, Math.min(i, quedan - 1));
}
function aplicarAgregar(hoja, producto, delta, opciones, precioCliente, { modoMesa = false, ahora = 0 } = {}) {
  const { lista: lista2 = null, modo, precio, precioLista, origen_precio: origen } = opciones;
  const clave = claveLinea(producto, lista2);
  const existente = hoja.lineas.get(clave);
  const linea = existente ? { ...existente } : {
    producto,
    cantidad: 0,
    precio: precioCliente && !lista2 ? precioCliente.precio : num2(producto.precio),
    lista: lista2,
    precioLista: lista2 ? num2(precioLista) > 0 ? num2(precioLista) : precioCliente ? precioCliente.precio : num2(lista2.precio) : null,
    origen_precio: origen ?? precioCliente?.origen ?? (lista2 ? "ESCALA" : "BASE"),
    modo: "paq",
    mesa: modoMesa
  };
  if (num2(precio) > 0) linea.precio = num2(precio);
  if (num2(precioLista) > 0) linea.precioLista = num2(precioLista);
  if (origen) linea.origen_precio = origen;
  if (modo) linea.modo = modo;
  if (delta > 0 && !linea.lista && !(num2(linea.precio) > 0)) return { resultado: "sin-precio", clave, linea };
  if (delta > 0 && hoja.lineas.size === 0) hoja.inicio = ahora;
  linea.cantidad = redondearA(linea.cantidad + delta, 3);
  if (linea.cantidad <= 0) {
    hoja.lineas.delete(clave);
    if (hoja.ultimoId === clave) hoja.ultimoId = null;
    return { resultado: "quitada", clave, linea };
  }
  hoja.lineas.set(clave, linea);
  if (delta > 0) hoja.ultimoId = clave;
  return { resultado: "guardada", clave, linea };
}
function repreciarLineas(hoja, precioDe) {
  let cambio = false;
  for (const l of hoja.lineas.values()) {
    if (l.origen_precio === "MANUAL") continue;
    const r = precioDe(l.producto, l.lista);
    if (l.lista) {
      if (Math.abs(r.precio - precioListaLinea(l)) > 0.01 || r.origen !== l.origen_precio) {
        l.precioLista = r.precio;
        l.origen_precio = r.origen;
        cambio = true;
      }
    } else if (r.precio !== l.precio || r.origen !== l.origen_precio) {
      l.precio = r.precio;
      l.origen_precio = r.origen;
      cambio = true;
    }
  }
  return cambio;
}
function filtroDe(categoria, texto2) {
  return `${categoria ?? ""}\0${texto2}`;
}
function esEtiquetaBalanza(texto2) {
  return /^2\d{12}$/.test(texto2);
}
function coincidenciasExactas(productos, texto2) {
  return productos.filter((p) => p.codigo_barras === texto2 || p.codigo_interno === texto2);
}
function decidirBusqueda(productos, texto2, desdeEnter) {
  const exactas = coincidenciasExactas(productos, texto2);
  if (desdeEnter && texto2 !== "") {
    if (exactas.length === 1) return { agregar: exactas[0] };
    if (exactas.length === 0 && productos.length === 1) return { agregar: productos[0] };
  }
  if (desdeEnter && exactas.length > 1) return { mostrar: exactas, hayMas: false, exactas: exactas.length };
  return { mostrar: productos, hayMas: productos.length === POR_PAGINA, exactas: null };
}
function filasGrilla(productos) {
  const filas = [];
  for (const p of productos) {
    filas.push({ clave: claveLinea(p, null), producto: p, lista: null });
    for (const l of Array.isArray(p.listas) ? p.listas : []) filas.push({ clave: claveLinea(p, l), producto: p, lista: l });
  }
  return filas;
}
function nivelExistencia(existencia, lista2) {
  const und = num2(existencia);
  const cp = unidadesPorPaquete(lista2);
  const cuenta = lista2 ? Math.floor((und + 1e-9) / cp) : und;
  let nivel = "normal";
  if (und <= 0) nivel = "agotado";
  else if (cuenta <= 5) nivel = "critico";
  else if (cuenta <= 20) nivel = "bajo";
  return { nivel, cuenta };
}
function cambiarModoCantidad(cantidadCampo, modoViejo, modoNuevo, cp) {
  let und = modoViejo === "paq" ? cantidadCampo * cp : cantidadCampo;
  if (!(und > 0)) und = modoNuevo === "und" ? cp : 1;
  return modoNuevo === "und" ? und : und / cp;
}
function textoPie(mostrados, total, hayMas, cargando) {
  const f = new Intl.NumberFormat("es-CO", { useGrouping: "always" });
  const texto2 = `Mostrando ${f.format(mostrados)} de ${f.format(total)} productos`;
  const faltan = total - mostrados;
  const n = faltan > 0 ? Math.min(POR_PAGINA, faltan) : POR_PAGINA;
  return { texto: texto2, boton: hayMas ? cargando ? "Cargando\u2026" : `Ver ${f.format(n)} m\xE1s` : null };
}
function reconciliar(contenedor, filas, crear, refrescar) {
  const porClave = /* @__PURE__ */ new Map();
  for (const hijo of [...contenedor.children]) {
    const k = hijo.dataset?.clave;
    if (k === void 0 || porClave.has(k)) hijo.remove();
    else porClave.set(k, hijo);
  }
  const queridas = /* @__PURE__ */ new Set();
  let previo = null;
  for (const fila of filas) {
    if (queridas.has(fila.clave)) continue;
    queridas.add(fila.clave);
    let el2 = porClave.get(fila.clave);
    if (el2) refrescar(el2, fila);
    else el2 = crear(fila);
    const debajo = previo ? previo.nextSibling : contenedor.firstChild;
    if (debajo !== el2) contenedor.insertBefore(el2, debajo);
    previo = el2;
  }
  for (const [k, el2] of porClave) if (!queridas.has(k)) el2.remove();
}

// src/carrito.js
var CLAVE_MODO = "pos_modo_venta";
function modoInicial() {
  try {
    return modoGuardado(localStorage.getItem(CLAVE_MODO));
  } catch {
    return "LLEVAR";
  }
}
var venta = {
  ventas: [],
  activa: 0,
  descorche: { activo: false, modo: modoInicial(), turno: 0 },
  consumidorFinal: { nombre: "Consumidor Final", documento: DOC_CONSUMIDOR_FINAL },
  formaDefecto: "CONTADO"
};
function nuevaHoja2(n) {
  return nuevaHoja(n, { forma: venta.formaDefecto, cliente: venta.consumidorFinal });
}
venta.ventas.push(nuevaHoja2(1));
function hojaActual() {
  return venta.ventas[venta.activa];
}
function agregar(producto, delta, opciones = {}) {
  const hoja = hojaActual();
  const dado = opciones.precio !== void 0 || opciones.precioLista !== void 0 || opciones.origen_precio !== void 0;
  const precioCliente = dado ? null : resolverPrecioProducto(producto, opciones.lista ?? null);
  const r = aplicarAgregar(hoja, producto, delta, opciones, precioCliente, {
    modoMesa: venta.descorche.modo === "MESA",
    ahora: Date.now()
  });
  if (r.resultado === "sin-precio") {
    avisar("Producto sin precio", `${producto.nombre} est\xE1 en $0. Escribe el precio en la tarjeta o config\xFAralo en Tindali.`);
    return r;
  }
  if (delta > 0) resaltarTarjeta(r.clave);
  pintarCarrito();
  return r;
}
function pasoUltima(signo) {
  const hoja = hojaActual();
  if (hoja.lineas.size === 0) return false;
  let clave = hoja.ultimoId;
  if (clave === null || !hoja.lineas.has(clave)) clave = [...hoja.lineas.keys()].pop();
  const l = hoja.lineas.get(clave);
  agregar(l.producto, signo * pasoLinea(l), { lista: l.lista });
  return true;
}
function recalcularCarritoPorLista() {
  if (repreciarLineas(hojaActual(), resolverPrecioProducto)) pintarCarrito();
}
function boton(clase, nombreIcono, etiqueta, alClic) {
  const b = el("button", clase, icono2(nombreIcono));
  b.type = "button";
  b.setAttribute("aria-label", etiqueta);
  b.addEventListener("click", alClic);
  return b;
}
function cambiarMesa(clave) {
  const l = hojaActual().lineas.get(clave);
  if (!l) return;
  l.mesa = !l.mesa;
  avisar(l.mesa ? "Servicio de descorche agregado a la l\xEDnea" : "L\xEDnea marcada para llevar (sin descorche)", nombreLinea(l));
  pintarCarrito();
}
function filaLinea(clave, l) {
  const paso = pasoLinea(l);
  let sufijo = "";
  if (l.lista) sufijo = paso > 1 ? " paq" : " und";
  let unidad;
  if (l.lista && paso > 1) unidad = `${pesos(redondearPeso2(precioListaLinea(l) * paso))} c/paq`;
  else if (l.lista) unidad = `${pesos(precioListaLinea(l))} c/u`;
  else unidad = `${pesos(l.precio)} c/u`;
  const menos = boton("paso", "menos", "Quitar una", () => {
    agregar(l.producto, -paso, { lista: l.lista });
    enfocarBuscar();
  });
  const mas = boton("paso", "mas", "Agregar una", () => {
    agregar(l.producto, paso, { lista: l.lista });
    enfocarBuscar();
  });
  const fila = el(
    "div",
    "linea",
    el("div", "linea-cabeza", el("span", "linea-nombre", nombreLinea(l)), el("span", "linea-total num", pesos(totalLinea(l)))),
    el(
      "div",
      "linea-pie",
      el("div", "paso-grupo", menos, el("span", "linea-cantidad num", cantidadTexto(l.cantidad / paso) + sufijo), mas),
      el("span", "linea-unidad num", unidad)
    )
  );
  fila.dataset.clave = clave;
  fila.dataset.origen = l.origen_precio;
  if (l.lista && paso > 1) {
    fila.append(el(
      "div",
      "linea-paquete",
      `Paq: ${cantidadTexto(l.cantidad / paso)} \xB7 Und: ${cantidadTexto(l.cantidad)} \xB7 ${pesos(precioListaLinea(l))} c/u`
    ));
  }
  const piezas = [fila];
  if (venta.descorche.activo && tarifaDescorche(l) > 0) {
    const chip = el(
      "button",
      l.mesa ? "chip-mesa en-mesa" : "chip-mesa",
      icono2(l.mesa ? "copa" : "bolsa"),
      l.mesa ? "En mesa" : "Para llevar"
    );
    chip.type = "button";
    chip.title = l.mesa ? "Clic para cambiar a para llevar (sin descorche)" : "Clic para cobrar descorche (consumo en mesa)";
    chip.addEventListener("click", () => cambiarMesa(clave));
    fila.append(chip);
  }
  if (lineaEnMesa(l, venta.descorche)) {
    const titulo = el("span", "servicio-titulo", `Servicio de descorche - ${nombreLinea(l)}`);
    titulo.title = `Servicio de descorche - ${nombreLinea(l)}`;
    const quitar = boton("btn-icono", "papelera", "Quitar descorche", () => {
      l.mesa = false;
      pintarCarrito();
      enfocarBuscar();
    });
    quitar.title = "Quitar descorche (dejar botella para llevar)";
    const servicio = el(
      "div",
      "linea-servicio",
      icono2("copa"),
      titulo,
      el("span", "servicio-badge", "Servicio"),
      el("span", "servicio-total num", pesos(descorcheLinea(l, venta.descorche))),
      el("span", "servicio-detalle num", `${pesos(tarifaDescorche(l))} \xD7 ${cantidadTexto(cantDescorche(l))}`),
      quitar
    );
    servicio.dataset.servicio = clave;
    piezas.push(servicio);
  }
  return piezas;
}
function pintarCarrito() {
  const hoja = hojaActual();
  pintarPestanas();
  pintarCabecera();
  const lineas = document.getElementById("lineas");
  const vacio = hoja.lineas.size === 0;
  const filas = [];
  for (const [clave, l] of hoja.lineas) filas.push(...filaLinea(clave, l));
  lineas.replaceChildren(...filas);
  lineas.hidden = vacio;
  document.getElementById("carrito-vacio").hidden = !vacio;
  lineas.scrollTop = lineas.scrollHeight;
  const c = calcular(hoja, venta.descorche);
  ponerTexto(document.getElementById("carrito-titulo"), `Venta ${hoja.n}`);
  ponerTexto(document.getElementById("carrito-resumen"), vacio ? "Sin productos" : `${c.lineas} ${c.lineas === 1 ? "producto" : "productos"} \xB7 ${cantidadTexto(c.unidades)} und.`);
  ponerTexto(document.getElementById("t-subtotal"), pesos(c.subtotal));
  const grupos = desgloseImpuestos(hoja, 0);
  document.getElementById("t-impuestos").hidden = grupos.length === 0;
  ponerTexto(document.getElementById("t-imp-cuenta"), String(grupos.length));
  ponerTexto(document.getElementById("t-iva"), pesos(c.impuesto));
  document.getElementById("t-imp-detalle").replaceChildren(...grupos.map((g) => el("div", "fila-total", el("span", "", g.etiqueta), el("span", "num", pesos(g.valor)))));
  document.getElementById("t-descorche-fila").hidden = c.descorche === 0;
  ponerTexto(document.getElementById("t-descorche"), pesos(c.descorche));
  ponerTexto(document.getElementById("t-total"), pesos(c.total + c.descorche));
  pintarModoVenta(c.descorche);
  document.getElementById("cobrar").disabled = vacio;
  document.getElementById("vaciar").disabled = vacio;
  pintarEnCarrito();
}
var armada = null;
var relojArmada = 0;
function desarmar() {
  armada = null;
  clearTimeout(relojArmada);
}
function pintarPestanas() {
  desarmar();
  const cont = document.getElementById("pestanas");
  const piezas = venta.ventas.map((v, i) => {
    const tab = el("div", "pestana");
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(i === venta.activa));
    tab.dataset.n = String(v.n);
    const abrir = el("button", "pestana-abrir", `Venta ${v.n}`);
    abrir.type = "button";
    abrir.addEventListener("click", () => elegirHoja(i));
    tab.append(abrir);
    if (v.lineas.size > 0) tab.append(el("span", "pill-cuenta", String(v.lineas.size)));
    const x = boton("pestana-cerrar", "cerrar", `Cerrar Venta ${v.n}`, (e) => {
      e.stopPropagation();
      cerrarPestana(v, tab, x);
    });
    x.title = "Cerrar esta venta";
    tab.append(x);
    return tab;
  });
  const nueva = el("button", "pestana pestana-nueva", icono2("mas"), "Nueva");
  nueva.type = "button";
  nueva.title = venta.descorche.activo ? "Atender otro cliente sin perder esta venta" : "Atender otro cliente sin perder esta venta (F4)";
  nueva.addEventListener("click", nuevaVenta);
  cont.replaceChildren(...piezas, nueva);
}
function trasCambioDeHoja() {
  pintarCarrito();
  aplicarListaTercero(hojaActual().cliente, { recalcularCarrito: false });
  enfocarBuscar();
}
function elegirHoja(i) {
  venta.activa = i;
  trasCambioDeHoja();
}
function nuevaVenta() {
  venta.ventas.push(nuevaHoja2(numeroNuevaHoja(venta.ventas)));
  venta.activa = venta.ventas.length - 1;
  trasCambioDeHoja();
}
function cerrarPestana(hoja, tab, x) {
  if (hoja.lineas.size > 0 && armada !== hoja) {
    desarmar();
    armada = hoja;
    x?.classList.add("armada");
    tab?.setAttribute("title", "Toca la X otra vez para descartar esta venta");
    avisar(`Venta ${hoja.n} tiene productos`, "Toca la X otra vez para descartarla.");
    relojArmada = setTimeout(() => {
      armada = null;
      x?.classList.remove("armada");
      tab?.removeAttribute("title");
    }, 3e3);
    return;
  }
  desarmar();
  quitarHoja(hoja);
}
function quitarHoja(hoja) {
  const i = venta.ventas.indexOf(hoja);
  if (i < 0) return;
  venta.ventas.splice(i, 1);
  if (venta.ventas.length === 0) venta.ventas.push(nuevaHoja2(1));
  venta.activa = indiceTrasCerrar(venta.activa, i, venta.ventas.length);
  trasCambioDeHoja();
}
function vaciar() {
  const hoja = hojaActual();
  hoja.lineas.clear();
  hoja.ultimoId = null;
  hoja.inicio = null;
  pintarCarrito();
  enfocarBuscar();
}
function textoCliente(c) {
  if (!c) return "";
  return c.documento ? `${c.nombre} - ${c.documento}` : String(c.nombre ?? "");
}
function pintarCabecera() {
  const hoja = hojaActual();
  const forma = document.getElementById("forma-pago");
  if (forma.value !== hoja.forma) forma.value = hoja.forma;
  const campo2 = document.getElementById("cliente-buscar");
  if (document.activeElement !== campo2) campo2.value = textoCliente(hoja.cliente);
}
function alCambiarForma() {
  const hoja = hojaActual();
  hoja.forma = document.getElementById("forma-pago").value;
  if (hoja.forma === "CREDITO" && hoja.cliente?.documento === DOC_CONSUMIDOR_FINAL) {
    avisar("Elige el cliente", "A cr\xE9dito la venta necesita un cliente distinto a Consumidor Final.");
    document.getElementById("cliente-buscar").focus();
  }
}
async function resolverConsumidorFinal() {
  let cf = null;
  try {
    const r = await invocar("buscar_terceros", { q: DOC_CONSUMIDOR_FINAL });
    const primero = Array.isArray(r) ? r[0] : null;
    if (primero && primero.documento === DOC_CONSUMIDOR_FINAL) cf = primero;
  } catch {
  }
  const anterior = venta.consumidorFinal;
  venta.consumidorFinal = cf ?? { nombre: "Consumidor Final", documento: DOC_CONSUMIDOR_FINAL };
  for (const v of venta.ventas) if (!v.cliente || v.cliente === anterior) v.cliente = venta.consumidorFinal;
  pintarCabecera();
}
function pintarModoVenta(corchoHoja) {
  const grupo = document.getElementById("modo-venta");
  grupo.hidden = !venta.descorche.activo;
  for (const b of grupo.querySelectorAll("[data-modo-venta]")) {
    const actual = b.dataset.modoVenta === venta.descorche.modo;
    b.setAttribute("aria-pressed", String(actual));
  }
  ponerTexto(document.getElementById("descorche-venta"), pesos(corchoHoja));
  ponerTexto(document.getElementById("descorche-turno"), pesos(venta.descorche.turno));
  const contador = document.getElementById("descorche-contador");
  contador.title = `Descorche del turno en efectivo: ${pesos(venta.descorche.turno)}`;
  contador.classList.toggle("con-descorche", corchoHoja > 0);
}
function setModoVenta(modo) {
  if (modo === venta.descorche.modo) return;
  venta.descorche.modo = modo;
  try {
    localStorage.setItem(CLAVE_MODO, modo);
  } catch {
  }
  for (const l of hojaActual().lineas.values()) l.mesa = modo === "MESA";
  if (modo === "MESA") avisar("Modo Consumo en Mesa activado", "Cada botella lleva su servicio de descorche.");
  else avisar("Modo Para Llevar activado", "Sin descorche.");
  pintarCarrito();
}
async function cargarDescorche() {
  let r;
  try {
    r = await invocar("descorche_estado", {});
  } catch {
    return;
  }
  if (!r || typeof r !== "object") return;
  venta.descorche.activo = Boolean(r.activo);
  const turno4 = Number(r.turno);
  venta.descorche.turno = Number.isFinite(turno4) ? turno4 : 0;
  pintarCarrito();
}
function iniciarCarrito() {
  document.getElementById("forma-pago").addEventListener("change", alCambiarForma);
  document.getElementById("vaciar").addEventListener("click", vaciar);
  for (const b of document.querySelectorAll("#modo-venta [data-modo-venta]")) {
    b.addEventListener("click", () => {
      setModoVenta(b.dataset.modoVenta);
      enfocarBuscar();
    });
  }
}

// src/grilla.js
var imgEstado = /* @__PURE__ */ new Map();
var baseFotos = "";
var WEB_NUBE = "https://app.tindali.com.co/";
function ponerBaseFotos(api) {
  if (typeof api !== "string" || api === "") {
    baseFotos = "";
    return;
  }
  try {
    const u = new URL(api);
    const local = ["127.0.0.1", "localhost", "[::1]"].includes(u.hostname);
    baseFotos = local ? `${u.origin}/` : WEB_NUBE;
  } catch {
    baseFotos = WEB_NUBE;
  }
}
function direccionFoto(producto) {
  if (!baseFotos || !producto.imagen) return "";
  return `${baseFotos}a/modulo-producto/productos/dom/img/${encodeURIComponent(producto.imagen)}`;
}
var grilla = () => document.getElementById("grilla");
function crearTarjeta(fila) {
  const t = el("article", "tarjeta");
  t.setAttribute("role", "listitem");
  t.dataset.clave = fila.clave;
  t.dataset.modo = "paq";
  t._datos = { ...fila, precio: null, foto: null };
  const imagen = el(
    "div",
    "tarjeta-imagen",
    el("span", "tarjeta-stock"),
    el("span", "tarjeta-id", `ID: ${fila.producto.id}`),
    el("span", "tarjeta-en-venta")
  );
  imagen.querySelector(".tarjeta-en-venta").hidden = true;
  const cantidad = el("input", "tarjeta-cantidad");
  cantidad.value = "1";
  cantidad.inputMode = "decimal";
  cantidad.setAttribute("aria-label", "Cantidad");
  const precio = el("input", "tarjeta-precio");
  precio.inputMode = "numeric";
  precio.setAttribute("aria-label", "Precio");
  const prefijo = el(fila.lista ? "button" : "span", "tarjeta-prefijo", "#");
  const agregarBtn = el("button", "btn btn-verde tarjeta-agregar", "Agregar");
  agregarBtn.type = "button";
  const cuerpo = el("div", "tarjeta-cuerpo", el("div", "tarjeta-nombre"));
  if (fila.lista) {
    prefijo.type = "button";
    precio.readOnly = true;
    const paq = el("button", "activo", "Paq");
    paq.type = "button";
    paq.title = "Por paquetes";
    paq.dataset.modoTarjeta = "paq";
    const und = el("button", "", "Und");
    und.type = "button";
    und.title = "Por unidades";
    und.dataset.modoTarjeta = "und";
    const sw = el("div", "tarjeta-switch", paq, und);
    sw.setAttribute("role", "group");
    sw.setAttribute("aria-label", "Modo de venta");
    imagen.append(sw);
    for (const b of [paq, und]) b.addEventListener("click", () => cambiarModo(t, b.dataset.modoTarjeta));
    const pildora = el("button", "tarjeta-equivalencia", icono2("etiqueta"), el("span", ""));
    pildora.type = "button";
    pildora.title = "Clic para alternar entre paquetes y unidades";
    pildora.addEventListener("click", () => alternarModo(t));
    prefijo.addEventListener("click", () => alternarModo(t));
    cuerpo.append(pildora);
    cantidad.addEventListener("input", () => pintarPrecioLista(t));
  } else {
    enlazarCampoPesos(precio);
  }
  cuerpo.append(
    el("div", "tarjeta-badges"),
    el(
      "div",
      "tarjeta-campos",
      el("label", "campo campo-chico", prefijo, cantidad),
      el("label", "campo campo-chico", el("span", "tarjeta-prefijo", "$"), precio)
    ),
    agregarBtn
  );
  t.append(imagen, cuerpo);
  for (const f of [cantidad, precio]) {
    f.addEventListener("focus", () => f.select());
    f.addEventListener("keydown", (e) => {
      if (e.key !== "Enter") return;
      e.preventDefault();
      agregarDesdeTarjeta(t);
    });
  }
  agregarBtn.addEventListener("click", () => agregarDesdeTarjeta(t));
  actualizarTarjeta(t, fila);
  return t;
}
function partes(t) {
  return {
    stock: t.querySelector(".tarjeta-stock"),
    nombre: t.querySelector(".tarjeta-nombre"),
    badges: t.querySelector(".tarjeta-badges"),
    cantidad: t.querySelector(".tarjeta-cantidad"),
    precio: t.querySelector(".tarjeta-precio"),
    agregar: t.querySelector(".tarjeta-agregar"),
    pildora: t.querySelector(".tarjeta-equivalencia span"),
    prefijo: t.querySelector(".tarjeta-prefijo"),
    enVenta: t.querySelector(".tarjeta-en-venta"),
    imagen: t.querySelector(".tarjeta-imagen")
  };
}
function precioUnidadTexto(pu) {
  if (pu > 0 && pu < 1) return new Intl.NumberFormat("es-CO", { maximumFractionDigits: 2 }).format(redondearA(pu, 2));
  return precioTarjeta(pu);
}
function unidadesCampo(t) {
  const { lista: lista2 } = t._datos;
  const q = leerCantidad(partes(t).cantidad.value);
  return lista2 && t.dataset.modo === "paq" ? q * unidadesPorPaquete(lista2) : q;
}
function pintarPrecioLista(t) {
  const { lista: lista2, precio } = t._datos;
  const cp = unidadesPorPaquete(lista2);
  const valor = precioTarjeta(totalLista(precio.precio, unidadesCampo(t), cp));
  if (partes(t).precio.value !== valor) partes(t).precio.value = valor;
}
function badge(clase, nombreIcono, texto2, titulo) {
  const b = el("span", `tarjeta-badge ${clase}`, icono2(nombreIcono), texto2);
  b.title = titulo;
  return b;
}
function actualizarTarjeta(t, fila = t._datos) {
  const { producto, lista: lista2 } = fila;
  t._datos = { ...t._datos, producto, lista: lista2 };
  const p = partes(t);
  const cp = unidadesPorPaquete(lista2);
  const und = Number(producto.existencia) || 0;
  const { nivel, cuenta } = nivelExistencia(und, lista2);
  ponerAtributo(t, "data-nivel", nivel);
  let stock = "Agotado";
  if (nivel !== "agotado") stock = lista2 ? `${existenciaTexto(cuenta)} pack|${existenciaTexto(und)} und` : existenciaTexto(cuenta);
  if (p.stock.dataset.texto !== stock) {
    p.stock.dataset.texto = stock;
    if (nivel !== "agotado" && lista2) {
      p.stock.replaceChildren(`${existenciaTexto(cuenta)} pack`, el("span", "stock-sep"), `${existenciaTexto(und)} und`);
    } else p.stock.textContent = stock;
  }
  const nombre = lista2 ? `${nombreLista2(lista2)} - ${producto.nombre}` : String(producto.nombre ?? "");
  if (p.nombre.title !== nombre) {
    p.nombre.title = nombre;
    if (lista2) p.nombre.replaceChildren(el("b", "tarjeta-lista", nombreLista2(lista2)), ` - ${producto.nombre}`);
    else p.nombre.textContent = nombre;
  }
  pintarFoto(t, p.imagen, direccionFoto(producto));
  const r = resolverPrecioProducto(producto, lista2);
  t._datos.precio = r;
  const fee = redondearPeso2(Number(lista2 ? lista2.descorche : producto.descorche) || 0);
  const claveBadges = JSON.stringify([venta.descorche.activo && fee > 0 ? fee : 0, r.badge || "", r.precioBase, reglasListaTercero?.nombre ?? ""]);
  if (p.badges.dataset.firma !== claveBadges) {
    p.badges.dataset.firma = claveBadges;
    const bs = [];
    if (venta.descorche.activo && fee > 0) bs.push(badge("badge-descorche", "copa", `Descorche ${pesos(fee)}`, "Servicio de descorche disponible"));
    if (r.badge) {
      const antes = lista2 ? redondearPeso2(r.precioBase * cp) : r.precioBase;
      const nom = typeof reglasListaTercero?.nombre === "string" && reglasListaTercero.nombre.trim() ? reglasListaTercero.nombre.trim() : "Lista de precio";
      bs.push(badge("badge-lista", "etiqueta", r.badge, `${nom}: antes ${pesos(antes)}`));
    }
    p.badges.replaceChildren(...bs);
  }
  if (lista2) {
    const pu = r.precio;
    const texto2 = `Paq x${existenciaTexto(cp)}: ${pesos(redondearPeso2(pu * cp))} ($${precioUnidadTexto(pu)}/und)`;
    if (p.pildora.dataset.texto !== texto2) {
      p.pildora.dataset.texto = texto2;
      p.pildora.replaceChildren(
        `Paq x${existenciaTexto(cp)}: `,
        el("b", "", pesos(redondearPeso2(pu * cp))),
        " ",
        el("small", "", `($${precioUnidadTexto(pu)}/und)`)
      );
    }
    pintarPrecioLista(t);
  } else if (document.activeElement !== p.precio) {
    const v = precioTarjeta(r.precio);
    if (p.precio.value !== v) p.precio.value = v;
  }
  ponerOculto(p.agregar, !(und > 0));
}
function pintarFoto(t, caja2, dir) {
  if (t._datos.foto === dir) return;
  t._datos.foto = dir;
  caja2.querySelector("img.tarjeta-foto")?.remove();
  if (!dir || imgEstado.get(dir) === "falla") return;
  const img = el("img", "tarjeta-foto");
  img.alt = "";
  img.decoding = "async";
  img.draggable = false;
  if (imgEstado.get(dir) !== "ok") img.classList.add("cargando");
  img.addEventListener("load", () => {
    imgEstado.set(dir, "ok");
    img.classList.remove("cargando");
  });
  img.addEventListener("error", () => {
    imgEstado.set(dir, "falla");
    img.remove();
  });
  img.src = dir;
  if (img.complete && img.naturalWidth > 0) img.classList.remove("cargando");
  caja2.insertBefore(img, caja2.firstChild);
}
function cambiarModo(t, modo) {
  if (t.dataset.modo === modo) return;
  const cp = unidadesPorPaquete(t._datos.lista);
  const p = partes(t);
  const q = cambiarModoCantidad(leerCantidad(p.cantidad.value), t.dataset.modo, modo, cp);
  t.dataset.modo = modo;
  p.cantidad.value = cantidadTexto(q);
  p.prefijo.textContent = modo === "und" ? "Und" : "#";
  for (const b of t.querySelectorAll("[data-modo-tarjeta]")) b.classList.toggle("activo", b.dataset.modoTarjeta === modo);
  pintarPrecioLista(t);
}
function alternarModo(t) {
  cambiarModo(t, t.dataset.modo === "paq" ? "und" : "paq");
}
function agregarDesdeTarjeta(t) {
  const p = partes(t);
  if (p.agregar.hidden) return;
  const { producto, lista: lista2, precio } = t._datos;
  const und = unidadesCampo(t);
  if (!(und > 0)) {
    avisar("Cantidad inv\xE1lida", "Escribe una cantidad mayor a cero.");
    p.cantidad.select();
    return;
  }
  if (lista2) {
    agregar(producto, und, { lista: lista2, modo: t.dataset.modo, precioLista: precio.precio, origen_precio: precio.origen });
    p.cantidad.value = t.dataset.modo === "und" ? cantidadTexto(unidadesPorPaquete(lista2)) : "1";
    pintarPrecioLista(t);
  } else {
    const escrito = soloDigitos(p.precio.value);
    const aMano = escrito > 0 && escrito !== redondearPeso2(precio.precio);
    agregar(producto, und, aMano ? { precio: escrito, origen_precio: "MANUAL" } : { precio: precio.precio, origen_precio: precio.origen });
    p.cantidad.value = "1";
  }
  enfocarBuscar();
}
function pintarTarjetas(filas) {
  reconciliar(grilla(), filas, crearTarjeta, actualizarTarjeta);
  pintarEnCarrito();
}
function agregarTarjetas(filas) {
  const g = grilla();
  const hay = new Set([...g.children].map((c) => c.dataset.clave));
  for (const f of filas) if (!hay.has(f.clave)) g.append(crearTarjeta(f));
  pintarEnCarrito();
}
function recalcularTarjetasVisibles() {
  for (const t of grilla().children) if (t._datos) actualizarTarjeta(t);
}
function pintarEnCarrito() {
  const g = grilla();
  if (!g) return;
  const hoja = hojaActual();
  for (const t of g.children) {
    const l = hoja.lineas.get(t.dataset.clave);
    t.classList.toggle("en-venta", Boolean(l));
    const b = t.querySelector(".tarjeta-en-venta");
    if (!b) continue;
    ponerOculto(b, !l);
    if (l) ponerTexto(b, `${cantidadTexto(l.cantidad / pasoLinea(l))}\xD7 en venta`);
  }
}
function resaltarTarjeta(clave) {
  for (const t of grilla().children) {
    if (t.dataset.clave !== clave) continue;
    t.classList.add("resaltada");
    setTimeout(() => t.classList.remove("resaltada"), 350);
  }
}

// src/cliente.js
var entradas = [];
var resaltado = -1;
var relojTecleo = 0;
var relojCierre = 0;
var turno3 = 0;
var campo = () => document.getElementById("cliente-buscar");
var lista = () => document.getElementById("cliente-lista");
function conConsumidorFinal(respuesta, texto2, cf) {
  const lleno = respuesta.some((c) => c?.documento === DOC_CONSUMIDOR_FINAL);
  const cabe = texto2 === "" || `consumidor final ${DOC_CONSUMIDOR_FINAL}`.includes(texto2.toLowerCase());
  return cf && !lleno && cabe ? [cf, ...respuesta] : respuesta;
}
async function listar(texto2) {
  const mio = ++turno3;
  let r;
  try {
    r = await invocar("buscar_terceros", { q: texto2 });
  } catch {
    return;
  }
  if (mio !== turno3) return;
  const cf = venta.consumidorFinal;
  entradas = conConsumidorFinal(Array.isArray(r) ? r : [], texto2, cf?.id !== void 0 && cf?.id !== null ? cf : null);
  resaltado = -1;
  pintarLista();
}
function pintarLista() {
  const ul = lista();
  if (entradas.length === 0) {
    ul.replaceChildren(el("li", "cliente-nada", "Sin coincidencias. Crea el cliente con el bot\xF3n +."));
  } else {
    ul.replaceChildren(...entradas.map((c, i) => {
      const li = el(
        "li",
        "cliente-op",
        el("strong", "", String(c.nombre ?? "")),
        el("span", "cliente-detalle", [c.documento, c.celular].filter((x) => x).join(" \xB7 "))
      );
      li.setAttribute("role", "option");
      li.id = `cliente-op-${i}`;
      li.setAttribute("aria-selected", String(i === resaltado));
      li.addEventListener("mousedown", (e) => {
        e.preventDefault();
        elegirCliente(c);
      });
      return li;
    }));
  }
  ul.hidden = false;
  campo().setAttribute("aria-expanded", "true");
}
function cerrarLista() {
  lista().hidden = true;
  campo().setAttribute("aria-expanded", "false");
  resaltado = -1;
}
function mover(d) {
  if (lista().hidden || entradas.length === 0) return;
  resaltado = resaltado < 0 ? 0 : Math.max(0, Math.min(entradas.length - 1, resaltado + d));
  for (const li2 of lista().children) li2.setAttribute("aria-selected", String(li2.id === `cliente-op-${resaltado}`));
  const li = document.getElementById(`cliente-op-${resaltado}`);
  li?.scrollIntoView({ block: "nearest" });
  campo().setAttribute("aria-activedescendant", li ? li.id : "");
}
function elegirCliente(c) {
  hojaActual().cliente = c;
  cerrarLista();
  campo().value = textoCliente(c);
  aplicarListaTercero(c, { recalcularCarrito: true });
  enfocarBuscar();
}
function iniciarCliente() {
  const f = campo();
  f.addEventListener("focus", () => {
    clearTimeout(relojCierre);
    f.select();
    listar("");
  });
  f.addEventListener("input", () => {
    clearTimeout(relojTecleo);
    relojTecleo = setTimeout(() => listar(f.value), 80);
  });
  f.addEventListener("keydown", (e) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      mover(e.key === "ArrowDown" ? 1 : -1);
    } else if (e.key === "Enter") {
      e.preventDefault();
      const c = entradas[resaltado >= 0 ? resaltado : 0];
      if (c && !lista().hidden) elegirCliente(c);
    } else if (e.key === "Escape") {
      e.preventDefault();
      cerrarLista();
      f.value = textoCliente(hojaActual().cliente);
      enfocarBuscar();
    }
  });
  f.addEventListener("blur", () => {
    clearTimeout(relojCierre);
    relojCierre = setTimeout(() => {
      cerrarLista();
      pintarCabecera();
    }, 120);
  });
}

// src/catalogo.js
var catalogo = {
  visibles: [],
  categoria: null,
  hayMas: false,
  cargandoMas: false,
  totalCatalogo: 0,
  busquedaSeq: 0,
  ultimoFiltro: null,
  sincronizando: false
};
var ganchosCatalogo = {
  enLinea: () => {
  },
  sesionCerrada: () => {
  },
  estadoSync: () => {
  }
};
var caja = () => document.getElementById("buscar");
var FMT = new Intl.NumberFormat("es-CO", { useGrouping: "always" });
var categoriasLeidas = [];
async function cargarCategorias() {
  try {
    const r = await invocar("categorias", {});
    categoriasLeidas = Array.isArray(r) ? r : [];
  } catch {
    return;
  }
  pintarCategorias();
}
function pintarCategorias() {
  const tira = document.getElementById("categorias");
  const pares = categoriasLeidas.map((c) => Array.isArray(c) ? { nombre: c[0], n: c[1] } : { nombre: c?.nombre ?? c?.categoria, n: c?.cantidad ?? c?.n }).filter((c) => typeof c.nombre === "string");
  const total = pares.reduce((s, c) => s + (Number(c.n) || 0), 0);
  const chip = (nombre, n, valor) => {
    const b = el("button", "chip", nombre, el("small", "", FMT.format(Number(n) || 0)));
    b.type = "button";
    b.setAttribute("aria-pressed", String(valor === catalogo.categoria));
    b.addEventListener("click", () => {
      catalogo.categoria = valor;
      pintarCategorias();
      buscar(caja().value, false);
      caja().focus();
    });
    return b;
  };
  tira.replaceChildren(chip("Todos", total, null), ...pares.map((c) => chip(c.nombre, c.n, c.nombre)));
  tira.hidden = pares.length === 0;
}
var relojTecleo2 = 0;
function muestraSinFiltro() {
  return catalogo.ultimoFiltro === filtroDe(catalogo.categoria, "");
}
function trasAgregarEscaneo(seq) {
  caja().value = "";
  if (!muestraSinFiltro() && seq === catalogo.busquedaSeq) buscar("", false);
}
async function buscar(textoCrudo, desdeEnter = false) {
  const seq = ++catalogo.busquedaSeq;
  const texto2 = String(textoCrudo ?? "").trim();
  const categoria = catalogo.categoria;
  if (desdeEnter && esEtiquetaBalanza(texto2)) {
    let r;
    try {
      r = await invocar("leer_balanza", { codigo: texto2 });
    } catch (e) {
      if (seq === catalogo.busquedaSeq) avisar("Etiqueta de balanza", String(e));
      return;
    }
    if (seq !== catalogo.busquedaSeq) return;
    if (r && r.producto) {
      agregar(r.producto, Number(r.cantidad) || 0);
      const kg = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 3 }).format(Number(r.cantidad) || 0);
      avisar(String(r.producto.nombre ?? ""), `${kg} kg le\xEDdos de la balanza`);
      trasAgregarEscaneo(seq);
      return;
    }
  }
  let productos;
  try {
    const r = await invocar("buscar_productos", { q: texto2, categoria, desde: 0 });
    productos = Array.isArray(r) ? r : [];
  } catch {
    return;
  }
  if (seq !== catalogo.busquedaSeq) return;
  const d = decidirBusqueda(productos, texto2, desdeEnter);
  if (d.agregar) {
    agregar(d.agregar, 1);
    trasAgregarEscaneo(seq);
    return;
  }
  let total;
  if (d.exactas !== null) total = d.exactas;
  else {
    try {
      total = Number(await invocar("contar_productos", { q: texto2, categoria }));
      if (!Number.isFinite(total)) total = d.mostrar.length;
    } catch {
      total = d.mostrar.length;
    }
  }
  if (seq !== catalogo.busquedaSeq) return;
  catalogo.visibles = d.mostrar;
  catalogo.hayMas = d.hayMas;
  catalogo.totalCatalogo = total;
  const filtro = filtroDe(categoria, texto2);
  const cambio = filtro !== catalogo.ultimoFiltro;
  catalogo.ultimoFiltro = filtro;
  pintarGrilla(texto2, categoria);
  if (cambio) document.getElementById("grilla").scrollTop = 0;
  if (d.exactas !== null) avisar(`El c\xF3digo ${texto2} lo tienen ${d.exactas} productos`, "Toca el que vas a vender.");
  if (desdeEnter && d.mostrar.length === 0) caja().select();
}
function pintarGrilla(texto2 = "", categoria = catalogo.categoria) {
  const g = document.getElementById("grilla");
  pintarTarjetas(filasGrilla(catalogo.visibles));
  const nada = catalogo.visibles.length === 0;
  const vacio = nada && texto2 === "" && categoria === null;
  document.getElementById("catalogo-vacio").hidden = !vacio;
  g.hidden = nada;
  const sin = document.getElementById("sin-resultados");
  sin.hidden = !nada || vacio;
  if (nada && !vacio) sin.textContent = `No hay productos que coincidan con \u201C${texto2}\u201D.`;
  pintarPie();
}
function pintarPie() {
  const pie = document.getElementById("catalogo-pie");
  const n = catalogo.visibles.length;
  pie.hidden = n === 0;
  const { texto: texto2, boton: boton2 } = textoPie(n, catalogo.totalCatalogo, catalogo.hayMas, catalogo.cargandoMas);
  document.getElementById("pie-texto").textContent = texto2;
  const mas = document.getElementById("pie-mas");
  mas.hidden = boton2 === null;
  mas.disabled = catalogo.cargandoMas;
  if (boton2 !== null) mas.textContent = boton2;
}
async function cargarMas() {
  if (!catalogo.hayMas || catalogo.cargandoMas) return;
  catalogo.cargandoMas = true;
  pintarPie();
  const seq = catalogo.busquedaSeq;
  let productos;
  try {
    const r = await invocar("buscar_productos", {
      q: caja().value.trim(),
      categoria: catalogo.categoria,
      desde: catalogo.visibles.length
    });
    productos = Array.isArray(r) ? r : [];
  } catch {
    catalogo.cargandoMas = false;
    pintarPie();
    return;
  }
  catalogo.cargandoMas = false;
  if (seq !== catalogo.busquedaSeq) return;
  catalogo.hayMas = productos.length === POR_PAGINA;
  catalogo.visibles = catalogo.visibles.concat(productos);
  agregarTarjetas(filasGrilla(productos));
  pintarPie();
}
function alDesplazar() {
  const g = document.getElementById("grilla");
  if (g.scrollHeight - g.scrollTop - g.clientHeight < 600) cargarMas();
}
function olvidarFiltro() {
  catalogo.ultimoFiltro = null;
}
function vaciarGrilla() {
  catalogo.busquedaSeq += 1;
  catalogo.visibles = [];
  catalogo.hayMas = false;
  catalogo.ultimoFiltro = null;
  document.getElementById("grilla").replaceChildren();
  pintarPie();
}
async function cargarDemo() {
  let n;
  try {
    n = await invocar("cargar_productos_demo", {});
  } catch (e) {
    avisar("No se pudieron cargar los productos de prueba", String(e));
    return;
  }
  await cargarCategorias();
  await buscar("", false);
  avisar(`${FMT.format(Number(n) || 0)} productos de prueba cargados`, "Ya puedes buscar, escanear y cobrar.");
  caja().focus();
}
async function mostrarBotonDemo() {
  let dev = false;
  try {
    const r = await invocar("modo_desarrollo", {});
    dev = r === true || r?.activo === true || r?.desarrollo === true;
  } catch {
    dev = false;
  }
  document.getElementById("demo").hidden = !dev;
}
function sinPrefijoRed2(texto2) {
  return texto2.replace(/^SIN_RED:\s?/, "");
}
async function sincronizarCatalogo({ silencioso = false } = {}) {
  if (catalogo.sincronizando) return;
  let sesion2 = null;
  try {
    sesion2 = await invocar("estado_sesion", {});
  } catch {
    sesion2 = null;
  }
  if (!sesion2?.sucursal || catalogo.sincronizando) return;
  catalogo.sincronizando = true;
  const boton2 = document.getElementById("actualizar");
  boton2.classList.add("girando");
  boton2.disabled = true;
  try {
    const r = await invocar("sincronizar_catalogo", {});
    ganchosCatalogo.enLinea(true);
    await cargarCostoSucursal();
    await resolverConsumidorFinal();
    await cargarDescorche();
    await aplicarListaTercero(hojaActual().cliente, { recalcularCarrito: true });
    await cargarCategorias();
    await buscar(caja().value, false);
    if (!silencioso) {
      avisar(
        "Cat\xE1logo actualizado",
        `${FMT.format(Number(r?.productos) || 0)} productos de ${String(sesion2.sucursal?.nombre ?? "")}.`
      );
    }
  } catch (e) {
    const texto2 = String(e);
    if (texto2 === "SESION_CERRADA") ganchosCatalogo.sesionCerrada(texto2);
    else {
      if (texto2.startsWith("SIN_RED")) ganchosCatalogo.enLinea(false);
      if (!silencioso) avisar("No se pudo actualizar el cat\xE1logo", `${sinPrefijoRed2(texto2)}. Sigues vendiendo con el que est\xE1 guardado.`);
    }
  } finally {
    catalogo.sincronizando = false;
    boton2.classList.remove("girando");
    boton2.disabled = false;
    ganchosCatalogo.estadoSync();
  }
}
function iniciarCatalogo() {
  const b = caja();
  b.addEventListener("input", () => {
    clearTimeout(relojTecleo2);
    relojTecleo2 = setTimeout(() => buscar(b.value, false), 70);
  });
  b.addEventListener("keydown", (e) => {
    if (e.key === "Enter") {
      e.preventDefault();
      clearTimeout(relojTecleo2);
      buscar(b.value, true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      clearTimeout(relojTecleo2);
      b.value = "";
      buscar("", false);
    }
  });
  document.getElementById("grilla").addEventListener("scroll", alDesplazar, { passive: true });
  document.getElementById("pie-mas").addEventListener("click", cargarMas);
  document.getElementById("demo").addEventListener("click", cargarDemo);
  document.getElementById("actualizar").addEventListener("click", () => sincronizarCatalogo({ silencioso: false }));
}

// src/atajos.js
var accionesTeclado = {
  cobrar: () => document.getElementById("cobrar").click(),
  reimprimir: () => document.getElementById("reimprimir").click()
};
function alTeclear(e) {
  if (!atajosActivos()) return;
  const buscar2 = document.getElementById("buscar");
  switch (e.key) {
    case "F2":
      e.preventDefault();
      buscar2.focus();
      buscar2.select();
      return;
    case "F4":
      e.preventDefault();
      if (venta.descorche.activo) setModoVenta(venta.descorche.modo === "MESA" ? "LLEVAR" : "MESA");
      else nuevaVenta();
      return;
    case "F9":
      e.preventDefault();
      if (hojaActual().lineas.size > 0) accionesTeclado.cobrar();
      return;
    case "F10":
      e.preventDefault();
      accionesTeclado.reimprimir();
      return;
    case "+":
    case "-": {
      if (e.ctrlKey || e.altKey || e.metaKey) return;
      if (document.activeElement?.id === "cliente-buscar") return;
      if (buscar2.value !== "" || hojaActual().lineas.size === 0) return;
      e.preventDefault();
      pasoUltima(e.key === "+" ? 1 : -1);
      return;
    }
    default:
  }
}
function iniciarAtajos() {
  document.addEventListener("keydown", alTeclear);
}

// src/venta.js
var iniciada = false;
function iniciarVenta(ganchos = {}) {
  Object.assign(ganchosCatalogo, Object.fromEntries(Object.entries(ganchos).filter(([, f]) => typeof f === "function")));
  if (iniciada) return;
  iniciada = true;
  conectarRepreciado({ recalcularTarjetasVisibles, recalcularCarritoPorLista });
  iniciarCarrito();
  iniciarCliente();
  iniciarCatalogo();
  iniciarAtajos();
}
function entrarVistaVenta() {
  iniciarVenta();
  olvidarFiltro();
  pintarCarrito();
}
async function entrarCatalogoYCarrito() {
  iniciarVenta();
  let sesion2 = null;
  try {
    sesion2 = await invocar("estado_sesion", {});
  } catch {
    sesion2 = null;
  }
  ponerBaseFotos(sesion2?.api);
  mostrarBotonDemo();
  await cargarDescorche();
  await resolverConsumidorFinal();
  await aplicarListaTercero(hojaActual().cliente, { recalcularCarrito: false });
  await cargarCategorias();
  await buscar(document.getElementById("buscar").value, false);
}
function salirCatalogoYCarrito() {
  vaciarGrilla();
  venta.descorche.activo = false;
  pintarCarrito();
}

// src/venta-enchufe.js
iniciarVenta({ enLinea: marcarEnLinea, sesionCerrada: manejarSesion, estadoSync: actualizarEstado });
alEntrarVenta(entrarVistaVenta, { fase: "vista" });
alEntrarVenta(entrarCatalogoYCarrito, { fase: "local" });
alSincronizarCatalogo(() => sincronizarCatalogo({ silencioso: true }));
alIrALogin(salirCatalogoYCarrito);

// src/main.js
iniciarDialogos();
iniciarFoco();
iniciarReloj();
iniciarSesion();
iniciarTurno();
iniciarMenu({ pedirApertura, pedirCierre, irASucursal, salir });
arrancar();
