// Runs a program with arguments and collects its exit code, standard output
// and standard error (through files, so that neither can block it).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qktest {

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `input`, when not empty, is the file given as standard input.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& input = {});

// The qklog the build made, as this test program sees it.
std::filesystem::path QklogPath();

// A path as qklog takes it on its command line: UTF-8.
inline std::string Arg(const std::filesystem::path& path) { return path.u8string(); }

// Runs qklog with arguments.
ProgramResult RunQklog(const std::vector<std::string>& args, const std::filesystem::path& input = {});

}  // namespace qktest
