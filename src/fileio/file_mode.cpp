/*
 * Turns a C stream mode into FileMode flags; every rejection returns early with valid still false,
 * so callers need only test valid.
 */
#include "fileio/file_mode.h"

FileMode ParseFileMode(const char* mode) {
  FileMode m;
  if (mode == nullptr) return m;
  switch (mode[0]) {
    case 'r': m.read = true; break;
    case 'w': m.write = m.create = m.truncate = true; break;
    case 'a': m.write = m.create = m.append = true; break;
    default: return m;
  }
  bool plus = false, binary = false;
  for (const char* c = mode + 1; *c != '\0'; ++c) {
    // A second "+" or "b", as in "rbb", falls through to the rejecting branch.
    if (*c == '+' && !plus) {
      plus = true;
    } else if (*c == 'b' && !binary) {
      binary = true;
    } else {
      return m;
    }
  }
  if (plus) m.read = m.write = true;
  m.valid = true;
  return m;
}
