/*
 * Decides whether a file is the split debug file that a module's debug link names. It returns an
 * empty string on a match, else a sentence saying why not.
 */
#include "readers/dump/debug_file_match.h"

#include <cstdio>
#include <vector>

#include "readers/dump/crc32.h"
#include "readers/dump/file_bytes.h"
#include "readers/dump/pe_image.h"

std::string DebugFileMismatch(const std::filesystem::path& path, const PeDebugInfo& info) {
  if (!info.hasDebugLink) return "the module has no debug link";
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return path.u8string() + ": cannot be read";
  // The CRC is taken first because the bytes are handed to PeImage with std::move below.
  uint32_t crc = Crc32(0, bytes.data(), bytes.size());
  if (info.hasCodeView) {
    // The debug file keeps the PE headers and, with them, the build id.
    PeDebugInfo own = ReadPeDebugInfo(PeImage(std::move(bytes)));
    // A debug file without its own CodeView record skips this check and is judged by its CRC
    // alone.
    if (own.hasCodeView && own.DebugIdText() != info.DebugIdText())
      return path.u8string() + ": its build id " + own.DebugIdText() + " is not the " + info.DebugIdText() +
             " of its module: a debug file of another build";
  }
  if (crc == info.debugLinkCrc) return "";
  char text[96];
  std::snprintf(text, sizeof text, ": its CRC-32 %08x is not the %08x its module's debug link names", crc,
                info.debugLinkCrc);
  return path.u8string() + text + ": a debug file of another build";
}
