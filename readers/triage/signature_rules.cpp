/*
 * Reads signature rules from text, one rule per line, and answers the two questions the signature
 * maker asks: which role a frame text has, and which tag an exception code carries. Load turns
 * each line into either an entry of tags_ or a compiled frame rule appended to frameRules_, so the
 * order of the lines is the order in which RoleOf tries them. BuiltIn loads the text compiled into
 * the program on its first call, and every later call returns that same object.
 */
#include "readers/triage/signature_rules.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

// The text of signature_rules.txt, generated into the build.
extern const char kSignatureRulesText[];

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The next blank-separated word of *text, removed from it.
std::string_view NextWord(std::string_view* text) {
  *text = Trim(*text);
  // From "  skip  foo # x" this returns "skip" and leaves "  foo # x". On blank text the word is
  // empty, and the callers read an empty word as missing.
  size_t end = 0;
  while (end < text->size() && !std::isspace(static_cast<unsigned char>((*text)[end]))) ++end;
  std::string_view word = text->substr(0, end);
  text->remove_prefix(end);
  return word;
}

bool ParseCode(std::string_view text, uint32_t* code) {
  // "0x" plus at most eight hex digits is all that fits in 32 bits, so the length cap also keeps
  // value from overflowing; "0x" alone is too short.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  uint32_t value = 0;
  for (char c : text.substr(2)) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
    if (digit < 0) return false;
    // "0x1F" gives 1*16 + 15 = 31.
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *code = value;
  return true;
}

}  // namespace

const SignatureRules& SignatureRules::BuiltIn() {
  // A function-local static is initialised once, even with concurrent first callers, so the rules
  // are parsed and compiled only once.
  static const SignatureRules rules = [] {
    SignatureRules loaded;
    std::string error;
    // The file is part of the source; its own test keeps it loadable.
    if (!loaded.Load(kSignatureRulesText, &error)) {
      std::fprintf(stderr, "signature_rules.txt: %s\n", error.c_str());
      // Because of the abort, callers of BuiltIn never see a partly loaded rule set.
      std::abort();
    }
    return loaded;
  }();
  return rules;
}

bool SignatureRules::Load(std::string_view text, std::string* error) {
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no newline; with npos the rest of the text is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counts blank and comment lines too, so an error names the file's own line.
    ++number;
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    // The reason: after the last " #" (a pattern holds no blank).
    size_t hash = line.rfind('#');
    // The split is at the last '#', and it needs a blank before it: "skip foo.* # why" gives the
    // rule "skip foo.* " and the reason "why". A '#' inside a pattern is no split, because no
    // blank comes before it.
    if (hash == std::string_view::npos || hash == 0 || !std::isspace(static_cast<unsigned char>(line[hash - 1])))
      return fail("no reason given (\"# why\" at the end)");
    std::string why(Trim(line.substr(hash + 1)));
    if (why.empty()) return fail("an empty reason");
    std::string_view rule = line.substr(0, hash);
    std::string_view kind = NextWord(&rule);
    if (kind == "tag") {
      uint32_t code = 0;
      if (!ParseCode(NextWord(&rule), &code)) return fail("a tag needs an exception code such as 0xC00000FD");
      std::string tag(NextWord(&rule));
      if (tag.empty() || !Trim(rule).empty()) return fail("a tag is: tag CODE TAG # why");
      // A later tag line for the same code replaces the earlier tag.
      tags_[code] = tag;
      continue;
    }
    FrameRule frame;
    if (kind == "skip") frame.role = FrameRole::kSkip;
    else if (kind == "pass") frame.role = FrameRole::kPass;
    else return fail("unknown kind \"" + std::string(kind) + "\" (skip, pass or tag)");
    frame.pattern = std::string(NextWord(&rule));
    // Extra words are rejected, so "skip a b # why" fails, and a pattern never holds a blank.
    if (frame.pattern.empty() || !Trim(rule).empty()) return fail("a rule is: KIND PATTERN # why");
    frame.why = why;
    frame.line = number;
    try {
      // icase makes case irrelevant in matching. A pattern the regex engine rejects becomes a line
      // error here instead of an exception.
      frame.regex = std::regex(frame.pattern, std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    } catch (const std::regex_error& e) {
      return fail("bad pattern: " + std::string(e.what()));
    }
    // Rules read before a failing line stay here, as the header states.
    frameRules_.push_back(std::move(frame));
  }
  return true;
}

FrameRole SignatureRules::RoleOf(const std::string& frame) const {
  for (const FrameRule& rule : frameRules_)
    if (std::regex_match(frame, rule.regex)) return rule.role;
  return FrameRole::kCulprit;
}

std::string SignatureRules::TagOf(uint32_t code) const {
  auto it = tags_.find(code);
  return it == tags_.end() ? std::string() : it->second;
}
