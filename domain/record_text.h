// Records written straight as JSON text, for the answers of the operations.
//
// `appendJson(out, record)` appends exactly the bytes that `toJson(record).dump()` would
// give with the answer's settings (no indent, UTF-8 kept as it is, invalid UTF-8 replaced
// by U+FFFD): the same keys in the same order, texts escaped as the JSON library escapes
// them, numbers as jsonNumber writes them (integers when whole, else the library's
// shortest round-trip form; NaN and infinities as null). A list of thousands of records
// is then written without building and walking a JSON tree of them.
// The tests compare the two forms on every record and on awkward texts and numbers, so
// the writer cannot drift from `toJson`.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records.h"

namespace zelmora::domain {

// A text as a JSON string literal (quotes included).
void appendJsonString(std::string& out, std::string_view text);
// A number as jsonNumber(x) dumps.
void appendJsonNumber(std::string& out, double x);

void appendJson(std::string& out, const Rx& x);
void appendJson(std::string& out, const Lunas& x);
void appendJson(std::string& out, const Item& x);
void appendJson(std::string& out, const Movement& x);
void appendJson(std::string& out, const Cliente& x);
void appendJson(std::string& out, const GafaItem& x);
void appendJson(std::string& out, const Cobro& x);
void appendJson(std::string& out, const Gafa& x);
void appendJson(std::string& out, const HistorialEntry& x);
void appendJson(std::string& out, const Category& x);
void appendJson(std::string& out, const Proveedor& x);
void appendJson(std::string& out, const Marca& x);
void appendJson(std::string& out, const Sucursal& x);
void appendJson(std::string& out, const Encargo& x);
void appendJson(std::string& out, const Staff& x);
void appendJson(std::string& out, const AuditEvent& x);
void appendJson(std::string& out, const Alerta& x);
void appendJson(std::string& out, const Optica& x);
void appendJson(std::string& out, const Me& x);
void appendJson(std::string& out, const SetupResult& x);

// A record the writer knows (and lists and maybe-records of them).
template <typename T>
concept TextWritableRecord = requires(std::string& out, const T& x) { appendJson(out, x); };

// A list of records as a JSON array, in list order.
template <typename T>
  requires TextWritableRecord<T>
void appendJson(std::string& out, const std::vector<T>& list) {
  out.reserve(out.size() + 2 + list.size() * 256);  // a typical record's size, to grow once
  out += '[';
  bool first = true;
  for (const T& x : list) {
    if (!first) out += ',';
    first = false;
    appendJson(out, x);
  }
  out += ']';
}

// A record or null.
template <typename T>
  requires TextWritableRecord<T>
void appendJson(std::string& out, const std::optional<T>& x) {
  if (x) {
    appendJson(out, *x);
  } else {
    out += "null";
  }
}

// The JSON text of a record, list or maybe-record.
template <typename T>
  requires TextWritableRecord<T>
std::string jsonText(const T& x) {
  std::string out;
  appendJson(out, x);
  return out;
}

}  // namespace zelmora::domain
