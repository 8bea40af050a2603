// What an operation of the local backend hands back: a JSON value, or a typed record
// (a list of records, a record or none) that becomes JSON only at the edge.
//
// The read operations, and the writes whose answer is a record, return records; the
// answer writes them straight as JSON text (domain/record_text.h), so a list of a
// thousand movements is never built as a JSON tree and walked again to be written. Callers that want a value to work with (the
// multi-shop service, the facade's own host calls, tests) take `toJson()`, the records'
// JSON form; both forms are the same JSON.
// Thread-safety: a plain value.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/record_text.h"

namespace zelmora::api {

using Json = nlohmann::ordered_json;

class OperationResult {
 public:
  OperationResult() = default;  // null
  OperationResult(Json value) : value_(std::move(value)) {}  // NOLINT: a value is a result

  template <typename R>
    requires domain::TextWritableRecord<R>
  static OperationResult ofRecord(R record) {
    OperationResult result;
    result.record_ = std::make_unique<Record<R>>(std::move(record));
    return result;
  }

  // The result as a JSON value.
  Json toJson() && { return record_ ? record_->json() : std::move(value_); }

  // The result's JSON text as the answer carries it (invalid UTF-8 replaced by U+FFFD).
  std::string text() const {
    if (!record_) return value_.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string out;
    record_->write(out);
    return out;
  }

 private:
  struct Body {
    virtual ~Body() = default;
    virtual Json json() const = 0;
    virtual void write(std::string& out) const = 0;
  };
  template <typename R>
  struct Record final : Body {
    explicit Record(R v) : value(std::move(v)) {}
    Json json() const override { return domain::toJson(value); }
    void write(std::string& out) const override { domain::appendJson(out, value); }
    R value;
  };

  Json value_;
  std::unique_ptr<const Body> record_;
};

}  // namespace zelmora::api
