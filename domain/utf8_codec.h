// UTF-8 decoding and encoding with utf8proc's exact rules, for the builds that stand in
// for utf8proc's library (the in-page module, wasm/utf8proc_web.cpp; the Windows program,
// domain/utf8proc_windows.cpp): no overlong forms, no surrogates, nothing past U+10FFFF.
// Header-only and pure. Thread-safety: no state.
#pragma once

#include <utf8proc.h>

namespace zelmora::domain {

// utf8proc_iterate: the code point at `str` (or -1) and its length in bytes, or
// UTF8PROC_ERROR_INVALIDUTF8. A negative `strlen` reads up to the first invalid byte.
inline utf8proc_ssize_t utf8Decode(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                                   utf8proc_int32_t* codepoint_ref) {
  *codepoint_ref = -1;
  if (strlen == 0) return 0;
  const utf8proc_uint8_t* end = strlen < 0 ? nullptr : str + strlen;
  auto available = [&](int n) { return end == nullptr || end - str >= n; };
  auto cont = [&](int i) { return (str[i] & 0xC0) == 0x80; };
  const utf8proc_int32_t c = str[0];
  if (c < 0x80) {
    *codepoint_ref = c;
    return 1;
  }
  if (c < 0xC2 || c > 0xF4) return UTF8PROC_ERROR_INVALIDUTF8;
  if (c < 0xE0) {
    if (!available(2) || !cont(1)) return UTF8PROC_ERROR_INVALIDUTF8;
    *codepoint_ref = ((c & 0x1F) << 6) | (str[1] & 0x3F);
    return 2;
  }
  if (c < 0xF0) {
    if (!available(3) || !cont(1) || !cont(2)) return UTF8PROC_ERROR_INVALIDUTF8;
    const utf8proc_int32_t cp = ((c & 0x0F) << 12) | ((str[1] & 0x3F) << 6) | (str[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return UTF8PROC_ERROR_INVALIDUTF8;
    *codepoint_ref = cp;
    return 3;
  }
  if (!available(4) || !cont(1) || !cont(2) || !cont(3)) return UTF8PROC_ERROR_INVALIDUTF8;
  const utf8proc_int32_t cp =
      ((c & 0x07) << 18) | ((str[1] & 0x3F) << 12) | ((str[2] & 0x3F) << 6) | (str[3] & 0x3F);
  if (cp < 0x10000 || cp > 0x10FFFF) return UTF8PROC_ERROR_INVALIDUTF8;
  *codepoint_ref = cp;
  return 4;
}

// utf8proc_encode_char: writes `uc` as UTF-8 to `dst` (room for 4 bytes); returns the
// byte count, 0 for a value that is no code point.
inline utf8proc_ssize_t utf8Encode(utf8proc_int32_t uc, utf8proc_uint8_t* dst) {
  if (uc < 0x00) return 0;
  if (uc < 0x80) {
    dst[0] = static_cast<utf8proc_uint8_t>(uc);
    return 1;
  }
  if (uc < 0x800) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xC0 + (uc >> 6));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 + (uc & 0x3F));
    return 2;
  }
  if (uc < 0x10000) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xE0 + (uc >> 12));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 + ((uc >> 6) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 + (uc & 0x3F));
    return 3;
  }
  if (uc < 0x110000) {
    dst[0] = static_cast<utf8proc_uint8_t>(0xF0 + (uc >> 18));
    dst[1] = static_cast<utf8proc_uint8_t>(0x80 + ((uc >> 12) & 0x3F));
    dst[2] = static_cast<utf8proc_uint8_t>(0x80 + ((uc >> 6) & 0x3F));
    dst[3] = static_cast<utf8proc_uint8_t>(0x80 + (uc & 0x3F));
    return 4;
  }
  return 0;
}

}  // namespace zelmora::domain
