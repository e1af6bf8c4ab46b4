// The archive note: what a log engine writes beside its live file before it
// appends the live file to an archive, so that whoever opens the log next can
// tell an archive step that a killed writer left half done from one it
// finished, and put it right (archive_recovery.h).
//
// "<live file name>.rotation" in the live file's folder. One small write per
// archive step, never a write per record. The note stays after the step (the
// next step overwrites it); an engine that closes cleanly deletes it, and so
// does the next opener once it has looked at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/file_system.h"

struct ArchiveNote {
  std::wstring archiveFileName;  // the archive's name in the live file's folder
  int64_t sizeBefore = 0;        // the archive's length before the step
  int64_t length = 0;            // bytes of the live file the step appends
  bool created = false;          // the step creates the archive
};

// "<live path>.rotation".
std::wstring ArchiveNotePath(const std::wstring& livePath);
// True when `name` (a file name) is the note of some live file; *liveName is
// then that file's name.
bool IsArchiveNoteName(const std::wstring& name, std::wstring* liveName);

// The note's bytes: a fixed header, the name, a checksum; a note cut short
// by a killed writer never decodes.
std::vector<unsigned char> EncodeArchiveNote(const ArchiveNote& note);
bool DecodeArchiveNote(const std::vector<unsigned char>& bytes, ArchiveNote* note);

// Replaces the note at `path`; false unless all of it was written.
bool WriteArchiveNote(FileSystem& files, const std::wstring& path, const ArchiveNote& note);

enum class NoteRead { kNone, kDamaged, kRead, kUnknown };
// kNone: no note; kDamaged: a note that does not decode (cut short while it
// was written, before its step touched any archive); kUnknown: it could not
// be read now.
NoteRead ReadArchiveNote(FileSystem& files, const std::wstring& path, ArchiveNote* note);
