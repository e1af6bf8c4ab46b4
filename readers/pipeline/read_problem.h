// What a reading pipeline could not read: the file (or log) and why. The
// pipelines go on past one and hand them all back; the caller decides what
// they cost (qklog prints each as "qklog: <what>: <reason>").
#pragma once

#include <string>
#include <vector>

struct ReadProblem {
  std::string what;  // the file, as its path was given
  std::string reason;
};

using ReadProblems = std::vector<ReadProblem>;
