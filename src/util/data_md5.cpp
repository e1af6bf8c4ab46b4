/*
 * Writes data's lower-case hex MD5 into out and returns 1; returns 0 for null out, or for null
 * data with nonzero length.
 */
#include "qk_util.h"
#include "util/md5_checksum.h"

int GetDataMD5(const unsigned char* data, unsigned int length, char* out) {
  if (out == nullptr) return 0;
  out[0] = '\0';
  if (data == nullptr && length != 0) return 0;
  CMD5Checksum md5;
  if (length != 0) md5.Update(data, length);
  md5.FinalText(out);
  return 1;
}
