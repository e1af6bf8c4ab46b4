// XMP: a record written as a packet and read back, then the packet stored in
// a small ASF file the demo builds, in front of its index object.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo.h"
#include "qk_xmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A name and the 16 GUID bytes, in the order they are written to and compared in the file, for
// each object kind the demo writes or recognises.
struct KnownGuid {
  const char* name;
  uint8_t bytes[16];
};

// RunXmpDemo picks entries by position (0 header, 1 data, 2 simple index), so reordering the table
// changes the file it builds; ListObjects searches all four, including the XMP entry the injection
// adds.
const KnownGuid kGuids[] = {
    {"Header", {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}},
    {"Data", {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}},
    {"Simple Index", {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}},
    {"XMP", {0xCB, 0xCF, 0x7A, 0xBE, 0xA9, 0x97, 0xE8, 0x42, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC}},
};

// The path in the system code page, as the export takes it; empty when the
// folder's name does not fit that code page.
std::string Narrow(const std::wstring& wide) {
  // The first call only measures: with a length of -1 the count includes the terminating null, and
  // lossy reports any character replaced by the default character.
  BOOL lossy = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
  // 0 means the conversion failed and 1 means an empty input (terminator only); either, or any
  // lost character, gives the empty string the caller takes as a reason to skip the injection.
  if (bytes <= 1 || lossy) return {};
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, narrow.data(), bytes, nullptr, nullptr);
  // Drops the terminating null the second call wrote into the last byte.
  narrow.pop_back();
  return narrow;
}

// Appends one ASF-style object: the 16 GUID bytes, its size as 8 little-endian bytes counting
// these 24 header bytes, then size minus 24 filler bytes holding their own offset in the object
// truncated to 8 bits. For size 500 that is 476 filler bytes valued 24 to 255, then 0 to 243; a
// size below 24 gets no filler.
void AppendObject(Bytes* file, const KnownGuid& guid, uint64_t size) {
  file->insert(file->end(), guid.bytes, guid.bytes + 16);
  for (int i = 0; i < 8; ++i) file->push_back(static_cast<uint8_t>(size >> (8 * i)));
  for (uint64_t i = 24; i < size; ++i) file->push_back(static_cast<uint8_t>(i));
}

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  // fclose runs before ok is tested, so the file is closed even after a short write; true only
  // when every byte went out and the close succeeded.
  return fclose(file) == 0 && ok;
}

// Empty both for a file that cannot be opened and for an empty file; callers cannot tell these
// apart.
Bytes ReadFileBytes(const std::wstring& path) {
  Bytes bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[4096];
  // fread returning 0 ends the loop at end of file and on a read error alike.
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

// Walks the top-level object chain from offset 0, printing offset, kind and claimed size of each
// object while at least 24 bytes remain.
void ListObjects(const std::wstring& path) {
  Bytes file = ReadFileBytes(path);
  printf("  %zu bytes:\n", file.size());
  for (size_t at = 0; at + 24 <= file.size();) {
    uint64_t size = 0;
    // Builds the little-endian 64-bit size from bytes 16 to 23 of the object, starting with its
    // most significant byte.
    for (int i = 7; i >= 0; --i) size = (size << 8) | file[at + 16 + i];
    const char* name = "other";
    for (const KnownGuid& guid : kGuids)
      if (std::memcmp(&file[at], guid.bytes, 16) == 0) name = guid.name;
    printf("    at %8zu  %-13s object, %llu bytes\n", at, name,
           static_cast<unsigned long long>(size));
    // Checked after printing so the broken object still shows; a size under 24 would not step past
    // the header, and one larger than the rest of the file would leave at beyond the end. The loop
    // condition at + 24 <= file.size() keeps the subtraction from wrapping.
    if (size < 24 || size > file.size() - at) break;
    at += static_cast<size_t>(size);
  }
}

// Shows the fields the demo sets, so a read-back can be compared with what was written; only the
// first three colour components are printed.
void PrintRecord(const XmpMetadata& m) {
  const XmpColorant& c = m.VideoAlpha.PremultipliedColor;
  printf("  Flags 0x%05X (present %d, signed %d)\n", m.Flags, (m.Flags & XmpFlagPresent) != 0,
         (m.Flags & XmpFlagSigned) != 0);
  printf("  Duration %lld x %d/%d s\n", static_cast<long long>(m.Duration.Value),
         m.Duration.ScaleNumerator, m.Duration.ScaleDenominator);
  printf("  Alpha mode %u, colour mode %u type %u, components %d %d %d\n", m.VideoAlpha.Mode,
         c.Mode, c.Type, c.Components[0].Integer, c.Components[1].Integer, c.Components[2].Integer);
}

}  // namespace

// Writes an XMP packet to clip.xmp and parses it back, parses a bare foreign packet, then builds a
// three-object ASF file, injects the packet and lists the objects before and after; last, tries
// the injection on a file too short to be ASF.
void RunXmpDemo(const DemoContext& ctx) {
  Section("XMP packet written and read back");
  const std::wstring folder = ctx.folder + L"\\DemoFiles";
  // The result is not checked: an existing folder makes the call fail, and a real failure shows up
  // later in WriteFileBytes.
  CreateDirectoryW(folder.c_str(), nullptr);

  XmpMetadata meta;
  meta.Duration.Value = 300;  // ten seconds
  meta.Duration.ScaleNumerator = 1;
  meta.Duration.ScaleDenominator = 30;
  meta.VideoAlpha.Mode = XmpAlphaStraight;
  meta.VideoAlpha.PremultipliedColor.Mode = XmpColorRGB;
  meta.VideoAlpha.PremultipliedColor.Type = XmpColorTypeProcess;
  meta.VideoAlpha.PremultipliedColor.Components[0].Integer = 255;
  meta.VideoAlpha.PremultipliedColor.Components[1].Integer = 128;
  const std::string packet = DumpXmpMetadata(meta, 1);
  printf("DumpXmpMetadata gave %zu bytes:\n%s", packet.size(), packet.c_str());
  const std::wstring packetFile = folder + L"\\clip.xmp";
  if (WriteFileBytes(packetFile, packet.data(), packet.size())) {
    printf("Saved as ");
    PrintWide(packetFile.c_str());
    printf("\n");
  }
  printf("LoadXmpMetadata read back:\n");
  PrintRecord(LoadXmpMetadata(packet.c_str(), static_cast<int>(packet.size())));
  const char* foreign = "<x:xmpmeta><rdf:RDF><rdf:Description/></rdf:RDF></x:xmpmeta>";
  printf("An unsigned packet from elsewhere:\n");
  PrintRecord(LoadXmpMetadata(foreign, -1));

  Section("XMP packet injected into an ASF file");
  const std::wstring clip = folder + L"\\clip.wmv";
  Bytes file;
  // Header at 0, data at 500, simple index at 8500: 8800 bytes in all.
  AppendObject(&file, kGuids[0], 500);   // header
  AppendObject(&file, kGuids[1], 8000);  // data
  AppendObject(&file, kGuids[2], 300);   // simple index
  if (!WriteFileBytes(clip, file.data(), file.size())) {
    printf("Cannot write the demo clip\n");
    return;
  }
  printf("Built ");
  PrintWide(clip.c_str());
  printf(":\n");
  ListObjects(clip);
  // InjectAsfXmp takes a narrow path, so a folder name outside the system code page ends the demo
  // here.
  const std::string clipPath = Narrow(clip);
  if (clipPath.empty()) {
    printf("The demo folder's name does not fit the system code page; skipping injection\n");
    return;
  }
  bool injected = InjectAsfXmp(clipPath.c_str(), reinterpret_cast<const uint8_t*>(packet.data()),
                               packet.size(), 0);
  printf("InjectAsfXmp: %s; the object (%zu + 24 bytes) sits in front of the index:\n",
         injected ? "true" : "false", packet.size());
  ListObjects(clip);

  const std::wstring stub = folder + L"\\stub.wmv";
  // Nine bytes cannot hold even one 24-byte object header.
  WriteFileBytes(stub, "too short", 9);
  printf("InjectAsfXmp on a 9-byte file: %s (file left as it was: %zu bytes)\n",
         InjectAsfXmp(Narrow(stub).c_str(), reinterpret_cast<const uint8_t*>(packet.data()),
                      packet.size(), 0)
             ? "true"
             : "false",
         ReadFileBytes(stub).size());
}
