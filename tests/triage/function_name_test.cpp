// One spelling per function, whatever named it.
#include "readers/triage/function_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* given;
  const char* expected;
};

TEST(FunctionNameTest, OneSpellingPerFunction) {
  const NameCase kCases[] = {
      // Plain C names, as an export table gives them.
      {"Inner", "Inner"},
      {"", ""},
      // Argument lists and qualifiers after them.
      {"Foo::Bar(int, char const*) const", "Foo::Bar"},
      {"Foo::Bar() &&", "Foo::Bar"},
      {"Foo::~Foo()", "Foo::~Foo"},
      // Template arguments, nested ones too.
      {"std::vector<int, std::allocator<int> >::push_back(int const&)", "std::vector<T>::push_back"},
      {"Cache<std::map<int, int>>::Get<Key>(Key)", "Cache<T>::Get<T>"},
      // Return types of demangled templates.
      {"void Decode<Frame>(Frame*)", "Decode<T>"},
      {"std::basic_string<char> const& Name<int>(int)", "Name<T>"},
      // Mangled names are demangled first.
      {"_ZN3Foo3BarEi", "Foo::Bar"},
      {"_ZN12_GLOBAL__N_16HelperEv", "(anonymous namespace)::Helper"},
      {"_Znwm", "operator new"},
      {"_Z", "_Z"},  // not a whole mangled name: kept as given
      // Every spelling of an anonymous namespace.
      {"(anonymous namespace)::Helper()", "(anonymous namespace)::Helper"},
      {"`anonymous namespace'::Helper", "(anonymous namespace)::Helper"},
      {"{anonymous}::Helper(int)", "(anonymous namespace)::Helper"},
      // The compiler's clones.
      {"Inner.cold", "Inner"},
      {"Inner.isra.0", "Inner"},
      {"Inner.constprop.1.isra.0", "Inner"},
      {"Inner.part.2", "Inner"},
      {"Foo::Bar(int) [clone .cold]", "Foo::Bar"},
      {"Inner.colder", "Inner.colder"},  // not a clone suffix
      // Operators keep their characters.
      {"Foo::operator()(int)", "Foo::operator()"},
      {"operator<<(std::ostream&, Foo const&)", "operator<<"},
      {"Foo::operator<(Foo const&) const", "Foo::operator<"},
      {"operator new[](unsigned long)", "operator new[]"},
      {"operator delete(void*)", "operator delete"},
      {"Foo::operator bool() const", "Foo::operator bool"},
      {"Foo::operator->()", "Foo::operator->"},
      // Blanks.
      {"  Foo::Bar  ", "Foo::Bar"},
      // Malformed input still gives text.
      {"Foo<<<", "Foo<T>"},
      {"((((", ""},
      {"Foo)", "Foo"},
  };
  for (const NameCase& c : kCases) EXPECT_EQ(NormaliseFunctionName(c.given), c.expected) << c.given;
}

TEST(FunctionNameTest, OversizedNamesAreCut) {
  std::string huge(100000, 'a');
  EXPECT_EQ(NormaliseFunctionName(huge).size(), 4096u);
}

}  // namespace
