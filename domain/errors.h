// Error kinds of the core. Every operation either returns a record or throws one of
// these, always with a Spanish message that the screens show as it comes.
//
// ServiceError       business rule refused ("Categoría no encontrada", ...).
// ApiError           permission / PIN / staff refusals, with an HTTP-like status
//                    (400 bad input, 401 PIN missing or wrong, 403 refused, 404 not found).
// InvalidFieldError  a validator refused one field ("Teléfono inválido", ...).
// ForbiddenError     raised by the capability check; the permission check turns it into
//                    ApiError 403 before it leaves the services, so callers never see it.
//
// ApiError and InvalidFieldError are ServiceErrors, so code that only wants the message
// catches ServiceError. The dispatcher is the one place that turns them into answers.
// Thread-safety: plain values.
#pragma once

#include <stdexcept>
#include <string>

namespace zelmora::domain {

class ServiceError : public std::runtime_error {
 public:
  explicit ServiceError(const std::string& message) : std::runtime_error(message) {}
};

class ApiError : public ServiceError {
 public:
  ApiError(int status, const std::string& message) : ServiceError(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

class InvalidFieldError : public ServiceError {
 public:
  explicit InvalidFieldError(const std::string& message) : ServiceError(message) {}
};

inline constexpr const char* kNoTienesPermiso = "No tienes permiso";

class ForbiddenError : public std::runtime_error {
 public:
  explicit ForbiddenError(const std::string& message = kNoTienesPermiso)
      : std::runtime_error(message) {}
};

}  // namespace zelmora::domain
