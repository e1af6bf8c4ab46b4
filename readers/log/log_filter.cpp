#include "readers/log/log_filter.h"

#include <string_view>

#include "format/date_shape.h"

std::optional<std::string> ParseTimeBound(const std::string& text) {
  // Lengths at which a field ends: date, minutes, seconds, milliseconds.
  if (text.size() != 10 && text.size() != 16 && text.size() != 19 && text.size() != 23) {
    return std::nullopt;
  }
  std::string bound = text;
  if (bound.size() > 10 && bound[10] == 'T') bound[10] = ' ';
  if (!StartsWithShape(bound, std::string_view(kRecordTimeShape, bound.size())))
    return std::nullopt;
  return bound;
}

bool LogFilter::Matches(const LogEntry& entry) const {
  if (!Active()) return true;
  if (entry.kind != LogEntryKind::Record) return false;
  if (thread && entry.thread != *thread) return false;
  std::string_view time = entry.Time();
  // Record times have fixed width, so text order is time order.
  if (!since.empty() && time < std::string_view(since)) return false;
  if (!until.empty() && time.substr(0, until.size()) > std::string_view(until)) return false;
  if (!grep.empty() && entry.text.find(grep) == std::string::npos) return false;
  return true;
}
