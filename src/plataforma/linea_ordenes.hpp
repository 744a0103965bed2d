#pragma once
// A Windows program receives one command line, not a list of arguments: the C runtime of the program
// started (and CommandLineToArgvW) splits it again by its quoting rules. This builds the line that
// splits back into exactly the arguments given.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tindali {

// UTF-8 in and out. The program is always quoted (a path with spaces); it may not hold a double
// quote, and no argument may hold a NUL: neither can travel in a command line.
std::expected<std::string, std::string> linea_de_ordenes(std::string_view programa,
                                                         const std::vector<std::string>& argumentos);

}  // namespace tindali
