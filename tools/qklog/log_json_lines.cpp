/*
 * Turns log entries into JSON Lines objects. StartFile escapes the file name once into a prefix,
 * and Append copies that prefix in front of each entry before adding kind, time, thread, process
 * and text. AppendJsonString escapes text by copying runs of bytes that need nothing in a single
 * append. It skips eight such bytes at a time with PlainWord, checks bytes of 0x80 and above as
 * UTF-8, and replaces each byte that starts no valid sequence with U+FFFD.
 */
#include "log_json_lines.h"

#include <array>
#include <charconv>
#include <cstring>

#include "base/utf8_sequence.h"

namespace {

// What a byte needs in a JSON string: 0 nothing, 1 an escape, 2 a UTF-8 check.
constexpr std::array<uint8_t, 256> MakeByteClasses() {
  // Bytes 0x00–0x1F, the quote and the backslash are class 1, bytes 0x80–0xFF are class 2, and all
  // others stay 0.
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 0x20; ++c) classes[c] = 1;
  classes['"'] = 1;
  classes['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) classes[c] = 2;
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Whether the eight bytes at `p` need nothing: no control character, quote,
// backslash or byte >= 0x80. Log text is mostly such runs.
inline bool PlainWord(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // A byte's high bit in each: it is below 0x20, a quote, a backslash (exact
  // as to whether any byte is, once no byte has its own high bit set).
  uint64_t below = (word - kOnes * 0x20) & ~word;
  uint64_t quote = word ^ (kOnes * '"');
  // XOR turns each quote byte into zero, and (x - 1) & ~x sets the high bit of a zero byte. For
  // example, 0x22 ^ 0x22 = 0, and 0 - 1 borrows to 0xFF, whose high bit survives & ~0.
  quote = (quote - kOnes) & ~quote;
  uint64_t backslash = word ^ (kOnes * '\\');
  backslash = (backslash - kOnes) & ~backslash;
  // OR-ing in `word` itself also flags any byte that already has its high bit set, which sends it
  // to the UTF-8 check.
  return ((word | below | quote | backslash) & kHighs) == 0;
}

void AppendEscape(char c, std::string* out) {
  switch (c) {
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    case '\b': *out += "\\b"; return;
    case '\f': *out += "\\f"; return;
    default: {
      static const char kHex[] = "0123456789abcdef";
      char escape[] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
      out->append(escape, sizeof escape);
    }
  }
}

void AppendNumber(int64_t value, std::string* out) {
  char digits[24];
  // The widest int64 is 19 digits plus a sign, so 24 chars always fit.
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end.ptr);
}

const char* KindName(LogEntryKind kind) {
  switch (kind) {
    // The quotes are part of each name so Append can add it as it is.
    case LogEntryKind::Record: return "\"record\"";
    case LogEntryKind::Banner: return "\"banner\"";
    case LogEntryKind::MemoryStatus: return "\"memory\"";
    case LogEntryKind::Other: break;
  }
  return "\"text\"";
}

}  // namespace

void AppendJsonString(std::string_view text, std::string* out) {
  out->push_back('"');
  size_t runStart = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i + 8 <= text.size() && PlainWord(text.data() + i)) i += 8;
    if (i == text.size()) break;
    uint8_t kind = kByteClasses[static_cast<uint8_t>(text[i])];
    // A class 0 byte that ends up outside a skipped word stays in the pending run.
    if (kind == 0) {
      ++i;
      continue;
    }
    if (kind == 2) {
      uint32_t codePoint;
      // A nonzero length keeps the whole sequence in the run. A return of 0 falls through, and
      // that one byte alone becomes U+FFFD.
      size_t length = Utf8SequenceAt(reinterpret_cast<const unsigned char*>(text.data()) + i, text.size() - i,
                                     &codePoint);
      if (length != 0) {
        i += length;
        continue;
      }
    }
    // The pending run is written before the byte that needs handling, so output order follows
    // input order.
    out->append(text.data() + runStart, i - runStart);
    if (kind == 1) {
      AppendEscape(text[i], out);
    } else {
      out->append(kReplacement);
    }
    // The next run starts just after the handled byte; each bad byte is replaced on its own.
    runStart = ++i;
  }
  out->append(text.data() + runStart, text.size() - runStart);
  out->push_back('"');
}

void LogJsonLines::StartFile(std::string_view fileName) {
  fileField_ = "{\"file\":";
  AppendJsonString(fileName, &fileField_);
  fileField_ += ",\"kind\":";
}

void LogJsonLines::Append(const LogEntry& entry, uint32_t processId, std::string* out) const {
  std::string_view text = entry.text;
  // Only one final line end is removed; earlier "\n"s stay and are escaped.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  *out += fileField_;
  *out += KindName(entry.kind);
  if (entry.kind == LogEntryKind::Record) {
    // The reader made sure of the header's shape: "#<23-character time>#[<id>]  ".
    size_t close = text.find("]  ", 26);
    char time[] = "\"YYYY-MM-DDThh:mm:ss.mmm\"";
    // The 23 time characters start after the leading '#' and land after the opening quote.
    // time[11] is the date/time separator, which is replaced by 'T'.
    std::memcpy(time + 1, text.data() + 1, 23);
    time[11] = 'T';
    *out += ",\"time\":";
    // The length excludes the terminating NUL but keeps the closing quote.
    out->append(time, sizeof time - 1);
    *out += ",\"thread\":";
    AppendNumber(entry.thread, out);
    text.remove_prefix(close == std::string_view::npos ? text.size() : close + 3);
  } else {
    *out += ",\"time\":null,\"thread\":null";
  }
  *out += ",\"process\":";
  // A process id of 0 means unknown and is written as null.
  if (processId != 0) {
    AppendNumber(processId, out);
  } else {
    *out += "null";
  }
  *out += ",\"text\":";
  AppendJsonString(text, out);
  *out += "}\n";
}
