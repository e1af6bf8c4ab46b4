/* The utilities' header as plain C. */
#include <string.h>

#include "qk_util.h"

int DigestFromC(const char* text, char* out) {
  return GetDataMD5((const unsigned char*)text, (unsigned int)strlen(text), out);
}

int EncodeFromC(const char* text, char* out) {
  return QKBase64Encode(out, (const unsigned char*)text, (int)strlen(text));
}
