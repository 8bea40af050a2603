// Which LIKE patterns the trigram index can serve.
#include "services/text_search.h"

namespace zelmora::services {

bool trigramSearchable(std::string_view likePattern) {
  int run = 0;
  for (unsigned char ch : likePattern) {
    if (ch == '%' || ch == '_') {
      run = 0;
    } else if ((ch & 0xC0) != 0x80) {  // the first byte of a code point
      if (++run >= 3) return true;
    }
  }
  return false;
}

}  // namespace zelmora::services
