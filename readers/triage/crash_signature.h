// A crash's signature: which crashes are the same crash. Made from the
// faulting thread's frames, top first, by the rules of signature_rules.h:
// frames of the fault machinery are left out, frames that are never the
// culprit on their own are kept and the walk goes on, and the first other
// frame ends it. At most kSignatureFrames frames are joined with " | "; an
// exception code with a tag puts the tag in front ("stack_overflow | Recurse").
// A frame is its function's name in one spelling (function_name.h), or
// "module+0xoffset" without one, or the address without a module.
//
// The proto signature is every frame's text (at most kProtoSignatureFrames),
// joined the same way: what the signature was chosen from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/triage/signature_rules.h"

constexpr size_t kSignatureFrames = 5;
constexpr size_t kProtoSignatureFrames = 40;
constexpr char kSignatureJoin[] = " | ";

// One frame of the faulting thread as the dump reader named it.
struct SignatureFrame {
  std::string module;    // file name; empty when the address is in no module
  std::string function;  // as the reader gave it; empty when unknown
  uint64_t moduleOffset = 0;
  uint64_t address = 0;
};

// The frame's text in the signature: the normalised function, else
// "module+0x1f", else "0x7ff0".
std::string FrameSignatureText(const SignatureFrame& frame);
// The text the rules match: "module!function" (module in lower case) or the
// signature text.
std::string FrameRuleText(const SignatureFrame& frame);

struct CrashSignature {
  std::string signature;        // "" only for a thread without frames and code without tag
  std::string protoSignature;
  std::vector<std::string> frames;  // the signature's frames, without the tag
};

// `hasException` false: no code, no tag.
CrashSignature MakeCrashSignature(const std::vector<SignatureFrame>& frames, bool hasException, uint32_t code,
                                  const SignatureRules& rules = SignatureRules::BuiltIn());
