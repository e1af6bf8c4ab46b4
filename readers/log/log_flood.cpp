/*
 * Masks numbers in record messages and counts the masked texts in a bounded map.
 * FloodCollector::Add takes each record's message through RecordMessage, masks it into a reused
 * key with MaskInto, and updates or inserts that text's FloodText. When the map is full, Prune
 * first drops the lower-count half. Top ranks pointers to the entries by count to return the most
 * frequent texts.
 */
#include "readers/log/log_flood.h"

#include <algorithm>

#include "readers/log/log_reader.h"

namespace {

// Every byte of every record passes here: a table rather than three ranges.
struct AlnumTable {
  bool alnum[256] = {};
  constexpr AlnumTable() {
    for (int c = 0; c < 256; ++c)
      alnum[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
};
constexpr AlnumTable kAlnum;

bool IsAsciiAlnum(char c) { return kAlnum.alnum[static_cast<unsigned char>(c)]; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsHexNumber(std::string_view word) {
  // "0x" alone is not prefixed. Its 'x' fails the hex test, so the word is masked run by run as
  // "#x".
  bool prefixed = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  std::string_view digits = prefixed ? word.substr(2) : word;
  bool anyDecimal = false;
  for (char c : digits) {
    if (!IsHexDigit(c)) return false;
    anyDecimal = anyDecimal || IsDigit(c);
  }
  // Unprefixed words need a decimal digit: "42" and "1f40" are numbers, "cafe" is not.
  return prefixed || anyDecimal;
}

void MaskWord(std::string_view word, std::string* out) {
  if (IsHexNumber(word)) {
    *out += '#';
    return;
  }
  // Each run of digits becomes a single '#': "a12b3" becomes "a#b#".
  size_t copied = 0;  // the bytes before it are in *out
  for (size_t i = 0; i < word.size();) {
    if (!IsDigit(word[i])) {
      ++i;
      continue;
    }
    out->append(word.data() + copied, i - copied);
    while (i < word.size() && IsDigit(word[i])) ++i;
    *out += '#';
    copied = i;
  }
  out->append(word.data() + copied, word.size() - copied);
}

size_t Utf8Length(unsigned char lead) {
  // Continuation bytes and other bytes below 0xC0 count as one byte.
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Whether any byte is a decimal digit; without an early exit, so that the
// compiler can check many bytes at once.
bool HasDigit(std::string_view text) {
  bool any = false;
  // Bytes below '0' wrap to large values after the unsigned cast, so one comparison tests the
  // whole range.
  for (char c : text) any |= static_cast<unsigned char>(c - '0') < 10;
  return any;
}

void MaskInto(std::string_view message, std::string* out) {
  // Words without digits stay as they are; so does a short text without any.
  if (message.size() <= kFloodTextBytes && !HasDigit(message)) {
    out->assign(message);
    return;
  }
  // out still holds the previous record's key.
  out->clear();
  for (size_t i = 0; i < message.size();) {
    if (IsAsciiAlnum(message[i])) {
      size_t end = i;
      while (end < message.size() && IsAsciiAlnum(message[end])) ++end;
      // Words are appended whole even past the limit; the final resize trims them.
      MaskWord(message.substr(i, end - i), out);
      i = end;
    } else {
      size_t end = i;
      while (end < message.size() && !IsAsciiAlnum(message[end])) ++end;
      // A separator run that stays strictly below the limit is copied at once; otherwise it is
      // copied character by character.
      if (out->size() + (end - i) < kFloodTextBytes) {
        out->append(message.data() + i, end - i);
        i = end;
        continue;
      }
      // Near the cut: whole characters only, so that the text stays UTF-8.
      for (; i < end; ) {
        // The min keeps a UTF-8 sequence cut off at the end of the message from reading past it.
        size_t length = std::min(Utf8Length(static_cast<unsigned char>(message[i])), message.size() - i);
        if (out->size() + length > kFloodTextBytes) break;
        out->append(message.data() + i, length);
        i += length;
      }
      // After the cut, the rest of the message is dropped.
      break;
    }
    if (out->size() >= kFloodTextBytes) break;
  }
  // Only an ASCII word can overshoot the limit, so this resize cannot split a UTF-8 character.
  if (out->size() > kFloodTextBytes) out->resize(kFloodTextBytes);  // inside an ASCII word
}

}  // namespace

std::string MaskRecordText(std::string_view message) {
  std::string masked;
  MaskInto(message, &masked);
  return masked;
}

std::string_view RecordMessage(const LogEntry& record) {
  std::string_view text = record.text;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // The reader made it a record only after checking its header.
  if (record.kind != LogEntryKind::Record && !ParseRecordHeader(text.data(), text.size(), nullptr)) return text;
  // "#YYYY-MM-DD hh:mm:ss.mmm#[" then the thread id and "]  ".
  size_t close = text.size() < 26 ? std::string_view::npos : text.find("]  ", 26);
  return close == std::string_view::npos ? std::string_view() : text.substr(close + 3);
}

void FloodCollector::Add(const LogEntry& entry) {
  if (entry.kind != LogEntryKind::Record) return;
  MaskInto(RecordMessage(entry), &key_);
  auto found = texts_.find(key_);
  if (found == texts_.end()) {
    // Pruning before the insert keeps the map at no more than textsKept_ texts.
    if (texts_.size() >= textsKept_) Prune();
    found = texts_.emplace(key_, FloodText{}).first;
    found->second.text = key_;
    // first is set only on insertion, so a text dropped and seen again takes the time it
    // reappeared.
    found->second.first = std::string(entry.Time());
  }
  FloodText& flood = found->second;
  ++flood.count;
  flood.last.assign(entry.Time());
  // Inserting at lower_bound keeps threads ascending. Once kFloodThreadsKept ids are held, a new
  // id only sets moreThreads.
  auto at = std::lower_bound(flood.threads.begin(), flood.threads.end(), entry.thread);
  if (at == flood.threads.end() || *at != entry.thread) {
    if (flood.threads.size() < kFloodThreadsKept) {
      flood.threads.insert(at, entry.thread);
    } else {
      flood.moreThreads = true;
    }
  }
}

void FloodCollector::Prune() {
  std::vector<uint64_t> counts;
  counts.reserve(texts_.size());
  for (const auto& [text, flood] : texts_) counts.push_back(flood.count);
  // The map is full here and textsKept_ is at least 2, so keep is at least 1 and counts[keep]
  // exists.
  size_t keep = textsKept_ / 2;
  std::nth_element(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(keep), counts.end(),
                   std::greater<uint64_t>());
  // Texts above the median count stay; of those at it, as many as fit.
  const uint64_t threshold = counts[keep];
  // Ties fill the slots left after the strictly higher counts. For counts 9,7,5,5,5,5,2 with keep
  // 4, the threshold is 5, two counts are above it, and two of the four 5s stay.
  size_t atThreshold = keep - static_cast<size_t>(std::count_if(counts.begin(), counts.end(),
                                                                [threshold](uint64_t c) { return c > threshold; }));
  for (auto it = texts_.begin(); it != texts_.end();) {
    // The postfix decrement lets exactly atThreshold tied texts stay; which ones depends on the
    // map's iteration order.
    bool stays = it->second.count > threshold || (it->second.count == threshold && atThreshold-- > 0);
    if (stays) {
      ++it;
    } else {
      it = texts_.erase(it);
      ++dropped_;
    }
  }
}

std::vector<FloodText> FloodCollector::Top(size_t count) const {
  std::vector<const FloodText*> all;
  all.reserve(texts_.size());
  for (const auto& [text, flood] : texts_) all.push_back(&flood);
  // Texts are unique keys, so this order is total and the result does not depend on the map's
  // order.
  auto before = [](const FloodText* a, const FloodText* b) {
    if (a->count != b->count) return a->count > b->count;
    if (a->first != b->first) return a->first < b->first;
    return a->text < b->text;
  };
  size_t n = std::min(count, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(), before);
  std::vector<FloodText> top;
  top.reserve(n);
  for (size_t i = 0; i < n; ++i) top.push_back(*all[i]);
  return top;
}
