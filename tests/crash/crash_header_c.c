/* The crash family's header as a C host sees it. */
#include "qk_crash.h"

static int HostCallback(void) { return 1; }

long CallFilterFromC(void) {
  QKBugSplatCallback callback = HostCallback;
  (void)callback;
  return SEHExceptionFilter(0);
}
