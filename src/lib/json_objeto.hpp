#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "lib/json_seguro.hpp"

namespace tindali {

// An object built member by member, in the order written, room made once. For the records a page of
// the grid carries by the dozen: the brace-list form builds a two-element array and a heap key per
// member before it builds the object. Keys are not checked for repeats: the caller writes each once.
class ObjetoJson {
 public:
  explicit ObjetoJson(std::size_t miembros) { miembros_().reserve(miembros); }

  ObjetoJson& con(std::string_view clave, Json valor) {
    miembros_().emplace_back(std::string(clave), std::move(valor));
    return *this;
  }

  Json fin() { return std::move(objeto_); }

 private:
  Json::object_t& miembros_() { return objeto_.get_ref<Json::object_t&>(); }

  Json objeto_ = Json::object();
};

}  // namespace tindali
