/*
 * Builds the texts and the JSON body for answers a transport gives without the dispatcher.
 * libraryAnswerMessage picks a text by status, and transportErrorJson puts a text the caller
 * supplies into the envelope.
 */
#include "transport/transport_errors.h"

#include <nlohmann/json.hpp>

namespace zelmora::transport {

std::string bodyTooLargeMessage(std::size_t maxBodyBytes) {
  // A limit that is not a whole number of MiB is written in KiB, rounded down: 8388608 gives 8
  // MiB, 1572864 gives 1536 KiB.
  const bool wholeMiB = maxBodyBytes >= (1u << 20) && maxBodyBytes % (1u << 20) == 0;
  const std::string limit = wholeMiB ? std::to_string(maxBodyBytes >> 20) + " MiB"
                                     : std::to_string(maxBodyBytes / 1024) + " KiB";
  return "La solicitud supera el tamaño máximo de " + limit;
}

std::string libraryAnswerMessage(int status, std::size_t maxBodyBytes) {
  switch (status) {
    case 404: return std::string(kNotFoundMessage);
    case 405: return std::string(kMethodNotAllowedMessage);
    case 413: return bodyTooLargeMessage(maxBodyBytes);
    case 414: return std::string(kUriTooLongMessage);
    default: return std::string(status >= 500 ? kInternalErrorMessage : kBadRequestMessage);
  }
}

std::string transportErrorJson(int status, std::string_view message) {
  nlohmann::ordered_json answer;
  answer["error"]["kind"] = "ApiError";
  answer["error"]["status"] = status;
  answer["error"]["message"] = std::string(message);
  return answer.dump();
}

}  // namespace zelmora::transport
