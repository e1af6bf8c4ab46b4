// The subcommands of qklog. Each takes the arguments after its own name and
// returns the process exit code (command_line.h).
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int LogCatCommand(const Args& args);
int LogStatsCommand(const Args& args);
int AsfListCommand(const Args& args);
int XmpShowCommand(const Args& args);
int XmpWriteCommand(const Args& args);
int XmpInjectCommand(const Args& args);
int Md5Command(const Args& args);
int Base64Command(const Args& args);
int XmlCheckCommand(const Args& args);
int DumpShowCommand(const Args& args);
int DumpListCommand(const Args& args);
int ReportCommand(const Args& args);
int SymbolsAddCommand(const Args& args);
int SymbolsListCommand(const Args& args);
int TriageCommand(const Args& args);
