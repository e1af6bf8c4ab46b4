// Crashes grouped by signature, largest group first, with what a support
// team asks of each: how many, from how many uploads and machines, since
// when, on which versions, which attributes the group has more often than
// all crashes have (its correlations), what the faulting threads logged last,
// and one example per editor version.
//
// Crashes are added one at a time and not kept: memory grows with the
// groups and with the distinct values seen, not with the crashes (uploads and
// machines are counted by 64-bit digests of their names).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "readers/triage/crash_record.h"

// The attributes correlations are looked for in, in the order they are shown.
extern const char* const kCorrelationAttributes[];
constexpr size_t kCorrelationAttributeCount = 7;

// An attribute's value of a crash ("adapter", "NVIDIA GeForce GTX 470");
// empty when the crash does not tell it.
std::string CrashAttribute(const CrashRecord& crash, size_t attribute);

struct Correlation {
  std::string attribute, value;
  uint64_t inGroup = 0, overall = 0;  // crashes with the value
  double groupShare = 0, overallShare = 0;
};

struct CountedText {
  std::string text;
  uint64_t count = 0;
};

struct CrashExample {
  std::string upload, dump;
};

struct CrashGroup {
  std::string signature;
  uint64_t count = 0;
  uint64_t uploads = 0, machines = 0;  // distinct
  std::string firstSeen, lastSeen;     // dump times
  std::string exception;               // the most frequent exception
  std::map<std::string, uint64_t> editorVersions;  // "" for none
  std::map<std::string, uint64_t> qklogVersions;
  std::vector<Correlation> correlations;           // over-represented values, strongest first
  std::vector<CountedText> lastRecords;            // by the crashes that logged each, most first
  std::map<std::string, CrashExample> examples;    // by editor version
  std::string protoSignature;                      // of the first crash
};

// Values whose share in a group exceeds their overall share by at least this
// (in share points) are its correlations...
constexpr double kCorrelationMargin = 0.10;
// ... and at most this many are shown; as many masked records per group.
constexpr size_t kGroupCorrelations = 8;
constexpr size_t kGroupRecords = 10;
// Distinct masked records counted per group; later new texts are not counted,
// so that a group's memory stays bounded.
constexpr size_t kGroupRecordsCounted = 1000;

class CrashGroups {
 public:
  void Add(const CrashRecord& crash);
  uint64_t crashes() const { return crashes_; }
  // The groups, largest first (equal counts by signature).
  std::vector<CrashGroup> Groups() const;

 private:
  struct Building {
    CrashGroup group;
    std::unordered_set<uint64_t> uploads, machines;
    std::map<std::string, uint64_t> exceptions;
    std::map<std::string, uint64_t> records;
    std::vector<std::map<std::string, uint64_t>> attributes =
        std::vector<std::map<std::string, uint64_t>>(kCorrelationAttributeCount);
  };
  std::map<std::string, Building> groups_;
  std::vector<std::map<std::string, uint64_t>> attributes_ =
      std::vector<std::map<std::string, uint64_t>>(kCorrelationAttributeCount);
  uint64_t crashes_ = 0;
};
