// Reading a whole log back as text.
#include <cstdint>
#include <cstring>
#include <new>

#include "base/wide_string.h"
#include "log/file_ex.h"
#include "qk_log.h"

extern "C" {

QK_API QKWChar* ReadLogFileBuffer(const QKWChar* path) {
  if (path == nullptr) return nullptr;
  FileEx file;
  if (!file.open(AsWide(path), "rb")) return nullptr;

  int64_t size = file.size();
  if (size < 0 || size >= (int64_t{1} << 32)) return nullptr;  // beyond a 32-bit size
  uint32_t bytes = static_cast<uint32_t>(size);

  // Zero-filled, one unit more than the text needs: always terminated, also
  // for an odd size or a file that shrinks while it is read.
  size_t units = bytes / 2 + 2;
  QKWChar* text = new (std::nothrow) QKWChar[units]();
  if (text == nullptr) return nullptr;
  if (bytes > 2) {
    file.seek(2, SEEK_SET);  // past the byte-order mark
    file.read(text, bytes - 2);
  }
  return text;
}

QK_API void ReleaseLogFileBuffer(QKWChar* buffer) { delete[] buffer; }

}  // extern "C"
