// Signatures from frame lists: the rules of the built-in data file, and the
// loader's refusals.
#include "readers/triage/crash_signature.h"

#include <gtest/gtest.h>

namespace {

// Codes handed to MakeCrashSignature; the cases expect the stack-overflow, abort and C++-exception
// codes to put a tag in front of the frames, and the access violation none.
constexpr uint32_t kAccessViolation = 0xC0000005;
constexpr uint32_t kStackOverflow = 0xC00000FD;
constexpr uint32_t kAbort = 0x40000015;
constexpr uint32_t kCppException = 0xE06D7363;

// The two numeric fields are fixed, so named frames differ only in module and function.
SignatureFrame Named(const char* module, const char* function) { return {module, function, 0x10, 0x1000}; }
// An empty function name and an offset that must appear in the text: Unnamed("editor.exe", 0x15eb)
// is expected as "editor.exe+0x15eb".
SignatureFrame Unnamed(const char* module, uint64_t offset) { return {module, "", offset, 0x1000 + offset}; }

// One row: frames innermost first, whether an exception was recorded, its code, and the signature
// expected.
struct SignatureCase {
  const char* what;
  std::vector<SignatureFrame> frames;
  bool hasException;
  uint32_t code;
  const char* signature;
};

// The rows trace the rules: skipped frames (dispatch, the filter) vanish, pass frames (copies,
// heap) are kept and collection goes on, and the first other frame ends it. For
// "msvcrt.dll!memcpy" then "Clip::Copy(int)": memcpy passes, the normalised caller ends it, giving
// "memcpy | Clip::Copy". A tag leads, and no more than five frames appear.
TEST(CrashSignatureTest, BuiltInRules) {
  const SignatureCase kCases[] = {
      {"the faulting function ends the signature",
       {Named("host.exe", "Inner"), Named("host.exe", "Middle"), Named("host.exe", "Outer")},
       true, kAccessViolation, "Inner"},
      {"a copy is never the culprit: its caller joins it",
       {Named("msvcrt.dll", "memcpy"), Named("editor.exe", "Clip::Copy(int)"), Named("editor.exe", "Main")},
       true, kAccessViolation, "memcpy | Clip::Copy"},
      {"heap frames in a row all pass to the caller",
       {Named("ntdll.dll", "RtlFreeHeap"), Named("msvcrt.dll", "free"), Named("editor.exe", "operator delete(void*)"),
        Named("editor.exe", "Frame::~Frame()"), Named("editor.exe", "Main")},
       true, kAccessViolation, "RtlFreeHeap | free | operator delete | Frame::~Frame"},
      {"exception dispatch and the library's filter are left out",
       {Named("ntdll.dll", "KiUserExceptionDispatcher"), Named("ntdll.dll", "RtlDispatchException"),
        Named("QK_Log.dll", "SEHExceptionFilter"), Named("kernelbase.dll", "RaiseException"),
        Named("editor.exe", "Project::Load(std::string const&)"), Named("editor.exe", "Main")},
       true, kCppException, "cpp_exception | Project::Load"},
      {"abort through the runtime, tagged",
       {Named("msvcrt.dll", "raise"), Named("msvcrt.dll", "abort"), Named("editor.exe", "_ZSt9terminatev"),
        Named("editor.exe", "__cxa_throw"), Named("editor.exe", "Decoder::Open()"), Named("editor.exe", "Main")},
       true, kAbort, "abort | Decoder::Open"},
      {"a stack overflow is tagged",
       {Named("editor.exe", "Recurse(int)"), Named("editor.exe", "Recurse(int)")},
       true, kStackOverflow, "stack_overflow | Recurse"},
      {"a frame without a name is module+offset",
       {Unnamed("editor.exe", 0x15eb), Named("editor.exe", "Outer")},
       true, kAccessViolation, "editor.exe+0x15eb"},
      {"an address in no module",
       {{"", "", 0, 0xdead0}, Named("editor.exe", "Outer")}, true, kAccessViolation, "0xdead0"},
      {"at most five frames, even if all pass",
       {Named("a.dll", "memcpy"), Named("a.dll", "memset"), Named("a.dll", "memmove"), Named("a.dll", "malloc"),
        Named("a.dll", "free"), Named("a.dll", "calloc"), Named("editor.exe", "Main")},
       true, kAccessViolation, "memcpy | memset | memmove | malloc | free"},
      {"rules ignore case in module and function",
       {Named("NTDLL.DLL", "KiUserExceptionDispatcher"), Named("MSVCRT.dll", "MEMCPY"), Named("editor.exe", "Main")},
       true, kAccessViolation, "MEMCPY | Main"},
      {"clones and templates of one function are one frame",
       {Named("editor.exe", "Cache<int>::Get(int) [clone .cold]")}, true, kAccessViolation, "Cache<T>::Get"},
      {"only machinery: nothing but the tag", {Named("msvcrt.dll", "abort")}, true, kAbort, "abort"},
      {"no frames, no exception", {}, false, 0, ""},
      {"a function named like a skip rule outside its module is kept",
       {Named("editor.exe", "RaiseException"), Named("editor.exe", "Main")}, true, kAccessViolation, "RaiseException"},
  };
  // The row's description goes into the failure message, so a mismatch names the rule it broke.
  for (const SignatureCase& c : kCases) {
    EXPECT_EQ(MakeCrashSignature(c.frames, c.hasException, c.code).signature, c.signature) << c.what;
  }
}

// The proto signature joins every frame, skipped ones too, with " | "; the three frames here give
// the whole text while the signature keeps only Inner.
TEST(CrashSignatureTest, ProtoSignatureHoldsEveryFrame) {
  std::vector<SignatureFrame> frames = {Named("ntdll.dll", "KiUserExceptionDispatcher"), Named("host.exe", "Inner"),
                                        Unnamed("host.exe", 0x1b27)};
  CrashSignature crash = MakeCrashSignature(frames, true, kAccessViolation);
  EXPECT_EQ(crash.protoSignature, "KiUserExceptionDispatcher | Inner | host.exe+0x1b27");
  EXPECT_EQ(crash.signature, "Inner");
  // With 100 equal frames the expected length is kProtoSignatureFrames names of 7 characters plus
  // one 3-character separator between each pair, so the proto signature stops at that many frames.
  std::vector<SignatureFrame> deep(100, Named("host.exe", "Recurse"));
  EXPECT_EQ(MakeCrashSignature(deep, true, kStackOverflow).protoSignature.size(),
            kProtoSignatureFrames * std::string("Recurse").size() + (kProtoSignatureFrames - 1) * 3);
}

// The built-in file must hold more than 10 frame rules and more than 3 tags, each frame rule with
// a non-empty reason; a failure prints the rule's line.
TEST(SignatureRulesTest, BuiltInFileHasAReasonPerRule) {
  const SignatureRules& rules = SignatureRules::BuiltIn();
  EXPECT_GT(rules.frameRules().size(), 10u);
  EXPECT_GT(rules.tagCount(), 3u);
  for (const FrameRule& rule : rules.frameRules()) EXPECT_FALSE(rule.why.empty()) << "line " << rule.line;
}

// Each malformed text must make Load return false with an error that names the line and the
// problem.
TEST(SignatureRulesTest, RefusesMalformedLines) {
  struct Bad {
    const char* text;
    const char* error;
  };
  const Bad kCases[] = {
      {"skip  foo\n", "line 1: no reason given (\"# why\" at the end)"},
      {"# fine\n\nskip  foo  #   \n", "line 3: an empty reason"},
      {"drop  foo  # why\n", "line 1: unknown kind \"drop\" (skip, pass or tag)"},
      {"skip  foo bar  # why\n", "line 1: a rule is: KIND PATTERN # why"},
      {"tag  C00000FD  overflow  # why\n", "line 1: a tag needs an exception code such as 0xC00000FD"},
      {"tag  0xC00000FD  # why\n", "line 1: a tag is: tag CODE TAG # why"},
      {"pass  .*!(memcpy  # why\n", nullptr},  // the pattern's own error text varies
  };
  for (const Bad& c : kCases) {
    // A fresh SignatureRules per case, so each refusal is checked on an unloaded set.
    SignatureRules rules;
    std::string error;
    EXPECT_FALSE(rules.Load(c.text, &error)) << c.text;
    if (c.error != nullptr) EXPECT_EQ(error, c.error);
    else EXPECT_EQ(error.rfind("line 1: bad pattern", 0), 0u) << error;
  }
}

// Rules are tried in the order loaded: the pass for a.dll!special wins over the later skip of all
// a.dll frames, a text no rule matches is the culprit, and a code without a tag gives "".
TEST(SignatureRulesTest, FirstMatchingRuleDecides) {
  SignatureRules rules;
  std::string error;
  ASSERT_TRUE(rules.Load("pass  a\\.dll!special  # first\nskip  a\\.dll!.*  # then the rest\n"
                         "tag  0x1  one  # why\n",
                         &error))
      << error;
  EXPECT_EQ(rules.RoleOf("a.dll!special"), FrameRole::kPass);
  EXPECT_EQ(rules.RoleOf("a.dll!other"), FrameRole::kSkip);
  EXPECT_EQ(rules.RoleOf("b.dll!other"), FrameRole::kCulprit);
  // Patterns must match the whole text, so "a\.dll!.*" does not skip xa.dll!other.
  EXPECT_EQ(rules.RoleOf("xa.dll!other"), FrameRole::kCulprit);  // whole-text match
  EXPECT_EQ(rules.TagOf(1), "one");
  EXPECT_EQ(rules.TagOf(2), "");
}

}  // namespace
