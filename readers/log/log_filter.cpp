#include "readers/log/log_filter.h"

#include <string_view>

std::optional<std::string> ParseTimeBound(const std::string& text) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd.ddd";
  // Lengths at which a field ends: date, minutes, seconds, milliseconds.
  if (text.size() != 10 && text.size() != 16 && text.size() != 19 && text.size() != 23) {
    return std::nullopt;
  }
  std::string bound = text;
  for (size_t i = 0; i < bound.size(); ++i) {
    char c = bound[i];
    if (i == 10 && c == 'T') c = bound[i] = ' ';
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return std::nullopt;
  }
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
