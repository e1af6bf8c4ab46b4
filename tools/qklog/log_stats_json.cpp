/*
 * Builds the JSON form of the stats figures with nlohmann::json. Every record time and minute goes
 * through IsoTime, and an empty first or last time becomes null.
 */
#include "log_stats_json.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

std::string IsoTime(std::string_view recordTime) {
  std::string iso(recordTime);
  // Only position 10 changes, and only when it holds a space: "2024-03-05 14:07" becomes
  // "2024-03-05T14:07". Other strings pass through unchanged.
  if (iso.size() > 10 && iso[10] == ' ') iso[10] = 'T';
  return iso;
}

namespace {

// The first and last times are empty when the log holds no record.
json TimeOrNull(const std::string& time) { return time.empty() ? json(nullptr) : json(IsoTime(time)); }

}  // namespace

std::string RenderLogStatsJson(const LogStatsFigures& figures) {
  const LogStats& stats = figures.stats;
  json out = json::object();
  out["files"] = figures.files;
  out["records"] = stats.records;
  out["banners"] = stats.banners;
  out["memory_lines"] = stats.memoryLines;
  out["first"] = TimeOrNull(stats.first);
  out["last"] = TimeOrNull(stats.last);
  out["rotations"] = figures.rotations;
  json threads = json::array();
  // Threads appear in the iteration order of perThread.
  for (const auto& [thread, count] : stats.perThread) threads.push_back({{"thread", thread}, {"records", count}});
  out["threads"] = threads;
  json gaps = json::array();
  for (const LogGap& gap : stats.longestGaps)
    gaps.push_back({{"milliseconds", gap.milliseconds}, {"from", IsoTime(gap.from)}, {"to", IsoTime(gap.to)}});
  out["longest_gaps"] = gaps;
  json minutes = json::array();
  for (const auto& [minute, count] : stats.perMinute)
    minutes.push_back({{"minute", IsoTime(FormatMinute(minute))}, {"records", count}});
  out["per_minute"] = minutes;
  json flood = json::array();
  for (const FloodText& text : figures.flood) {
    flood.push_back({{"text", text.text},
                     {"count", text.count},
                     {"first", IsoTime(text.first)},
                     {"last", IsoTime(text.last)},
                     {"threads", text.threads},
                     {"more_threads", text.moreThreads}});
  }
  out["flood"] = flood;
  // A nonzero value means the flood counts may be low.
  out["flood_texts_dropped"] = figures.floodDropped;
  // The reader hands over UTF-8 only; replace anything else rather than fail.
  return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
