// The two shapes a field of a write operation's typed input takes.
//
// A write reads the page's JSON once, before its guard, into a typed input; the guard
// must still come first, so that a refused member never learns which field was wrong.
// Reading therefore never throws: a field whose validator refuses it keeps the refusal
// (`Checked<T>`), and the operation raises it, in its own order of checks, only after the
// guard — the same message, of the same error kind, as if it had validated there.
//
//   Patch<T>    a field of a change: absent (keep what is stored), null (what null means
//               for that field: usually clear it), or a value.
//   Checked<T>  a value that passed its validator, or the error the validator raised.
//
// Validators are pure (domain/validation.h), so running them early changes nothing.
// Each operation keeps an overload that takes the page's JSON (for callers holding JSON).
// The typed inputs declare a default constructor so that they are not aggregates: a
// braced JSON literal handed to such a call, `{{"nombre", "x"}}`, must pick the JSON
// overload and never build an input field by field.
// Thread-safety: plain values.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "domain/errors.h"

namespace zelmora::services {

namespace input_detail {
enum class Refusal { Service, InvalidField, Api };
}  // namespace input_detail

template <typename T>
class Patch {
 public:
  Patch() = default;  // absent
  static Patch null() {
    Patch p;
    p.state_.emplace();
    return p;
  }
  static Patch of(T value) {
    Patch p;
    p.state_.emplace(std::move(value));
    return p;
  }

  bool absent() const { return !state_.has_value(); }
  bool present() const { return state_.has_value(); }  // null or a value
  bool isNull() const { return state_.has_value() && !state_->has_value(); }
  bool hasValue() const { return state_.has_value() && state_->has_value(); }
  // REQUIRES: hasValue().
  const T& value() const { return **state_; }
  // The value; nullptr when absent or null.
  const T* get() const { return hasValue() ? &**state_ : nullptr; }

 private:
  std::optional<std::optional<T>> state_;
};

template <typename T>
class Checked {
 public:
  Checked() = default;  // a value-initialised T that passed
  explicit Checked(T value) : value_(std::move(value)) {}

  // Runs `validate` now; its refusal (a ServiceError or one of its kinds) is kept.
  template <typename F>
  static Checked of(F&& validate) {
    Checked c;
    try {
      c.value_ = std::forward<F>(validate)();
    } catch (const domain::ApiError& e) {
      c.refuse(Kind::Api, e.what(), e.status());
    } catch (const domain::InvalidFieldError& e) {
      c.refuse(Kind::InvalidField, e.what());
    } catch (const domain::ServiceError& e) {
      c.refuse(Kind::Service, e.what());
    }
    return c;
  }
  // A refusal decided by the reader itself.
  static Checked refused(domain::ApiError error) {
    Checked c;
    c.refuse(Kind::Api, error.what(), error.status());
    return c;
  }

  bool ok() const { return value_.has_value(); }
  // The same refusal, held for another type. REQUIRES: !ok().
  template <typename U>
  Checked<U> refusalAs() const {
    Checked<U> c;
    c.refuse(kind_, message_, status_);
    return c;
  }
  // The value, or the kept refusal thrown as it was raised.
  const T& get() const {
    if (value_) return *value_;
    switch (kind_) {
      case Kind::Api: throw domain::ApiError(status_, message_);
      case Kind::InvalidField: throw domain::InvalidFieldError(message_);
      case Kind::Service: break;
    }
    throw domain::ServiceError(message_);
  }

 private:
  template <typename>
  friend class Checked;
  using Kind = input_detail::Refusal;
  void refuse(Kind kind, std::string message, int status = 0) {
    value_.reset();
    kind_ = kind;
    message_ = std::move(message);
    status_ = status;
  }

  std::optional<T> value_{T()};
  Kind kind_ = Kind::Service;
  std::string message_;
  int status_ = 0;
};

// A field of a change that can be cleared, read through a validator that answers none
// for null and blanks: absent stays absent, none is null, anything else the value or
// the validator's refusal.
template <typename T, typename V, typename F>
Patch<Checked<T>> clearableField(const V* given, F&& validate) {
  if (given == nullptr) return {};
  const Checked<std::optional<T>> read =
      Checked<std::optional<T>>::of([&]() -> std::optional<T> { return validate(*given); });
  if (!read.ok()) return Patch<Checked<T>>::of(read.template refusalAs<T>());
  if (!read.get()) return Patch<Checked<T>>::null();
  return Patch<Checked<T>>::of(Checked<T>(*read.get()));
}

// What a present clearable field sets: none for null, else its value (or its refusal,
// thrown). REQUIRES: field.present().
template <typename T>
std::optional<T> newValue(const Patch<Checked<T>>& field) {
  if (field.isNull()) return std::nullopt;
  return field.value().get();
}

}  // namespace zelmora::services
