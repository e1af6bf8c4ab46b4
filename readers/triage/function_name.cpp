#include "readers/triage/function_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Longer than this is no name a compiler made; it is cut before the work.
constexpr size_t kMaxNameBytes = 4096;

// Stand-ins for the pieces whose brackets are not argument lists or template
// arguments: control bytes never found in a name.
constexpr char kAnonymous = '\x01';

struct Spelling {
  std::string_view from;
  char to;
};

std::string Demangle(std::string_view name) {
  std::string text(name);
  if (text.size() < 3 || text.compare(0, 2, "_Z") != 0) return text;
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(text.c_str(), nullptr, nullptr, &status),
                                                    &std::free);
  return status == 0 && plain ? std::string(plain.get()) : text;
}

void ReplaceAll(std::string* text, std::string_view from, std::string_view to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// ".cold", ".isra.0", ... at the end, and " [clone .cold]" anywhere.
void DropClones(std::string* text) {
  for (size_t at; (at = text->find(" [clone ")) != std::string::npos;) {
    size_t end = text->find(']', at);
    text->erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  static const std::string_view kClones[] = {".cold", ".isra", ".constprop", ".part", ".lto_priv", ".localalias"};
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (std::string_view clone : kClones) {
      size_t at = text->rfind(clone);
      if (at == std::string::npos || at == 0) continue;
      // Only the clone word, optionally followed by ".<digits>", up to the end.
      size_t rest = at + clone.size();
      bool digitsOnly = rest == text->size() || (*text)[rest] == '.';
      for (size_t i = rest + 1; digitsOnly && i < text->size(); ++i)
        digitsOnly = (*text)[i] >= '0' && (*text)[i] <= '9';
      if (digitsOnly) {
        text->erase(at);
        dropped = true;
      }
    }
  }
}

bool EndsWithOperator(const std::string& text, size_t end) {
  static const std::string_view kOperator = "operator";
  return end >= kOperator.size() && text.compare(end - kOperator.size(), kOperator.size(), kOperator) == 0;
}

// The characters of the operator named after "operator" at `at` (for "<",
// "<<", "<=", "()", "->" ...), which are part of the name, not brackets.
size_t OperatorSymbolLength(const std::string& text, size_t at) {
  static const std::string_view kSymbols[] = {"<<=", ">>=", "<=>", "()", "[]", "->*", "->", "<<", ">>",
                                              "<=",  ">=",  "<",   ">"};
  for (std::string_view symbol : kSymbols)
    if (text.compare(at, symbol.size(), symbol) == 0) return symbol.size();
  return 0;
}

}  // namespace

std::string NormaliseFunctionName(std::string_view name) {
  if (name.size() > kMaxNameBytes) name = name.substr(0, kMaxNameBytes);
  std::string text = Demangle(name);
  DropClones(&text);
  static const Spelling kAnonymousSpellings[] = {
      {"(anonymous namespace)", kAnonymous},
      {"`anonymous namespace'", kAnonymous},
      {"{anonymous}", kAnonymous},
      {"anonymous namespace", kAnonymous},
  };
  for (const Spelling& spelling : kAnonymousSpellings) ReplaceAll(&text, spelling.from, std::string(1, spelling.to));

  // One pass: template arguments collapse to <T>, the argument list (the
  // first parenthesis at template depth 0 after a name) ends the name, and
  // the blanks at depth 0 mark where a return type ends.
  std::string out;
  int angle = 0, paren = 0;
  size_t nameStart = 0;  // in `out`: after the last blank at depth 0
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (angle == 0 && paren == 0 && EndsWithOperator(out, out.size())) {
      // "operator" followed by a symbol, maybe after a blank ("operator <").
      size_t at = i;
      while (at < text.size() && text[at] == ' ') ++at;
      if (size_t length = OperatorSymbolLength(text, at)) {
        out.append(text, at, length);
        i = at + length - 1;
        continue;
      }
    }
    if (c == '<') {
      if (angle == 0 && paren == 0) out += "<T>";
      ++angle;
      continue;
    }
    if (c == '>') {
      if (angle > 0) --angle;
      continue;
    }
    if (angle > 0) continue;
    if (c == '(') {
      // The argument list: the name ends here (a lambda's "{lambda(int)#1}"
      // is inside braces and handled below).
      if (paren == 0 && !out.empty()) break;
      ++paren;
      continue;
    }
    if (c == ')') {
      if (paren > 0) --paren;
      continue;
    }
    if (paren > 0) continue;
    if (c == '{') {
      // "{lambda(int)#1}": kept, its brackets not read as the arguments.
      size_t end = text.find('}', i);
      if (end == std::string::npos) end = text.size() - 1;
      std::string inner = text.substr(i, end + 1 - i);
      size_t open = inner.find('(');
      if (open != std::string::npos) inner.erase(open, inner.find(')', open) == std::string::npos
                                                           ? std::string::npos
                                                           : inner.find(')', open) + 1 - open);
      out += inner;
      i = end;
      continue;
    }
    if (c == ' ' || c == '\t') {
      // A blank after "operator" belongs to the name ("operator new").
      if (EndsWithOperator(out, out.size())) {
        out += ' ';
        continue;
      }
      if (!out.empty() && out.back() != ' ') nameStart = out.size() + 1;
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (nameStart > 0 && nameStart < out.size()) {
    // A blank that precedes "operator ..." of a conversion keeps the name whole.
    size_t op = out.rfind("operator");
    if (op != std::string::npos && op < nameStart) {
      size_t start = out.rfind(' ', op);
      out.erase(0, start == std::string::npos ? 0 : start + 1);
    } else {
      out.erase(0, nameStart);
    }
  }
  std::string result;
  for (char c : out) {
    if (c == kAnonymous) result += "(anonymous namespace)";
    else result += c;
  }
  return result;
}
