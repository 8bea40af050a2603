// Positional JSON arguments to C++ parameters, checked before the operation runs.
//
// `bindOperation(name, fn)` turns a service function
//     R fn(services::Local&, const services::CallContext&, A...)
// into a handler that reads its arguments from a JSON array. Every argument is read
// and type-checked first; only then is the function called, so a call with a wrong
// argument never reaches the service (and never its guard). A refused argument is
// ApiError 400 "Argumentos inválidos para <name>"; the reason goes to the log only.
//
// Reading rules (JavaScript sends `undefined` inside an array as null, so a missing
// position and null mean the same):
//   std::string          a JSON string
//   std::optional<T>     null or missing -> nullopt; otherwise as T
//   bool                 true/false, or the numbers 0 and 1 (stored flags)
//   integers             a number with no fraction that fits the type
//   double               any finite number
//   Json / const Json&   anything, passed as it came (records are validated by the service)
//   std::vector<T>       an array whose elements read as T
// More arguments than parameters: refused, unless the extra ones are all null.
// A function returning void answers null; one returning records (domain/record_text.h)
// answers with them as they are, for the edge to write.
// Thread-safety: the handlers are stateless.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/operation_result.h"
#include "domain/errors.h"
#include "services/local.h"

namespace zelmora::api {

using Json = nlohmann::ordered_json;

// Why an argument was refused (for the log); the page sees only the generic message.
struct ArgumentProblem {
  std::string reason;
};

inline constexpr const char* kArgumentosInvalidos = "Argumentos inválidos para ";

// Builds the ApiError 400 the page sees for a refused argument of `name`.
domain::ApiError invalidArguments(std::string_view name);

// Writes the reason of a refused argument to the log (stderr).
void logArgumentProblem(std::string_view name, const std::string& reason);

// A handler answers with the service's result: a JSON value, or the typed records of a
// read operation, written as JSON only at the edge (api/operation_result.h).
using OperationHandler = std::function<OperationResult(services::Local&, const services::CallContext&,
                                                       const Json& args)>;

namespace detail {

template <typename T>
struct ArgReader;

template <>
struct ArgReader<std::string> {
  static std::string read(const Json* v) {
    if (v == nullptr || !v->is_string()) throw ArgumentProblem{"se esperaba texto"};
    return v->get<std::string>();
  }
};

template <>
struct ArgReader<bool> {
  static bool read(const Json* v) {
    if (v != nullptr && v->is_boolean()) return v->get<bool>();
    if (v != nullptr && v->is_number_integer()) {
      auto n = v->get<std::int64_t>();
      if (n == 0 || n == 1) return n == 1;
    }
    if (v != nullptr && v->is_number_float()) {
      double d = v->get<double>();
      if (d == 0.0 || d == 1.0) return d == 1.0;
    }
    throw ArgumentProblem{"se esperaba sí o no"};
  }
};

template <>
struct ArgReader<double> {
  static double read(const Json* v) {
    if (v == nullptr || !v->is_number()) throw ArgumentProblem{"se esperaba un número"};
    double d = v->get<double>();
    if (!std::isfinite(d)) throw ArgumentProblem{"se esperaba un número finito"};
    return d;
  }
};

template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct ArgReader<T> {
  static T read(const Json* v) {
    if (v == nullptr || !v->is_number()) throw ArgumentProblem{"se esperaba un número entero"};
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        throw ArgumentProblem{"número fuera de rango"};
      return static_cast<T>(u);
    }
    if (v->is_number_integer()) {
      auto n = v->get<std::int64_t>();
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (n > 0 && static_cast<std::uint64_t>(n) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        throw ArgumentProblem{"número fuera de rango"};
      return static_cast<T>(n);
    }
    double d = v->get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) throw ArgumentProblem{"se esperaba un número entero"};
    if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
        d > static_cast<double>(std::numeric_limits<T>::max()))
      throw ArgumentProblem{"número fuera de rango"};
    return static_cast<T>(d);
  }
};

template <>
struct ArgReader<Json> {
  static Json read(const Json* v) { return v == nullptr ? Json() : *v; }
};

template <typename T>
struct ArgReader<std::optional<T>> {
  static std::optional<T> read(const Json* v) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    return ArgReader<T>::read(v);
  }
};

template <typename T>
struct ArgReader<std::vector<T>> {
  static std::vector<T> read(const Json* v) {
    if (v == nullptr || !v->is_array()) throw ArgumentProblem{"se esperaba una lista"};
    std::vector<T> out;
    out.reserve(v->size());
    for (const auto& element : *v) out.push_back(ArgReader<T>::read(&element));
    return out;
  }
};

template <typename T>
using Stored = std::remove_cvref_t<T>;

template <typename T>
Stored<T> readAt(const Json& args, std::size_t index) {
  const Json* v = index < args.size() ? &args[index] : nullptr;
  try {
    return ArgReader<Stored<T>>::read(v);
  } catch (const ArgumentProblem& p) {
    throw ArgumentProblem{"argumento " + std::to_string(index + 1) + ": " + p.reason};
  }
}

template <typename R, typename... A, std::size_t... I>
OperationResult invokeWith(R (*fn)(services::Local&, const services::CallContext&, A...),
                services::Local& local, const services::CallContext& ctx, const Json& args,
                std::index_sequence<I...>) {
  // Braced init: arguments are read left to right, all before the call.
  std::tuple<Stored<A>...> values{readAt<A>(args, I)...};
  if constexpr (std::is_void_v<R>) {
    fn(local, ctx, std::get<I>(values)...);
    return OperationResult();
  } else if constexpr (domain::TextWritableRecord<R>) {
    return OperationResult::ofRecord(fn(local, ctx, std::get<I>(values)...));
  } else {
    return OperationResult(Json(fn(local, ctx, std::get<I>(values)...)));
  }
}

void checkExtraArguments(const Json& args, std::size_t arity);

}  // namespace detail

// Reads argument `index` of `name` as T (host operations that are not service
// functions); a refused argument is the same ApiError 400 as above.
template <typename T>
T argumentAt(const Json& args, std::size_t index, std::string_view name) {
  try {
    return detail::readAt<T>(args, index);
  } catch (const ArgumentProblem& p) {
    logArgumentProblem(name, p.reason);
    throw invalidArguments(name);
  }
}

// REQUIRES: fn is not null.
template <typename R, typename... A>
OperationHandler bindOperation(std::string name,
                               R (*fn)(services::Local&, const services::CallContext&, A...)) {
  return [name = std::move(name), fn](services::Local& local, const services::CallContext& ctx,
                                      const Json& args) -> OperationResult {
    try {
      detail::checkExtraArguments(args, sizeof...(A));
    } catch (const ArgumentProblem& p) {
      logArgumentProblem(name, p.reason);
      throw invalidArguments(name);
    }
    // Reading happens inside invokeWith, before the call. Only the readers throw
    // ArgumentProblem, so everything the service throws passes unchanged.
    try {
      return detail::invokeWith(fn, local, ctx, args, std::index_sequence_for<A...>{});
    } catch (const ArgumentProblem& p) {
      logArgumentProblem(name, p.reason);
      throw invalidArguments(name);
    }
  };
}

}  // namespace zelmora::api
