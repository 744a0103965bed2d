#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "nucleo/despachador.hpp"

namespace tindali {

// What the Windows window does with one web message: `fuente` is the URI of the document that posted
// it, `texto` the message. Anything from a document not of our own origin is dropped unanswered, as is
// a message without an id (nobody waits for it). Otherwise the command goes to the same dispatcher as
// on Linux and `publicar` gets the JSON answer carrying the call's id, exactly once: right away for
// kind T and for a malformed call, from a worker thread for kind B.
using Publicar = std::move_only_function<void(std::string)>;
void atender_mensaje(Despachador& despachador, std::string_view fuente, std::string_view texto, Publicar publicar);

}  // namespace tindali
