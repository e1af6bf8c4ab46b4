// The rules a crash's signature is made by, read from their data file
// (signature_rules.txt, built into the program): which frames belong to the
// fault machinery (skip), which are never the culprit on their own (pass),
// and which exception codes tag a signature. The file says how each rule
// line reads; every rule carries its reason.
#pragma once

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

enum class FrameRole { kCulprit, kSkip, kPass };

struct FrameRule {
  FrameRole role = FrameRole::kCulprit;
  std::string pattern;
  std::string why;
  int line = 0;
  std::regex regex;
};

class SignatureRules {
 public:
  // The rules built into the program (signature_rules.txt).
  static const SignatureRules& BuiltIn();

  // Reads rules from text. False with the first problem in *error ("line 7:
  // no reason given"), the rules read before it kept.
  bool Load(std::string_view text, std::string* error);

  // The role of a frame text ("module!function" or "module+0xoffset"): the
  // first rule whose pattern matches it whole, else kCulprit.
  FrameRole RoleOf(const std::string& frame) const;
  // The tag of an exception code; empty when it has none.
  std::string TagOf(uint32_t code) const;

  const std::vector<FrameRule>& frameRules() const { return frameRules_; }
  size_t tagCount() const { return tags_.size(); }

 private:
  std::vector<FrameRule> frameRules_;
  std::map<uint32_t, std::string> tags_;
};
