#include "app/atender_mensaje.hpp"

#include "app/mensaje_puente.hpp"
#include "app/origen_pagina.hpp"

namespace tindali {

void atender_mensaje(Despachador& despachador, std::string_view fuente, std::string_view texto, Publicar publicar) {
  if (!es_documento_propio(fuente)) return;
  auto mensaje = leer_mensaje_puente(texto);
  if (!mensaje) {
    if (mensaje.error().id) publicar(respuesta_puente(*mensaje.error().id, std::unexpected(mensaje.error().texto)));
    return;
  }
  despachador.despachar(mensaje->nombre, mensaje->args,
                        [id = mensaje->id, publicar = std::move(publicar)](Respuesta r) mutable {
                          publicar(respuesta_puente(id, r));
                        });
}

}  // namespace tindali
