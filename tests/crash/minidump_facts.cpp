/*
 * Reads a minidump into memory and walks its header and stream directory with the format's own
 * structures. Thread IDs come from the thread-list stream, and the faulting thread and code come
 * from the exception stream. Any failed bounds check returns what was gathered so far with `whole`
 * still false.
 */
#include "minidump_facts.h"

#include <cstring>

#include "support/temp_dir.h"

namespace qktest {

namespace {

// "MDMP" read as a little-endian 32-bit value (the headers spell it as a
// multi-character constant).
constexpr ULONG32 kSignature = 0x504D444D;

template <class T>
bool ReadAt(const std::vector<unsigned char>& bytes, uint64_t offset, T* out) {
  // Comparing offset to the size first keeps `size - offset` from wrapping: with 10 bytes, offset
  // 12 fails here instead of underflowing.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

bool Inside(const std::vector<unsigned char>& bytes, const MINIDUMP_LOCATION_DESCRIPTOR& where) {
  return where.Rva <= bytes.size() && bytes.size() - where.Rva >= where.DataSize;
}

}  // namespace

MinidumpFacts ReadMinidumpFacts(const std::filesystem::path& file) {
  MinidumpFacts facts;
  std::vector<unsigned char> bytes = ReadBytes(file);
  MINIDUMP_HEADER header;
  // Only the low word of Version is compared; the high word is ignored.
  if (!ReadAt(bytes, 0, &header) || header.Signature != kSignature ||
      LOWORD(header.Version) != MINIDUMP_VERSION || header.NumberOfStreams == 0)
    return facts;
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    MINIDUMP_DIRECTORY entry;
    if (!ReadAt(bytes, header.StreamDirectoryRva + uint64_t{i} * sizeof entry, &entry) ||
        !Inside(bytes, entry.Location))
      return facts;
    if (entry.StreamType == ThreadListStream) {
      ULONG32 count = 0;
      if (!ReadAt(bytes, entry.Location.Rva, &count)) return facts;
      for (ULONG32 t = 0; t < count; ++t) {
        MINIDUMP_THREAD thread;
        // Threads sit right after the 32-bit count, so thread t starts at Rva + 4 + t *
        // sizeof(MINIDUMP_THREAD), computed in 64 bits.
        if (!ReadAt(bytes, entry.Location.Rva + sizeof count + uint64_t{t} * sizeof thread, &thread))
          return facts;
        facts.threads.push_back(thread.ThreadId);
      }
    } else if (entry.StreamType == ExceptionStream) {
      MINIDUMP_EXCEPTION_STREAM exception;
      if (!ReadAt(bytes, entry.Location.Rva, &exception)) return facts;
      facts.hasException = true;
      facts.exceptionThread = exception.ThreadId;
      facts.exceptionCode = exception.ExceptionRecord.ExceptionCode;
    }
  }
  // This is reached only when every directory entry and every stream read fit inside the file.
  facts.whole = true;
  return facts;
}

}  // namespace qktest
