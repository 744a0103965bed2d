#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "comun/carpeta_temporal.hpp"
#include "nucleo/nucleo.hpp"

namespace tindali::pruebas {

// Settings whose data folder and per-user secret live inside one temporary folder.
inline Ajustes ajustes_en(const std::filesystem::path& raiz) {
  Ajustes a = ajustes_de_fabrica();
  a.carpeta_datos = raiz / "datos";
  a.carpeta_secreto = raiz / "config";
  return a;
}

// An opened store in its own folder, for tests of single commands.
struct TiendaPrueba {
  CarpetaTemporal carpeta;
  std::shared_ptr<Nucleo> nucleo;

  explicit TiendaPrueba(Plataforma plataforma = {}) {
    auto n = iniciar_nucleo(ajustes_en(carpeta.ruta()), std::move(plataforma));
    if (!n) {
      ADD_FAILURE() << n.error();
      std::abort();
    }
    nucleo = *n;
  }
  Nucleo::Acceso base() { return nucleo->base(); }
};

}  // namespace tindali::pruebas
