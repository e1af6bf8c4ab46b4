// Putting right an archive step that a killed writer left (archive_note.h).
// A step appends the live file's whole records to an archive, then empties
// the live file. Killed in between, it leaves either part of a copy at the
// end of the archive, the live file still whole, or a whole copy with the
// live file not yet emptied. Either way the same records would be stored
// twice, and a cut record would sit inside the archive. Whoever holds the
// live file next, before writing to it, cuts the archive back to its length
// before the step (deleting it if the step created it), or empties the live
// file when the copy was whole. The live file's own rotation then repeats the
// step if the file is still over the limit.
#pragma once

#include <string>

#include "fileio/file_system.h"
#include "log/file_ex.h"

enum class ArchiveRecovery {
  kNothing,      // no note, or a note of a step that was finished or never began
  kArchiveCut,   // an unfinished copy was taken out of the archive again
  kLiveEmptied,  // the archive held the whole copy: the live file was emptied
  kUnresolved,   // a file could not be read or changed now; try again later
};

// `live` is the live file at `livePath`, held by the caller with a share mode
// that keeps other writers out. The note goes once the step is put right.
ArchiveRecovery RecoverArchiveStep(FileSystem& files, FileEx& live, const std::wstring& livePath);
