// The local time for record headers, at the cost of one reading of the system
// clock: the date and time of day are worked out once per second and kept,
// and within that second only the milliseconds change. The result is the one
// GetLocalTime gives at the same moment (the same current time zone bias);
// a change of time zone shows from the next second on.
//
// No lock of its own: the owner serialises calls.
#pragma once

#include <cstdint>

#include "log/log_format.h"

class LocalClock {
 public:
  LogTime Now();

 private:
  uint64_t second_ = UINT64_MAX;  // the UTC second the fields below belong to
  LogTime fields_{};
};
