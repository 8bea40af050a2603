// Matchers for the core's error kinds, so a test states a refusal in one line:
//
//   EXPECT_THAT([&] { getGafa(local, ctx, "x"); }, Raises<domain::ServiceError>("Venta no encontrada"));
//   EXPECT_THAT([&] { undoGafa(local, ctx, id); }, RaisesApiError(403, "Deshacer está desactivado"));
//
// The call must throw that kind (or a kind derived from it) with exactly that message;
// returning normally, or throwing anything else, fails the expectation and says what
// happened instead. Header only; for the tests of every folder.
#pragma once

#include <string>

#include <gmock/gmock.h>

#include "domain/errors.h"

namespace zelmora::matchers {

template <class Error>
auto Raises(const std::string& message) {
  return ::testing::ThrowsMessage<Error>(::testing::StrEq(message));
}

// A refusal with its HTTP-like status (401, 403, ...).
inline auto RaisesApiError(int status, const std::string& message) {
  return ::testing::Throws<domain::ApiError>(::testing::AllOf(
      ::testing::ResultOf(
          "status", [](const domain::ApiError& e) { return e.status(); }, status),
      ::testing::ResultOf(
          "message", [](const domain::ApiError& e) { return std::string(e.what()); }, message)));
}

// Any refusal with that status, whatever its message.
inline auto RaisesApiError(int status) {
  return ::testing::Throws<domain::ApiError>(::testing::ResultOf(
      "status", [](const domain::ApiError& e) { return e.status(); }, status));
}

}  // namespace zelmora::matchers
