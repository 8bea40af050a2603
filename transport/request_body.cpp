/*
 * Decides whether a request body is acceptable, first from its headers and then by counting bytes
 * as they arrive. Both steps share one BodyRule and report a refusal as a status with a message;
 * JSON parsing is handed to the domain parser.
 */
#include "transport/request_body.h"

#include <cerrno>
#include <cstdlib>

#include "domain/json_text.h"
#include "transport/transport_errors.h"

namespace zelmora::transport {
namespace {

// Trims blanks and compares without regard to ASCII case. An empty value counts as identity; a
// list such as "gzip, identity" fails on its length.
bool isIdentity(std::string_view coding) {
  while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t')) coding.remove_prefix(1);
  while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t')) coding.remove_suffix(1);
  if (coding.size() != 8) return coding.empty();
  for (std::size_t i = 0; i < 8; ++i) {
    const char c = coding[i] >= 'A' && coding[i] <= 'Z' ? static_cast<char>(coding[i] + 32) : coding[i];
    if (c != "identity"[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<BodyRefusal> refuseBeforeBody(const httplib::Request& req, const BodyRule& rule) {
  // Every Content-Encoding header counts: a second one would be applied by the library
  // as well.
  const std::size_t codings = req.get_header_value_count("Content-Encoding");
  for (std::size_t i = 0; i < codings; ++i) {
    if (!isIdentity(req.get_header_value("Content-Encoding", i))) {
      return BodyRefusal{415, std::string(kCompressedBodyMessage)};
    }
  }
  if (req.get_header_value_count("Content-Length") > 1) return BodyRefusal{400, std::string(kBadRequestMessage)};
  const std::string declared = req.get_header_value("Content-Length");
  if (!declared.empty()) {
    for (const char c : declared) {
      if (c < '0' || c > '9') return BodyRefusal{400, std::string(kBadRequestMessage)};
    }
    char* end = nullptr;
    // strtoull signals overflow only through errno, so it must be cleared first. With the default
    // rule the bound is 4 * 8 MiB = 32 MiB: a declared 20 MiB passes here and is left to
    // readBodyWithin.
    errno = 0;
    const unsigned long long length = std::strtoull(declared.c_str(), &end, 10);
    if (errno != 0 || length > static_cast<unsigned long long>(rule.drainFactor) * rule.maxBytes) {
      return BodyRefusal{413, bodyTooLargeMessage(rule.maxBytes)};
    }
  }
  return std::nullopt;
}

BodyRead readBodyWithin(const httplib::ContentReader& reader, const BodyRule& rule) {
  BodyRead read;
  bool tooLarge = false;
  const bool complete = reader([&](const char* data, std::size_t length) {
    // Tested before appending, so the body never holds more than maxBytes; exactly maxBytes is
    // accepted.
    if (read.body.size() + length > rule.maxBytes) {
      tooLarge = true;
      return false;
    }
    read.body.append(data, length);
    return true;
  });
  // Tested before completeness, because stopping the reader also makes it report failure, which
  // would turn the 413 into a 400.
  if (tooLarge) {
    read.body.clear();
    read.refusal = BodyRefusal{413, bodyTooLargeMessage(rule.maxBytes)};
  } else if (!complete) {
    read.body.clear();
    read.refusal = BodyRefusal{400, std::string(kBadRequestMessage)};
  }
  return read;
}

nlohmann::ordered_json parseBodyJson(std::string_view text) { return domain::parseJsonText(text); }

}  // namespace zelmora::transport
