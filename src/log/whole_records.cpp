#include "log/whole_records.h"

#include <vector>

namespace {

constexpr wchar_t kByteOrderMark = L'\xFEFF';
// Further back than the longest record (header, 2048 units, line end) and
// the longest banner line.
constexpr int64_t kLookBackBytes = 16 * 1024;

}  // namespace

int64_t WholeRecordsEnd(FileEx& file, int64_t size) {
  if (size <= 0) return size;
  unsigned char first[2] = {0, 0};
  uint32_t firstBytes = size < 2 ? 1 : 2;
  if (file.seek(0, SEEK_SET) != 0 || file.read(first, firstBytes) != firstBytes) return size;
  if (size < 2) return first[0] == 0xFF ? 0 : size;  // half of the file's first mark
  if (first[0] != 0xFF || first[1] != 0xFE) return size;  // not a log of ours

  int64_t evenEnd = size & ~int64_t{1};
  int64_t start = evenEnd > kLookBackBytes ? evenEnd - kLookBackBytes : 0;
  std::vector<unsigned char> bytes(static_cast<size_t>(evenEnd - start));
  if (file.seek(start, SEEK_SET) != 0 ||
      file.read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size())
    return size;
  auto unit = [&](int64_t at) {  // the unit at byte offset `at` of the file
    size_t i = static_cast<size_t>(at - start);
    return static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
  };

  // Walk back unit by unit to the last place a line or an opening ends.
  for (int64_t at = evenEnd; at >= start + 2 && at >= 2; at -= 2) {
    wchar_t last = unit(at - 2);
    if (last == L'\n' && at - 4 >= start && unit(at - 4) == L'\r') return at;
    // A mark stands where the file begins or after a line end.
    if (last == kByteOrderMark &&
        (at == 2 || (at - 6 >= start && unit(at - 4) == L'\n' && unit(at - 6) == L'\r') ||
         (at - 4 >= start && unit(at - 4) == kByteOrderMark)))
      return at;
  }
  return size;
}
