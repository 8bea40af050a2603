// The four utf8proc functions the core uses (domain/text.cpp), for the Windows program.
//
// Debian ships utf8proc's headers and a Linux library but not its C source, so the
// Windows program cannot link the real one. Decoding and encoding UTF-8 are plain codecs
// with utf8proc's exact rules (no overlong forms, no surrogates, nothing past U+10FFFF),
// shared with the in-page module in domain/utf8_codec.h. The Unicode tables come from
// the system's national-language API: lower case is LCMapStringEx(LCMAP_LOWERCASE) in the
// invariant culture restricted to one code point (utf8proc's simple mapping: a character
// whose mapping changes its length stays as it is), and canonical decomposition is
// NormalizeString(NormalizationD). The shared case tables (domain/testdata/) pass on it.
// ASCII never leaves this file.
#include <windows.h>
#include <utf8proc.h>

#include "domain/utf8_codec.h"

namespace {

// A code point as UTF-16: one unit, or a surrogate pair. Returns the count.
int toUtf16(utf8proc_int32_t c, wchar_t out[2]) {
  if (c < 0x10000) {
    out[0] = static_cast<wchar_t>(c);
    return 1;
  }
  const utf8proc_int32_t v = c - 0x10000;
  out[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
  out[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

// Reads UTF-16 units as code points into `out` (up to `size`); returns how many there
// are in all (possibly more than `size`).
int fromUtf16(const wchar_t* units, int count, utf8proc_int32_t* out, utf8proc_ssize_t size) {
  int n = 0;
  for (int i = 0; i < count; ++i, ++n) {
    utf8proc_int32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (n < size) out[n] = c;
  }
  return n;
}

}  // namespace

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
  wchar_t in[2];
  const int n = toUtf16(c, in);
  wchar_t out[4] = {};
  const int m = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, n, out, 4, nullptr, nullptr, 0);
  if (m != n) return c;  // a mapping that is not one code point: utf8proc keeps it
  utf8proc_int32_t lower = c;
  fromUtf16(out, m, &lower, 1);
  return lower;
}

// Only the plain canonical decomposition (UTF8PROC_DECOMPOSE) is asked for.
utf8proc_ssize_t utf8proc_decompose_char(utf8proc_int32_t uc, utf8proc_int32_t* dst, utf8proc_ssize_t bufsize,
                                         utf8proc_option_t /*options*/, int* /*last_boundclass*/) {
  if (uc < 0 || uc > 0x10FFFF) return UTF8PROC_ERROR_NOTASSIGNED;
  if (uc < 0x80 || (uc >= 0xD800 && uc <= 0xDFFF)) {
    if (bufsize >= 1) dst[0] = uc;
    return 1;
  }
  wchar_t in[2];
  const int n = toUtf16(uc, in);
  // No canonical decomposition is longer than 4 code points; 18 units is the documented
  // worst case of NFD growth for one character.
  wchar_t out[32];
  const int m = NormalizeString(NormalizationD, in, n, out, 32);
  if (m <= 0) {  // unassigned or refused: the character stands for itself
    if (bufsize >= 1) dst[0] = uc;
    return 1;
  }
  return fromUtf16(out, m, dst, bufsize);
}

}  // extern "C"
