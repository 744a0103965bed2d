#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tindali {

// "$ 1.234.567,00": receipts always show pesos with dot grouping and ",00".
std::string texto_pesos(std::int64_t valor);
// A quantity to at most three decimals, "," as decimal mark, dot grouping: 1234.25 -> "1.234,25".
std::string texto_cantidad(double cantidad);
// "2024-05-01T14:03:22-05:00" -> "01/05/2024, 2:03 PM"; empty stays empty, anything else unchanged.
std::string texto_fecha(std::string_view fecha);
// The footer slogan, chosen by a hash of the document number so every copy carries the same one.
std::string_view eslogan(std::string_view numero);

}  // namespace tindali
