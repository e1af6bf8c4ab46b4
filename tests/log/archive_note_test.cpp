// The archive note: what is written reads back; a note cut short or changed
// anywhere never reads as a note; names of notes.
#include <gtest/gtest.h>

#include "log/archive_note.h"
#include "support/memory_file_system.h"

namespace {

// Every test starts from this note and changes at most one field, so a failure points at that
// field.
ArchiveNote Sample() {
  ArchiveNote note;
  note.archiveFileName = L"2024_03_05_14_07_09_Log.1234.txt";
  note.sizeBefore = 5242990;
  note.length = 0x1'0000'0002;  // past 32 bits
  note.created = false;
  return note;
}

TEST(ArchiveNote, ReadsBackWhatWasWritten) {
  // Both values of created are tried, so a flag that always decoded to one value would fail one of
  // the two passes.
  for (bool created : {false, true}) {
    ArchiveNote note = Sample();
    note.created = created;
    ArchiveNote read;
    ASSERT_TRUE(DecodeArchiveNote(EncodeArchiveNote(note), &read));
    EXPECT_EQ(read.archiveFileName, note.archiveFileName);
    EXPECT_EQ(read.sizeBefore, note.sizeBefore);
    EXPECT_EQ(read.length, note.length);
    EXPECT_EQ(read.created, created);
  }
}

TEST(ArchiveNote, ANoteCutShortOrChangedNeverReads) {
  const std::vector<unsigned char> whole = EncodeArchiveNote(Sample());
  ArchiveNote read;
  // Every strict prefix must be refused, from size 0 (the empty buffer) to one byte short.
  for (size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(DecodeArchiveNote({whole.begin(), whole.begin() + size}, &read)) << size;
  std::vector<unsigned char> longer = whole;
  // One extra trailing byte must also fail, so the decoder checks the exact length and not just a
  // minimum.
  longer.push_back(0);
  EXPECT_FALSE(DecodeArchiveNote(longer, &read));
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<unsigned char> changed = whole;
    // Bit 4 of each byte is flipped in turn, so a change to any single byte must make the note
    // fail to decode.
    changed[at] ^= 0x10;
    EXPECT_FALSE(DecodeArchiveNote(changed, &read)) << at;
  }
}

// A file name that reaches another folder, or a negative size, must not decode even from a
// well-formed encoding.
TEST(ArchiveNote, NamesNoFolderAndNoNegativeSize) {
  ArchiveNote read;
  ArchiveNote note = Sample();
  note.archiveFileName = L"..\\elsewhere.txt";
  EXPECT_FALSE(DecodeArchiveNote(EncodeArchiveNote(note), &read));
  note = Sample();
  note.sizeBefore = -1;
  EXPECT_FALSE(DecodeArchiveNote(EncodeArchiveNote(note), &read));
}

TEST(ArchiveNote, ThroughTheFileLayer) {
  qktest::MemoryFileSystem disk;
  disk.CreateFolder(u"L");
  ArchiveNote read;
  // The three outcomes: no file gives kNone, a valid note gives kRead, and bytes that do not
  // decode give kDamaged.
  EXPECT_EQ(ReadArchiveNote(disk, L"L\\Log.txt.rotation", &read), NoteRead::kNone);
  // The note is written through ArchiveNotePath and read back at the literal path, which checks
  // the ".rotation" suffix too.
  ASSERT_TRUE(WriteArchiveNote(disk, ArchiveNotePath(L"L\\Log.txt"), Sample()));
  ASSERT_EQ(ReadArchiveNote(disk, L"L\\Log.txt.rotation", &read), NoteRead::kRead);
  EXPECT_EQ(read.sizeBefore, Sample().sizeBefore);
  // Three bytes are shorter than any note, so they must read as damaged, not as absent.
  disk.Put(u"L\\Log.txt.rotation", {1, 2, 3});
  EXPECT_EQ(ReadArchiveNote(disk, L"L\\Log.txt.rotation", &read), NoteRead::kDamaged);
}

TEST(ArchiveNote, NoteNames) {
  std::wstring live;
  EXPECT_EQ(ArchiveNotePath(L"C:\\Log\\Log.txt"), L"C:\\Log\\Log.txt.rotation");
  // The live name is the note's name without its ".rotation" suffix; an empty live name, or the
  // suffix anywhere but at the end, is refused.
  ASSERT_TRUE(IsArchiveNoteName(L"Log.1234.txt.rotation", &live));
  EXPECT_EQ(live, L"Log.1234.txt");
  EXPECT_FALSE(IsArchiveNoteName(L".rotation", &live));
  EXPECT_FALSE(IsArchiveNoteName(L"Log.txt", &live));
  EXPECT_FALSE(IsArchiveNoteName(L"Log.txt.rotation.bak", &live));
}

}  // namespace
