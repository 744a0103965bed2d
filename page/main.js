// Generado por page/empaquetar.sh a partir de page/src/: no se edita a mano.

// src/vistas.js
function vistaVisible(id) {
  return !document.getElementById(id).hidden;
}
function enfocarBuscar() {
  document.getElementById("buscar").focus();
}

// src/dialogos.js
var acciones = /* @__PURE__ */ new Map();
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

// src/main.js
iniciarDialogos();
iniciarFoco();
