// Who may talk to `zelmora serve`: the checks every request passes before any work.
//
// The server listens on 127.0.0.1 only, but any page the user opens in a browser can
// still make the browser send requests there. These checks close that door:
//   - Host must be 127.0.0.1:<port> or localhost:<port> (a DNS-rebinding page sends its
//     own host name);
//   - an Origin, when sent, must be the server's own (no cross-origin request, no CORS);
//   - /ipc/ calls carry `Authorization: Bearer <token>`, compared in constant time so
//     the comparison leaks nothing about the token's contents.
// Thread-safety: pure functions.
#pragma once

#include <string_view>

namespace zelmora::server {

bool isAllowedHost(std::string_view hostHeader, int port);
// An absent Origin (navigation, same-origin GET) is allowed; "null" is not.
bool isAllowedOrigin(std::string_view originHeader, bool present, int port);
// REQUIRES: !token.empty().
bool bearerMatches(std::string_view authorizationHeader, std::string_view token);
// Constant-time equality for secrets; runs over the length of `secret` whatever `given` is.
bool secretEquals(std::string_view given, std::string_view secret);

}  // namespace zelmora::server
