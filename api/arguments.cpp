/*
 * Builds the refusal the page sees, logs its cause apart from it, and rejects surplus non-null
 * arguments.
 */
#include "api/arguments.h"

#include <iostream>

namespace zelmora::api {

domain::ApiError invalidArguments(std::string_view name) {
  return domain::ApiError(400, std::string(kArgumentosInvalidos) + std::string(name));
}

void logArgumentProblem(std::string_view name, const std::string& reason) {
  std::cerr << "zelmora: argumentos rechazados para " << name << ": " << reason << '\n';
}

namespace detail {

void checkExtraArguments(const Json& args, std::size_t arity) {
  // With arity 1, ["x", null, 5] passes index 1 and fails at index 2, reported as argument 3.
  for (std::size_t i = arity; i < args.size(); ++i) {
    if (!args[i].is_null())
      throw ArgumentProblem{"sobra el argumento " + std::to_string(i + 1)};
  }
}

}  // namespace detail
}  // namespace zelmora::api
