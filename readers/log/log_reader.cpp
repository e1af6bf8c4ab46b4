#include "readers/log/log_reader.h"

#include <cstring>

#include "format/utf16_to_utf8.h"

namespace {

const char kBannerHeader[] = "-------------------Your System-------------------";
const char kBannerFooter[] = "-------------------------------------------------";
const char kMemoryStatusStart[] = "Memory:\t\tPhys(";

inline bool IsUnit(const uint8_t* units, size_t index, uint8_t low, uint8_t high) {
  return units[2 * index] == low && units[2 * index + 1] == high;
}
inline bool IsMark(const uint8_t* units, size_t index) { return IsUnit(units, index, 0xFF, 0xFE); }

// Whether the units from `index` on begin like a record header: "#dddd-".
bool StartsLikeHeader(const uint8_t* units, size_t index, size_t count) {
  if (index + 6 > count || !IsUnit(units, index, '#', 0) || !IsUnit(units, index + 5, '-', 0)) return false;
  for (size_t i = index + 1; i < index + 5; ++i) {
    if (units[2 * i + 1] != 0 || units[2 * i] < '0' || units[2 * i] > '9') return false;
  }
  return true;
}

bool UnitsStartWith(const uint8_t* units, size_t count, const char* text) {
  size_t length = std::strlen(text);
  if (count < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (!IsUnit(units, i, static_cast<uint8_t>(text[i]), 0)) return false;
  }
  return true;
}

bool UnitsEqual(const uint8_t* units, size_t count, const char* text) {
  return count == std::strlen(text) && UnitsStartWith(units, count, text);
}

// The first units of a line as ASCII characters (others as 0x01), at most `room`.
size_t AsciiPrefix(const uint8_t* units, size_t count, char* out, size_t room) {
  size_t n = count < room ? count : room;
  for (size_t i = 0; i < n; ++i) {
    out[i] = (units[2 * i + 1] == 0 && units[2 * i] < 0x80) ? static_cast<char>(units[2 * i]) : '\x01';
  }
  return n;
}

// The index (from 1) of the first mark in the line that is directly followed
// by a record header; 0 when there is none. Marks are rare: look for their
// FE byte with memchr.
size_t FindMarkBeforeHeader(const uint8_t* units, size_t count) {
  const uint8_t* end = units + 2 * count;
  const uint8_t* at = units + 2;
  while (at < end) {
    const uint8_t* found = static_cast<const uint8_t*>(std::memchr(at, 0xFE, end - at));
    if (found == nullptr) return 0;
    size_t offset = found - units;
    if (offset % 2 == 1 && found[-1] == 0xFF && StartsLikeHeader(units, offset / 2 + 1, count)) return offset / 2;
    at = found + 1;
  }
  return 0;
}

}  // namespace

std::string DescribeLogProblems(unsigned problems) {
  std::string text;
  auto add = [&text](const char* part) {
    if (!text.empty()) text += "; ";
    text += part;
  };
  if (problems & kLogNoByteOrderMark) add("does not begin with the byte-order mark FF FE (not a UTF-16 log)");
  if (problems & kLogOddByteCount) add("odd byte count (a lone last byte)");
  if (problems & kLogTruncated) add("truncated (the last line has no line end)");
  return text;
}

LogReader::LogReader(Sink sink) : sink_(std::move(sink)) {}

void LogReader::Feed(const uint8_t* data, size_t size) {
  if (size == 0) return;
  offset_ += size;
  if (problems_ & kLogNoByteOrderMark) return;
  if (!carry_.empty()) {
    // Complete the carried line from the new bytes alone, rather than joining
    // everything: a fresh block per piece would cost far more than the copy.
    size_t take = size;
    bool complete = false;
    if (carry_.size() % 2 == 1 && carry_.back() == 0x0A && data[0] == 0) {
      take = 1;  // the line end straddles the pieces
      complete = true;
    } else {
      for (const uint8_t* at = data; at < data + size;) {
        const uint8_t* found = static_cast<const uint8_t*>(std::memchr(at, 0x0A, data + size - at));
        if (found == nullptr) break;
        size_t offset = found - data;
        if ((carry_.size() + offset) % 2 == 0 && offset + 1 < size && found[1] == 0) {
          take = offset + 2;
          complete = true;
          break;
        }
        at = found + 1;
      }
    }
    carry_.insert(carry_.end(), data, data + take);
    data += take;
    size -= take;
    if (complete || !started_) {
      std::vector<uint8_t> line;
      line.swap(carry_);
      Consume(line.data(), line.size());
    }
    if (size == 0) return;
  }
  Consume(data, size);
}

void LogReader::Consume(const uint8_t* data, size_t size) {
  if (problems_ & kLogNoByteOrderMark) return;
  if (!started_) {
    if (size < 2) {
      carry_.assign(data, data + size);
      return;
    }
    started_ = true;
    if (data[0] != 0xFF || data[1] != 0xFE) {
      problems_ |= kLogNoByteOrderMark;
      return;
    }
  }
  // Line feeds are the units 0A 00 at even offsets.
  size_t lineStart = 0;
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  while (at < end) {
    const uint8_t* found = static_cast<const uint8_t*>(std::memchr(at, 0x0A, end - at));
    if (found == nullptr) break;
    size_t offset = found - data;
    if (offset % 2 == 0 && offset + 1 < size && found[1] == 0) {
      Line(data + lineStart, (offset - lineStart) / 2);
      lineStart = offset + 2;
    }
    at = found + 1;
  }
  carry_.assign(data + lineStart, end);
}

void LogReader::Line(const uint8_t* units, size_t count) {
  if (count > 0 && IsUnit(units, count - 1, 0x0D, 0)) --count;
  for (;;) {
    while (count > 0 && IsMark(units, 0)) {
      units += 2;
      --count;
    }
    // A mark in front of a record header inside a line: the engine reopened
    // the file after a record was cut short.
    size_t split = FindMarkBeforeHeader(units, count);
    if (split == 0) break;
    LinePart(units, split);
    units += 2 * split;
    count -= split;
  }
  LinePart(units, count);
}

void LogReader::LinePart(const uint8_t* units, size_t count) {
  // Classify on the units themselves (every marker is ASCII) and convert the
  // line straight into the entry's text.
  auto append = [this, units, count] {
    AppendUtf16LeAsUtf8(units, count, &entry_.text);
    entry_.text += '\n';
    pending_ = true;
  };
  auto start = [this](LogEntryKind kind) {
    Emit();
    entry_.kind = kind;
    entry_.thread = 0;
  };

  if (bannerOpen_) {
    append();
    if (UnitsEqual(units, count, kBannerFooter)) {
      bannerOpen_ = false;
      bannerTail_ = true;
    }
    return;
  }
  if (bannerTail_) {
    bannerTail_ = false;
    if (count == 0) {
      append();
      return;
    }
  }
  // The header is at most 26 + 1 + 11 + 3 characters.
  char head[44] = {};
  size_t headSize = AsciiPrefix(units, count, head, sizeof head);
  int64_t thread = 0;
  if (ParseRecordHeader(head, headSize, &thread)) {
    start(LogEntryKind::Record);
    entry_.thread = thread;
    append();
  } else if (UnitsEqual(units, count, kBannerHeader)) {
    start(LogEntryKind::Banner);
    bannerOpen_ = true;
    append();
  } else if (UnitsStartWith(units, count, kMemoryStatusStart)) {
    start(LogEntryKind::MemoryStatus);
    append();
    Emit();
  } else if (pending_ && (entry_.kind == LogEntryKind::Record || entry_.kind == LogEntryKind::Other)) {
    append();  // a further line of the message
  } else {
    start(LogEntryKind::Other);
    append();
  }
}

void LogReader::Emit() {
  if (!pending_) return;
  sink_(entry_);
  entry_.text.clear();
  pending_ = false;
}

void LogReader::Flush() {
  if (!bannerOpen_) Emit();
}

unsigned LogReader::Finish() {
  if (!started_ && !carry_.empty()) problems_ |= kLogNoByteOrderMark;
  if (!(problems_ & kLogNoByteOrderMark)) {
    if (carry_.size() % 2 != 0) {
      problems_ |= kLogOddByteCount;
      carry_.pop_back();
    }
    size_t units = carry_.size() / 2;
    size_t marks = 0;
    while (marks < units && IsMark(carry_.data(), marks)) ++marks;
    // Marks alone end every file the engine has just (re)opened.
    if (marks < units) {
      problems_ |= kLogTruncated;
      Line(carry_.data(), units);
    }
  }
  bannerOpen_ = false;
  Emit();
  bannerTail_ = false;
  carry_.clear();
  started_ = false;
  offset_ = 0;
  unsigned problems = problems_;
  problems_ = 0;
  return problems;
}

bool IsProcessStartRecord(const LogEntry& entry) {
  return entry.kind == LogEntryKind::Record && entry.text.find("QKLog Init MCF Version") != std::string::npos;
}
