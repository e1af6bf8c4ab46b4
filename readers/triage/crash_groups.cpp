/*
 * Gathers crash records into groups by signature as they arrive and turns them into ranked
 * CrashGroup summaries on request. Add updates one Building per signature and also counts
 * attribute values over all crashes. A Building holds the summary plus sets of upload and machine
 * digests and counts of exceptions, last records and attributes. Groups reads both to get distinct
 * counts, the most frequent exception, correlations against all crashes and the top last records.
 * Groups changes no state.
 */
#include "readers/triage/crash_groups.h"

#include <algorithm>
#include <functional>
#include <set>

// Indexed as CrashAttribute's cases 0 to 6; the two must stay in the same order.
const char* const kCorrelationAttributes[] = {"adapter", "adapter_device", "os", "os_version",
                                              "memory_mb", "editor_version", "qklog_version"};

std::string CrashAttribute(const CrashRecord& crash, size_t attribute) {
  switch (attribute) {
    case 0: return crash.machine.adapter;
    case 1: return crash.machine.adapterDevice;
    case 2: return crash.machine.os;
    case 3: return crash.osVersion;
    // Zero memory counts as unknown and gives an empty value, so it takes part in no correlation.
    case 4: return crash.machine.memoryMb != 0 ? std::to_string(crash.machine.memoryMb) : std::string();
    case 5: return crash.editorVersion;
    case 6: return crash.qklogVersion;
    default: return "";
  }
}

void CrashGroups::Add(const CrashRecord& crash) {
  ++crashes_;
  Building& building = groups_[crash.signature];
  CrashGroup& group = building.group;
  // The signatures are set by a group's first crash only.
  if (group.count == 0) {
    group.signature = crash.signature;
    group.protoSignature = crash.protoSignature;
  }
  ++group.count;
  building.uploads.insert(StableDigest(crash.upload));
  std::string machine = crash.machine.Id();
  if (!machine.empty()) building.machines.insert(StableDigest(machine));
  if (!crash.dumpTime.empty()) {
    // Dump times are compared as text, so their order is the characters' order.
    if (group.firstSeen.empty() || crash.dumpTime < group.firstSeen) group.firstSeen = crash.dumpTime;
    if (group.lastSeen.empty() || crash.dumpTime > group.lastSeen) group.lastSeen = crash.dumpTime;
  }
  ++building.exceptions[crash.exception];
  ++group.editorVersions[crash.editorVersion];
  ++group.qklogVersions[crash.qklogVersion];
  // emplace keeps the first crash seen for each editor version and ignores later ones.
  group.examples.emplace(crash.editorVersion, CrashExample{crash.upload, crash.dump});
  // Each text once per crash: the count says how many crashes logged it last.
  std::set<std::string> texts(crash.lastRecords.begin(), crash.lastRecords.end());
  for (const std::string& text : texts) {
    auto it = building.records.find(text);
    if (it != building.records.end()) ++it->second;
    else if (building.records.size() < kGroupRecordsCounted) building.records.emplace(text, 1);
  }
  for (size_t i = 0; i < kCorrelationAttributeCount; ++i) {
    std::string value = CrashAttribute(crash, i);
    // An empty value is counted neither in the group nor overall.
    if (value.empty()) continue;
    ++building.attributes[i][value];
    ++attributes_[i][value];
  }
}

std::vector<CrashGroup> CrashGroups::Groups() const {
  std::vector<CrashGroup> groups;
  for (const auto& [signature, building] : groups_) {
    CrashGroup group = building.group;
    group.uploads = building.uploads.size();
    group.machines = building.machines.size();
    uint64_t best = 0;
    for (const auto& [exception, count] : building.exceptions) {
      // Strictly greater keeps the alphabetically first of tied exceptions, since the map runs in
      // key order.
      if (count > best) {
        best = count;
        group.exception = exception;
      }
    }
    for (size_t i = 0; i < kCorrelationAttributeCount; ++i) {
      for (const auto& [value, inGroup] : building.attributes[i]) {
        Correlation correlation;
        correlation.attribute = kCorrelationAttributes[i];
        correlation.value = value;
        correlation.inGroup = inGroup;
        // at() finds every value here, because Add counted each group value in attributes_ too.
        correlation.overall = attributes_[i].at(value);
        correlation.groupShare = static_cast<double>(inGroup) / static_cast<double>(group.count);
        correlation.overallShare = static_cast<double>(correlation.overall) / static_cast<double>(crashes_);
        // e.g. a value in 6 of a group's 10 crashes and in 20 of 100 overall: 0.60 − 0.20 = 0.40 ≥
        // 0.10, so it is kept.
        if (correlation.groupShare - correlation.overallShare >= kCorrelationMargin)
          group.correlations.push_back(correlation);
      }
    }
    // Strongest first; equal margins in the attributes' order (stable).
    std::stable_sort(group.correlations.begin(), group.correlations.end(),
                     [](const Correlation& a, const Correlation& b) {
                       // The 1e-9 treats margins that differ only by rounding as equal, leaving
                       // their order to the stable sort.
                       return a.groupShare - a.overallShare > b.groupShare - b.overallShare + 1e-9;
                     });
    if (group.correlations.size() > kGroupCorrelations) group.correlations.resize(kGroupCorrelations);
    for (const auto& [text, count] : building.records) group.lastRecords.push_back({text, count});
    std::stable_sort(group.lastRecords.begin(), group.lastRecords.end(),
                     [](const CountedText& a, const CountedText& b) { return a.count > b.count; });
    if (group.lastRecords.size() > kGroupRecords) group.lastRecords.resize(kGroupRecords);
    groups.push_back(std::move(group));
  }
  // Equal counts keep signature order, since groups_ is a map sorted by signature.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const CrashGroup& a, const CrashGroup& b) { return a.count > b.count; });
  return groups;
}
