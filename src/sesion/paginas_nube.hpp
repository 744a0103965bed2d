#pragma once
// How the catalogue download reads the cloud's paged answers.
#include <cstdint>
#include <optional>
#include <string>

#include "lib/json_seguro.hpp"

namespace tindali {

// At most this many requests for catalogue pages (of 100 elements) and for customer pages (of 500).
inline constexpr int kPaginasCatalogoMaximas = 500;
inline constexpr int kPaginasClientesMaximas = 200;

// The page's `data` when it is an array; an empty array otherwise.
const Json& elementos_pagina(const Json& pagina);

// The cursor of the next catalogue page: only when `hasMore` is exactly true and `nextCursor` is text.
std::optional<std::string> siguiente_cursor(const Json& pagina);
// The cloud says more elements follow (`hasMore` exactly true), whether or not it gave a cursor.
bool anuncia_mas(const Json& pagina);

// `totalPages` when it is an integer that fits 64 signed bits; 1 otherwise.
std::int64_t total_paginas(const Json& pagina);

}  // namespace tindali
