// The four utf8proc functions the core uses (domain/text.cpp), for the in-page module.
//
// Debian ships utf8proc's headers and a native library but not its C source, so the
// module cannot link the real one. Decoding and encoding UTF-8 are plain codecs
// (domain/utf8_codec.h, shared with the Windows program), with utf8proc's exact rules.
// The Unicode tables come from the browser, which carries them anyway: lower case is
// String.prototype.toLowerCase restricted to one code point (utf8proc's simple mapping:
// a character whose full mapping is longer keeps the simple one, as U+0130 -> 'i', or
// stays as it is) and canonical decomposition is NFD.
// ASCII never leaves the module.
#include <emscripten.h>
#include <utf8proc.h>

#include "domain/utf8_codec.h"

EM_JS(int, zelmora_js_tolower, (int c), {
  const lower = String.fromCodePoint(c).toLowerCase();
  const first = lower.codePointAt(0);
  if (lower.length === String.fromCodePoint(first).length) return first;
  return c === 0x130 ? 0x69 : c;
});

// Writes up to `size` code points of the canonical decomposition of `c` to `out`;
// returns how many there are (possibly more than `size`).
EM_JS(int, zelmora_js_decompose, (int c, int* out, int size), {
  const parts = Array.from(String.fromCodePoint(c).normalize('NFD'), (ch) => ch.codePointAt(0));
  for (let i = 0; i < parts.length && i < size; i++) HEAP32[(out >> 2) + i] = parts[i];
  return parts.length;
});

extern "C" {

utf8proc_ssize_t utf8proc_iterate(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                                  utf8proc_int32_t* codepoint_ref) {
  return zelmora::domain::utf8Decode(str, strlen, codepoint_ref);
}

utf8proc_ssize_t utf8proc_encode_char(utf8proc_int32_t uc, utf8proc_uint8_t* dst) {
  return zelmora::domain::utf8Encode(uc, dst);
}

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  return zelmora_js_tolower(c);
}

// Only the plain canonical decomposition (UTF8PROC_DECOMPOSE) is asked for.
utf8proc_ssize_t utf8proc_decompose_char(utf8proc_int32_t uc, utf8proc_int32_t* dst, utf8proc_ssize_t bufsize,
                                         utf8proc_option_t /*options*/, int* /*last_boundclass*/) {
  if (uc < 0 || uc > 0x10FFFF) return UTF8PROC_ERROR_NOTASSIGNED;
  if (uc < 0x80 || (uc >= 0xD800 && uc <= 0xDFFF)) {
    if (bufsize >= 1) dst[0] = uc;
    return 1;
  }
  return zelmora_js_decompose(uc, dst, static_cast<int>(bufsize));
}

}  // extern "C"
