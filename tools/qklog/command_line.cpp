/*
 * Parses the arguments of a subcommand into a CommandLine and does the start-up common to every
 * subcommand. StartCommand parses and answers --help; StartOneFileCommand builds on it and
 * requires exactly one positional FILE; ReportError prints the one error format all of them use.
 * Parsing stops at the first bad option, so a subcommand gets either a fully parsed line or false
 * with its exit code already set.
 */
#include "command_line.h"

#include <cstdio>

#include "output.h"

bool ParseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
                      const std::set<std::string>& flagOptions, CommandLine* line, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than 2 and so stays positional, free to name standard input; after
    // "--" everything is positional.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::string inlineValue;
    bool hasInline = false;
    size_t equals = arg.find('=');
    // Only long options take "=VALUE"; "-c=3" keeps its whole text as the name and is then an
    // unknown option.
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
      hasInline = true;
    }
    if (name == "--help" || name == "-h" || flagOptions.count(name)) {
      if (hasInline) {
        *error = "option " + name + " takes no value";
        return false;
      }
      // -h is stored as --help, so one Has("--help") check covers both spellings.
      line->flags.insert(name == "-h" ? "--help" : name);
    } else if (valueOptions.count(name)) {
      if (!hasInline && i + 1 == args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      // A separate value is taken as given even when it starts with "-": "--name --x" sets --name
      // to "--x".
      const std::string& value = hasInline ? inlineValue : args[++i];
      line->values[name] = value;
      line->repeated[name].push_back(value);
    } else {
      *error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

void ReportError(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "qklog: %s: %s\n", what.c_str(), reason.c_str());
}

bool StartCommand(const std::string& name, const std::vector<std::string>& args,
                  const std::set<std::string>& valueOptions, const std::set<std::string>& flagOptions,
                  const char* usage, CommandLine* line, int* exitCode) {
  std::string error;
  if (!ParseCommandLine(args, valueOptions, flagOptions, line, &error)) {
    ReportError(name, error + " (see qklog " + name + " --help)");
    *exitCode = kExitBadInput;
    return false;
  }
  if (line->Has("--help")) {
    Print(usage);
    *exitCode = kExitOk;
    return false;
  }
  return true;
}

bool StartOneFileCommand(const std::string& name, const std::vector<std::string>& args,
                         const char* usage, std::string* path, int* exitCode) {
  CommandLine line;
  if (!StartCommand(name, args, {}, {}, usage, &line, exitCode)) return false;
  if (line.positional.size() != 1) {
    ReportError(name, "takes one FILE (see qklog " + name + " --help)");
    *exitCode = kExitBadInput;
    return false;
  }
  *path = line.positional[0];
  return true;
}
