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
function abrirDialogo(dialogo, campo) {
  dialogo.returnValue = "";
  dialogo.showModal();
  if (campo) campo.focus();
}
function alHacerClic(evento) {
  const boton = evento.target.closest("[data-cerrar-dialogo]");
  const dialogo = boton && boton.closest("dialog");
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
  const caja = document.getElementById("aviso");
  document.getElementById("aviso-titulo").textContent = titulo ?? "";
  document.getElementById("aviso-detalle").textContent = detalle ?? "";
  caja.hidden = true;
  void caja.offsetWidth;
  caja.hidden = false;
  clearTimeout(temporizador);
  temporizador = setTimeout(() => {
    caja.hidden = true;
  }, 3200);
}

// src/lista-precio.js
var SVG = "http://www.w3.org/2000/svg";
var sucursalCosto = { responsable_iva: "SI", costo_con_iva_sin_ico: "NO" };
var reglasListaTercero = null;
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
function porcentajeTexto(pct) {
  return String(Number(num(pct).toPrecision(12)));
}
function textoCalculoLista(tipo, pct) {
  if (tipo === "PRECIO_COMPRA") return "Costo";
  if (tipo === "MARGEN_COMPRA") return `Costo +${porcentajeTexto(pct)}%`;
  return num(pct) > 0 ? `-${porcentajeTexto(pct)}%` : "";
}
function nombreLista(reglas) {
  const n = typeof reglas?.nombre === "string" ? reglas.nombre.trim() : "";
  return n || "Lista de precio";
}
function textoResumenListaTercero(reglas) {
  if (!reglas) return null;
  const partes = [];
  const m = motor();
  if (reglas.g !== void 0 && reglas.g !== null && m) {
    const general = m.elegirRegla(reglas, {}, null);
    const texto2 = general ? textoCalculoLista(general.tipo_calculo, general.porcentaje_descuento) : "";
    if (texto2) partes.push(`${texto2} general`);
  }
  let cuenta = 0;
  for (const letra of ["p", "c", "m"]) {
    const mapa = reglas[letra];
    if (mapa && typeof mapa === "object") cuenta += Object.values(mapa).filter((v) => v !== null && v !== void 0).length;
  }
  if (cuenta > 0) partes.push(`${cuenta} ${cuenta === 1 ? "regla" : "reglas"} por producto/categor\xEDa/marca`);
  return `${nombreLista(reglas)}: ${partes.length ? partes.join(" \xB7 ") : "sin descuentos configurados"}`;
}
function pintarResumenListaTercero() {
  const el = document.getElementById("tlp-resumen");
  if (!el) return;
  const texto2 = textoResumenListaTercero(reglasListaTercero);
  if (texto2 === null) {
    el.hidden = true;
    el.replaceChildren();
    return;
  }
  const icono2 = document.createElementNS(SVG, "svg");
  icono2.setAttribute("class", "i");
  icono2.setAttribute("aria-hidden", "true");
  const uso = document.createElementNS(SVG, "use");
  uso.setAttribute("href", "#i-etiqueta");
  icono2.appendChild(uso);
  const span = document.createElement("span");
  span.textContent = texto2;
  el.replaceChildren(icono2, span);
  el.hidden = false;
}
var turno2 = 0;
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
function textoTurno(turno3, ahora = Date.now()) {
  if (!turno3) return "Sin turno";
  const desde = instanteTurno(turno3.fecha_creacion);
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
function baseTurno(turno3) {
  return cifra(turno3?.monto) ?? cifra(turno3?.monto_apertura) ?? 0;
}
function cuentasCierre(preview, turno3) {
  const servidor = preview?.servidor;
  const local = preview?.local ?? {};
  const base = baseTurno(turno3);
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
function enlazarCampoPesos(campo) {
  campo.addEventListener("input", () => {
    const antes = campo.value;
    const cursor = campo.selectionStart ?? antes.length;
    const cifrasDespues = antes.slice(cursor).replace(/\D/g, "").length;
    const nuevo = digitosAgrupados(antes);
    if (nuevo === antes) return;
    campo.value = nuevo;
    let pos = nuevo.length;
    for (let vistas = 0; pos > 0 && vistas < cifrasDespues; pos--) {
      if (/\d/.test(nuevo[pos - 1])) vistas++;
    }
    while (pos > 0 && !/\d/.test(nuevo[pos - 1]) && cifrasDespues > 0) pos--;
    campo.setSelectionRange?.(pos, pos);
  });
}

// src/estado-sync.js
var pendientesSync = 0;
async function actualizarEstado() {
  try {
    const n = await invocar("pendientes_sync", {});
    pendientesSync = Number.isFinite(n) ? n : 0;
  } catch {
  }
  const boton = document.getElementById("estado-sync");
  boton.toggleAttribute("data-en-linea", enLinea);
  const base = enLinea ? "En l\xEDnea" : "Sin conexi\xF3n";
  document.getElementById("estado-texto").textContent = pendientesSync > 0 ? `${base} \xB7 ${pendientesSync} por subir` : base;
  boton.title = pendientesSync > 0 ? `${pendientesSync} ventas pendientes \xB7 Toca para reintentar subida` : "Toca para actualizar cat\xE1logo";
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
  if (r?.sin_red === true) marcarEnLinea(false);
  else if (r?.sin_red === false && r.subidas > 0) marcarEnLinea(true);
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
  const boton = evento.target.closest("[data-accion]");
  const fn = boton && acciones2.get(boton.dataset.accion);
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
  const boton = evento.submitter ?? $("abrir-form").querySelector('button[type="submit"]:not([value])');
  boton.disabled = true;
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
    boton.disabled = false;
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
  const campo = $("cierre-monto");
  const fila = $("cierre-diferencia");
  if (campo.value.trim() === "" || digitosAgrupados(campo.value) === "") {
    fila.hidden = true;
    return;
  }
  const dif = soloDigitos(campo.value) - esperadoCierre;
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
  const campo = $("cierre-monto");
  if (digitosAgrupados(campo.value) === "") {
    $("cierre-error").textContent = "Escribe el efectivo que contaste.";
    campo.focus();
    return;
  }
  $("cierre-error").textContent = "";
  const boton = evento.submitter ?? $("cierre-form").querySelector('button[type="submit"]');
  boton.disabled = true;
  try {
    await invocar("cerrar_turno", { monto: soloDigitos(campo.value), notas: $("cierre-notas").value.trim() });
    $("dlg-cierre").close("cerrado");
    ponerTurno(null);
    pintarTurno();
    avisar("Turno cerrado", "El cierre qued\xF3 registrado en Tindali.");
    pedirApertura();
  } catch (e) {
    if (!manejarSesion(e)) $("cierre-error").textContent = sinPrefijoRed(e);
  } finally {
    boton.disabled = false;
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
  const boton = $2("login-entrar");
  const error = $2("login-error");
  boton.disabled = true;
  boton.textContent = "Entrando\u2026";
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
    boton.disabled = false;
    boton.textContent = "Entrar";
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
  const caja = document.createElement("span");
  caja.className = "sucursal-icono";
  caja.appendChild(icono("i-tienda"));
  const textos = document.createElement("span");
  textos.className = "sucursal-textos";
  const nombre = document.createElement("strong");
  nombre.textContent = texto(s?.nombre) || "Sucursal";
  const donde = document.createElement("span");
  donde.textContent = [texto(s?.ciudad), texto(s?.direccion)].filter(Boolean).join(" \xB7 ") || "Sucursal";
  textos.append(nombre, donde);
  b.append(caja, textos, icono("i-flecha"));
  b.addEventListener("click", () => elegir(s, b));
  return b;
}
async function elegir(s, boton) {
  const error = $2("sucursal-error");
  error.textContent = "";
  boton.disabled = true;
  try {
    ponerSesion(await invocar("elegir_sucursal", { id: s?.id }));
    await entrarPos();
  } catch (e) {
    if (!manejarSesion(e)) error.textContent = String(e);
  } finally {
    boton.disabled = false;
  }
}
function irASucursal() {
  cerrarMenu();
  $2("sucursal-saludo").textContent = `Hola, ${primerNombre(sesion?.usuario?.nombre)}. Elige d\xF3nde abres caja hoy.`;
  $2("sucursal-error").textContent = "";
  const lista = $2("sucursal-lista");
  const sucursales = Array.isArray(sesion?.sucursales) ? sesion.sucursales : [];
  if (sucursales.length === 0) {
    const p = document.createElement("p");
    p.className = "linea-error";
    p.textContent = "Tu usuario no tiene sucursales asignadas. P\xEDdele a un administrador que te asigne una en Tindali.";
    lista.replaceChildren(p);
  } else {
    lista.replaceChildren(...sucursales.map(botonSucursal));
  }
  mostrar("vista-sucursal");
  lista.querySelector("button")?.focus();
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

// src/main.js
iniciarDialogos();
iniciarFoco();
iniciarReloj();
iniciarSesion();
iniciarTurno();
iniciarMenu({ pedirApertura, pedirCierre, irASucursal, salir });
arrancar();
