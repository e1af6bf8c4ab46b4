/* The registry's header as plain C: posts a code and takes it out again. */
#include "qk_errors.h"

int PostAndTakeFromC(uintptr_t key, int code) {
  set_error(key, code);
  return get_error(key);
}
