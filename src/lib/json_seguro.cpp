#include "lib/json_seguro.hpp"

#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tindali {
namespace {

// Up to this many members a repeated key is found by scanning; past it, through a hash index.
constexpr std::size_t kMiembrosSinIndice = 32;

// Builds the ordered value from nlohmann's SAX events. Its own DOM reader looks every key up in the
// ordered map, a linear scan per member: an object of n members cost n²/2 comparisons. Here a member
// costs the same whatever the object's size, and a repeated key keeps what that reader does: the
// first occurrence's position with the last occurrence's value.
class Constructor {
public:
  explicit Constructor(Json& raiz) : raiz_(raiz) {}

  bool null() { return valor(Json(nullptr)); }
  bool boolean(bool b) { return valor(Json(b)); }
  bool number_integer(Json::number_integer_t n) { return valor(Json(n)); }
  bool number_unsigned(Json::number_unsigned_t n) { return valor(Json(n)); }
  bool number_float(Json::number_float_t n, const Json::string_t&) { return valor(Json(n)); }
  bool string(Json::string_t& s) { return valor(Json(std::move(s))); }
  bool binary(Json::binary_t& b) { return valor(Json::binary(std::move(b))); }

  bool start_object(std::size_t) { return abrir(Json::value_t::object); }
  bool key(Json::string_t& k) {
    abiertos_.back().clave = std::move(k);
    return true;
  }
  bool end_object() {
    // Moved, not copied, into the ordered map: its keys are const, so growing it in place would
    // copy every member (and all it holds) at each reallocation.
    Abierto& o = abiertos_.back();
    o.valor->get_ref<Json::object_t&>() =
        Json::object_t(std::make_move_iterator(o.miembros.begin()), std::make_move_iterator(o.miembros.end()));
    abiertos_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return abrir(Json::value_t::array); }
  bool end_array() {
    abiertos_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
  struct Abierto {
    Json* valor;
    std::string clave;                                      // the member whose value comes next
    std::vector<std::pair<std::string, Json>> miembros;     // an object's members, in order
    std::unordered_map<std::string, std::size_t> indice;    // key → position, once past the scan
  };

  bool abrir(Json::value_t tipo) {
    // Deeper documents are refused: serialising them again would exhaust the stack.
    if (abiertos_.size() >= static_cast<std::size_t>(kProfundidadMaxima)) return false;
    Json* nuevo = colocar(Json(tipo));
    abiertos_.push_back(Abierto{nuevo, {}, {}, {}});
    return true;
  }

  bool valor(Json v) {
    colocar(std::move(v));
    return true;
  }

  // Places a value where the document puts it; answers where it now lives (stable while it is open:
  // its container grows only after it closes).
  Json* colocar(Json v) {
    if (abiertos_.empty()) {
      raiz_ = std::move(v);
      return &raiz_;
    }
    Abierto& o = abiertos_.back();
    if (o.valor->is_array()) {
      auto& lista = o.valor->get_ref<Json::array_t&>();
      lista.push_back(std::move(v));
      return &lista.back();
    }
    auto& m = o.miembros;
    if (const auto repetido = posicion(o)) {
      m[*repetido].second = std::move(v);
      return &m[*repetido].second;
    }
    m.emplace_back(std::move(o.clave), std::move(v));
    if (!o.indice.empty()) {
      o.indice.emplace(m.back().first, m.size() - 1);
    } else if (m.size() > kMiembrosSinIndice) {
      o.indice.reserve(m.size() * 2);
      for (std::size_t i = 0; i < m.size(); ++i) o.indice.emplace(m[i].first, i);
    }
    return &m.back().second;
  }

  static std::optional<std::size_t> posicion(const Abierto& o) {
    if (!o.indice.empty()) {
      const auto it = o.indice.find(o.clave);
      if (it == o.indice.end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < o.miembros.size(); ++i)
      if (o.miembros[i].first == o.clave) return i;
    return std::nullopt;
  }

  Json& raiz_;
  std::vector<Abierto> abiertos_;
  // Growing abiertos_ must move its entries, not copy them: the values still open point into the
  // members of the entries below them.
  static_assert(std::is_nothrow_move_constructible_v<Abierto>);
};

}  // namespace

std::optional<Json> leer_json(std::string_view texto) {
  Json raiz;
  Constructor constructor(raiz);
  if (!Json::sax_parse(texto.begin(), texto.end(), &constructor)) return std::nullopt;
  return raiz;
}

std::string escribir_json(const Json& valor) { return valor.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace tindali
