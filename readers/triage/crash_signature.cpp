/*
 * Turns the faulting thread's frames into a crash signature. Each frame gets a display text and a
 * rule text, the rules give each frame a role, and the kept display texts are joined behind the
 * exception's tag, if it has one. The proto signature is gathered in the same loop from every
 * frame's display text, so the loop goes on past the signature's end until the proto list is full.
 */
#include "readers/triage/crash_signature.h"

#include <cctype>
#include <cstdio>

#include "readers/triage/function_name.h"

namespace {

// Lower-case hex with a "0x" prefix, as in "0x1f". 24 bytes hold any 64-bit value: 18 characters
// plus the terminator.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += kSignatureJoin;
    text += part;
  }
  return text;
}

}  // namespace

std::string FrameSignatureText(const SignatureFrame& frame) {
  if (!frame.function.empty()) {
    std::string name = NormaliseFunctionName(frame.function);
    // A name that normalises to empty falls through to the module and offset, then to the bare
    // address.
    if (!name.empty()) return name;
  }
  if (!frame.module.empty()) return frame.module + "+" + Hex(frame.moduleOffset);
  return Hex(frame.address);
}

std::string FrameRuleText(const SignatureFrame& frame) {
  if (!frame.function.empty() && !frame.module.empty()) {
    std::string name = NormaliseFunctionName(frame.function);
    // A frame of Foo::Bar in "Kernel32.DLL" gives the rule text "kernel32.dll!Foo::Bar".
    if (!name.empty()) return Lower(frame.module) + "!" + name;
  }
  if (!frame.module.empty()) return Lower(frame.module) + "+" + Hex(frame.moduleOffset);
  return FrameSignatureText(frame);
}

CrashSignature MakeCrashSignature(const std::vector<SignatureFrame>& frames, bool hasException, uint32_t code,
                                  const SignatureRules& rules) {
  CrashSignature result;
  std::vector<std::string> proto;
  bool ended = false;
  for (const SignatureFrame& frame : frames) {
    std::string text = FrameSignatureText(frame);
    if (proto.size() < kProtoSignatureFrames) proto.push_back(text);
    // After the signature has ended, frames only feed the proto list, and the loop stops once that
    // list is full.
    if (ended) {
      if (proto.size() >= kProtoSignatureFrames) break;
      continue;
    }
    FrameRole role = rules.RoleOf(FrameRuleText(frame));
    if (role == FrameRole::kSkip) continue;
    result.frames.push_back(text);
    // A culprit is kept and then ends the walk. Pass frames are kept and the walk goes on. Skip,
    // pass B, culprit C, then D gives "B | C"; six pass frames in a row stop at five.
    if (role == FrameRole::kCulprit || result.frames.size() >= kSignatureFrames) ended = true;
  }
  result.protoSignature = Join(proto);
  std::vector<std::string> parts;
  // With a tag "stack_overflow" for the code and the frame "Recurse", this gives "stack_overflow |
  // Recurse". No exception, or an untagged code, leaves only the frames.
  std::string tag = hasException ? rules.TagOf(code) : std::string();
  if (!tag.empty()) parts.push_back(tag);
  parts.insert(parts.end(), result.frames.begin(), result.frames.end());
  result.signature = Join(parts);
  return result;
}
