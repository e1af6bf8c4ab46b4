#include "log/housekeeping.h"

#include <utility>
#include <vector>

#include "log/archive_note.h"
#include "log/archive_recovery.h"
#include "log/file_ex.h"
#include "log/housekeeping_rules.h"
#include "log/log_format.h"
#include "log/whole_records.h"
#include "port/clock.h"

namespace {

// The folder text as the scans want it: ending in a separator, or empty.
std::wstring WithSeparator(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
  return folder + L'\\';
}

LayerPath Layer(const std::wstring& text) { return ToLayerPath(text.c_str()); }

std::wstring Wide(const LayerPath& text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.size());
}

// The files (not folders) of a folder; empty when it cannot be read.
std::vector<std::wstring> FilesOf(FileSystem& files, const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  std::vector<std::wstring> names;
  if (!files.ListFolder(Layer(folder), &entries)) return names;
  for (const FolderEntry& entry : entries)
    if (!entry.isFolder) names.push_back(Wide(entry.name));
  return names;
}

}  // namespace

// The Windows clock and time zone, as for the archive names (GetLocalTime):
// the runtime's local time follows the TZ variable when it is set, and a date
// that disagreed with the names would take today's archives for old ones.
std::wstring DateText(int daysBack) {
  uint64_t ticks = WallClockTicks();
  ticks -= ticks % kWallTicksPerSecond;
  ticks -=
      static_cast<uint64_t>(static_cast<int64_t>(daysBack) * 24 * 60 * 60) * kWallTicksPerSecond;
  LocalFields local;
  if (!LocalFieldsAtThatTime(ticks, &local)) return std::wstring();
  return FormatDateText(local.year, local.month, local.day);
}

void CleanUpByDate(FileSystem& files, const std::wstring& folderText) {
  std::wstring today = DateText(0);
  std::wstring yesterday = DateText(1);
  // Without both dates every dated file would look old: delete nothing.
  if (today.empty() || yesterday.empty()) return;

  std::wstring folder = WithSeparator(folderText);
  for (const std::wstring& name : FilesOf(files, folder))
    if (IsExpiredByDate(name, today, yesterday)) files.Delete(Layer(folder + name));
}

void PruneArchives(FileSystem& files, const std::wstring& logPath) {
  size_t folderUnits = FolderPartLength(logPath);
  std::wstring folder = logPath.substr(0, folderUnits);
  std::wstring fileName = logPath.substr(folderUnits);

  std::vector<std::wstring> archives;
  for (const std::wstring& name : FilesOf(files, folder))
    if (IsArchiveOf(name, fileName)) archives.push_back(name);
  for (const std::wstring& name : ArchivesToPrune(std::move(archives)))
    files.Delete(Layer(folder + name));
}

namespace {

// Makes a sibling whole for its archive: an archive step its killed writer
// left is put right and a record cut at its end goes. False when the sibling
// is held (its process lives) or cannot be put right now; it then stays.
// *empty tells that nothing is left in it.
bool RepairStaleSibling(FileSystem& files, const std::wstring& path, bool* empty) {
  FileEx sibling(files);
  // Held this way, no process can take the sibling up while it is repaired.
  OpenError why = OpenError::kNone;
  if (!sibling.open(path.c_str(), "r+b", FileShare::kDenyWrite, &why)) return false;
  if (RecoverArchiveStep(files, sibling, path) == ArchiveRecovery::kUnresolved) return false;
  int64_t size = sibling.size();
  if (size < 0) return false;
  int64_t whole = WholeRecordsEnd(sibling, size);
  if (whole != size && !sibling.truncate(static_cast<uint64_t>(whole))) return false;
  *empty = whole == 0;
  return sibling.close();
}

}  // namespace

void ArchiveStaleSiblings(FileSystem& files, const std::wstring& logPath, const LogTime& now) {
  size_t folderUnits = FolderPartLength(logPath);
  std::wstring folder = logPath.substr(0, folderUnits);
  std::wstring fileName = logPath.substr(folderUnits);
  std::vector<std::wstring> names = FilesOf(files, folder);
  for (const std::wstring& name : names) {
    // One still held by its process cannot be repaired or renamed, and stays.
    if (!IsSiblingOf(name, fileName)) continue;
    std::wstring path = folder + name;
    bool empty = false;
    if (!RepairStaleSibling(files, path, &empty)) continue;
    bool gone = empty ? files.Delete(Layer(path))
                      : files.Rename(Layer(path), Layer(ArchiveName(path, now)));
    if (gone) files.Delete(Layer(ArchiveNotePath(path)));
  }
  // Notes of siblings that are gone (a writer killed between the renaming and
  // the note's deletion) describe nothing any more.
  for (const std::wstring& name : names) {
    std::wstring live;
    bool exists = true;
    if (IsArchiveNoteName(name, &live) && IsSiblingOf(live, fileName) &&
        files.Exists(Layer(folder + live), &exists) && !exists)
      files.Delete(Layer(folder + name));
  }
}
