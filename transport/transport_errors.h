// The answers a transport gives on its own, before or instead of the dispatcher: the same
// envelope as the operations ({"error": {"kind": "ApiError", "status", "message"}}), so
// the page shows them like any other refusal. Messages are the system's own texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmora::transport {

inline constexpr std::string_view kUnauthorizedMessage = "Acceso no autorizado";
inline constexpr std::string_view kHostRefusedMessage = "Dirección de servidor no permitida";
inline constexpr std::string_view kOriginRefusedMessage = "Origen no permitido";
inline constexpr std::string_view kNotFoundMessage = "No encontrado";
inline constexpr std::string_view kMethodNotAllowedMessage = "Método no permitido";
inline constexpr std::string_view kInternalErrorMessage = "Error interno del servidor";
inline constexpr std::string_view kBadRequestMessage = "Solicitud no válida";
inline constexpr std::string_view kUriTooLongMessage = "La dirección de la solicitud es demasiado larga";

// "La solicitud supera el tamaño máximo de 8 MiB" (the limit written in MiB or KiB).
std::string bodyTooLargeMessage(std::size_t maxBodyBytes);

// The text of an answer the HTTP library gives by itself, with no handler of ours
// writing one (a malformed request line, a path past the library's length, a body past
// the limit, a request cut at its deadline): by its status. Each server wraps it in its
// own envelope, so a client never meets an empty error body.
std::string libraryAnswerMessage(int status, std::size_t maxBodyBytes);

// {"error":{"kind":"ApiError","status":<status>,"message":<message>}}
std::string transportErrorJson(int status, std::string_view message);

}  // namespace zelmora::transport
