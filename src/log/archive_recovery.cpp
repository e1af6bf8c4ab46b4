#include "log/archive_recovery.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "log/archive_note.h"
#include "log/log_format.h"

namespace {

constexpr uint32_t kCompareChunkBytes = 1 << 16;

LayerPath Layer(const std::wstring& text) { return ToLayerPath(text.c_str()); }

// True when `length` bytes of `live` from its start equal those of `archive`
// from `offset`; false when they differ or cannot be read.
bool SameBytes(FileEx& live, FileEx& archive, int64_t offset, int64_t length) {
  std::unique_ptr<char[]> a(new (std::nothrow) char[kCompareChunkBytes]);
  std::unique_ptr<char[]> b(new (std::nothrow) char[kCompareChunkBytes]);
  if (!a || !b || live.seek(0, SEEK_SET) != 0 || archive.seek(offset, SEEK_SET) != 0) return false;
  for (int64_t left = length; left > 0;) {
    uint32_t step = static_cast<uint32_t>(std::min<int64_t>(left, kCompareChunkBytes));
    if (live.read(a.get(), step) != step || archive.read(b.get(), step) != step ||
        std::memcmp(a.get(), b.get(), step) != 0)
      return false;
    left -= step;
  }
  return true;
}

// Takes the unfinished copy out of the archive again.
bool CutBack(FileSystem& files, const std::wstring& path, const ArchiveNote& note) {
  if (note.created && files.Delete(Layer(path))) return true;
  FileEx archive(files);
  bool cut = archive.open(path.c_str(), "r+b") &&
             archive.truncate(static_cast<uint64_t>(note.sizeBefore));
  return archive.close() && cut;
}

}  // namespace

ArchiveRecovery RecoverArchiveStep(FileSystem& files, FileEx& live, const std::wstring& livePath) {
  const std::wstring notePath = ArchiveNotePath(livePath);
  ArchiveNote note;
  switch (ReadArchiveNote(files, notePath, &note)) {
    case NoteRead::kNone:
      return ArchiveRecovery::kNothing;
    case NoteRead::kUnknown:
      return ArchiveRecovery::kUnresolved;
    case NoteRead::kDamaged:
      // Cut short while it was written: its step never touched an archive.
      files.Delete(Layer(notePath));
      return ArchiveRecovery::kNothing;
    case NoteRead::kRead:
      break;
  }

  ArchiveRecovery outcome = ArchiveRecovery::kNothing;
  std::wstring archivePath = livePath.substr(0, FolderPartLength(livePath)) + note.archiveFileName;
  bool exists = false;
  if (!files.Exists(Layer(archivePath), &exists)) return ArchiveRecovery::kUnresolved;
  if (exists) {
    FileEx archive(files);
    if (!archive.open(archivePath.c_str(), "rb")) return ArchiveRecovery::kUnresolved;
    int64_t archiveSize = archive.size();
    int64_t liveSize = live.size();
    if (archiveSize < 0 || liveSize < 0) return ArchiveRecovery::kUnresolved;
    int64_t whole = note.sizeBefore + note.length;
    if (archiveSize >= note.sizeBefore && archiveSize < whole) {
      archive.close();
      if (!CutBack(files, archivePath, note)) return ArchiveRecovery::kUnresolved;
      outcome = ArchiveRecovery::kArchiveCut;
    } else if (archiveSize == whole && liveSize == note.length &&
               SameBytes(live, archive, note.sizeBefore, note.length)) {
      // Nothing is written to the live file between the copy and its
      // emptying, so a live file that is still the copy was never emptied.
      if (!live.truncate(0)) return ArchiveRecovery::kUnresolved;
      outcome = ArchiveRecovery::kLiveEmptied;
    }
    // Otherwise the step was finished (the archive may have grown since by
    // later steps of the same second, each with a note of its own).
  }
  files.Delete(Layer(notePath));
  return outcome;
}
