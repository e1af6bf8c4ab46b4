#include "log/local_clock.h"

#include "port/clock.h"

namespace {

constexpr uint64_t kTicksPerMillisecond = kWallTicksPerSecond / 1000;

}  // namespace

LogTime LocalClock::Now() {
  uint64_t ticks = WallClockTicks();
  // Time zone biases are whole minutes, so a UTC second is a local second.
  uint64_t second = ticks / kWallTicksPerSecond;
  if (second != second_) {
    LocalFields fields;
    if (!LocalFieldsWithCurrentBias(ticks, &fields)) return LocalTimeNow();
    second_ = second;
    fields_ = LogTime{fields.year,   fields.month,  fields.day, fields.hour,
                      fields.minute, fields.second, 0};
  }
  LogTime now = fields_;
  now.millisecond = static_cast<int>(ticks % kWallTicksPerSecond / kTicksPerMillisecond);
  return now;
}
