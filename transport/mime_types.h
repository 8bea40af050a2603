// Content types of the page's files, chosen by file extension when the executable is built.
//
// Text types carry "; charset=utf-8" so the browser never guesses the encoding of the
// Spanish texts. Unknown extensions are application/octet-stream (never sniffed, see
// the nosniff header of the transports). Thread-safety: pure.
#pragma once

#include <string>
#include <string_view>

namespace zelmora::transport {

std::string mimeTypeForPath(std::string_view path);

}  // namespace zelmora::transport
