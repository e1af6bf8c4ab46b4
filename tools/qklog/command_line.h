// The command line of one subcommand: options ("--name VALUE", "-c VALUE",
// flags such as "--follow") and the positional arguments, in order. "--"
// ends the options.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// Exit codes shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitNoMatch = 1;   // something not found, or not matching
constexpr int kExitBadInput = 2;  // bad usage or unreadable input

struct CommandLine {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // options that take a value: the last one given
  std::map<std::string, std::vector<std::string>> repeated;  // ... and every one, in order
  std::set<std::string> flags;                // options that do not

  bool Has(const std::string& option) const { return flags.count(option) || values.count(option); }
  std::string Value(const std::string& option) const {
    auto it = values.find(option);
    return it == values.end() ? std::string() : it->second;
  }
  std::vector<std::string> All(const std::string& option) const {
    auto it = repeated.find(option);
    return it == repeated.end() ? std::vector<std::string>() : it->second;
  }
};

// Parses args against the options a subcommand knows. On an unknown option or
// a missing value returns false with *error set. "--help" and "-h" are always
// known flags.
bool ParseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                      const std::set<std::string>& flagOptions, CommandLine* line, std::string* error);

// The start of every subcommand: parses `args`, prints `usage` for --help.
// Returns false when the subcommand is already done, *exitCode then being
// its result (0 after --help, 2 after a bad option, with the reason on stderr).
bool StartCommand(const std::string& name, const std::vector<std::string>& args,
                  const std::set<std::string>& valueOptions, const std::set<std::string>& flagOptions,
                  const char* usage, CommandLine* line, int* exitCode);

// The start of a subcommand without options that takes exactly one FILE: as
// StartCommand, and a missing or second FILE ends it with exit code 2.
bool StartOneFileCommand(const std::string& name, const std::vector<std::string>& args,
                         const char* usage, std::string* path, int* exitCode);

// "qklog: <what>: <reason>" on stderr.
void ReportError(const std::string& what, const std::string& reason);
