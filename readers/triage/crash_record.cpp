/*
 * Helpers for crash records: a 64-bit digest of text, a machine id built from the digest of all
 * machine facts, seconds since 1970 as UTC date text, and machine facts read from a banner's name
 * and value lines.
 */
#include "readers/triage/crash_record.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end + 1 - begin);
}

// "Phys(used/total MB), ...": the total.
uint64_t PhysicalTotal(const std::string& value) {
  // e.g. "Phys(1024/16384 MB)" gives 16384. A value without "Phys(" or without a slash gives 0,
  // and reading stops at the first non-digit.
  size_t open = value.find("Phys(");
  if (open == std::string::npos) return 0;
  size_t slash = value.find('/', open);
  if (slash == std::string::npos) return 0;
  uint64_t total = 0;
  size_t digits = 0;
  // At most 12 digits are read, which keeps total far below uint64_t overflow.
  for (size_t i = slash + 1; i < value.size() && value[i] >= '0' && value[i] <= '9' && digits < 12; ++i, ++digits)
    total = total * 10 + static_cast<uint64_t>(value[i] - '0');
  return total;
}

// "adapter[<description>] ,deviceid[<id>] ": both inside their brackets.
void ReadAdapter(const std::string& value, MachineFacts* facts) {
  auto bracketed = [&value](const std::string& key) {
    // Only the first occurrence of the key followed by "[" is read; a missing "]" gives empty.
    size_t at = value.find(key + "[");
    if (at == std::string::npos) return std::string();
    size_t open = at + key.size() + 1;
    size_t close = value.find(']', open);
    return close == std::string::npos ? std::string() : value.substr(open, close - open);
  };
  facts->adapter = Trim(bracketed("adapter"));
  facts->adapterDevice = Trim(bracketed("deviceid"));
}

}  // namespace

uint64_t StableDigest(const std::string& text) {
  // Each byte is xor-ed in and then multiplied, so the result depends on byte order and is the
  // same on every run.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string MachineFacts::Id() const {
  // Unknown facts give an empty id, which CrashGroups::Add leaves out of its machine count.
  if (!Known()) return "";
  // Newlines between the fields keep text moved from one field to the next from giving the same
  // digest input.
  std::string all = os + '\n' + osBuild + '\n' + cpu + '\n' + adapter + '\n' + adapterDevice + '\n' +
                    std::to_string(memoryMb) + '\n' + screen + '\n' + language;
  char text[20];
  // Sixteen hex digits, zero-padded; the 20-byte buffer holds them and the terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(StableDigest(all)));
  return text;
}

std::string UtcTimeText(uint32_t seconds) {
  // Days to a civil date (Howard Hinnant's algorithm), no time zone involved.
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  days += 719468;
  int64_t era = days / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t year = yearOfEra + era * 400;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthPart = (5 * dayOfYear + 2) / 153;
  int64_t day = dayOfYear - (153 * monthPart + 2) / 5 + 1;
  int64_t month = monthPart < 10 ? monthPart + 3 : monthPart - 9;
  // The computed year starts in March, so January and February belong to the next one. e.g. 86399
  // seconds give year 1969, month 1 and day 1, so the year becomes 1970 and the text "1970-01-01
  // 23:59:59".
  if (month <= 2) ++year;
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

MachineFacts MachineFromBanner(const std::vector<BannerFact>& lines) {
  MachineFacts facts;
  for (const BannerFact& line : lines) {
    std::string value = Trim(line.value);
    // Names must match exactly, values are trimmed, and a later line overwrites an earlier one of
    // the same name, except the adapter, which comes from the first DisplayCardInfo line only.
    if (line.name == "System") facts.os = value;
    else if (line.name == "SystemID") facts.osBuild = value;
    else if (line.name == "Processor") facts.cpu = value;
    else if (line.name == "Memory") facts.memoryMb = PhysicalTotal(value);
    else if (line.name == "Metrics") facts.screen = value;
    else if (line.name == "Language") facts.language = value;
    else if (line.name == "DisplayCardInfo" && facts.adapter.empty()) ReadAdapter(value, &facts);
  }
  return facts;
}
