// One spelling for a function's name, so that the same function gives the
// same text whatever told its name (an export table, DWARF through
// llvm-symbolizer, a PDB) and whichever build it came from:
//   - mangled names ("_Z...") are demangled first;
//   - the argument list and what follows it (const, &, &&) are dropped:
//     "Foo::Bar(int) const" -> "Foo::Bar";
//   - template arguments become "<T>": "std::vector<int, A>::push_back" ->
//     "std::vector<T>::push_back";
//   - a return type in front (demangled templates carry one) is dropped;
//   - every spelling of an anonymous namespace ("`anonymous namespace'",
//     "{anonymous}", "anonymous namespace") is "(anonymous namespace)";
//   - the compiler's clones are their function: ".cold", ".isra.0",
//     ".constprop.1", ".part.2", ".lto_priv.0", " [clone .cold]";
//   - runs of blanks are one blank.
// Operators keep their own characters ("operator()", "operator<<",
// "operator new[]"). Any input gives some text; an empty name stays empty.
#pragma once

#include <string>
#include <string_view>

std::string NormaliseFunctionName(std::string_view name);
