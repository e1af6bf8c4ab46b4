// Also covers main.cpp, command_line.cpp, output.cpp, input_file.cpp, asf_file.cpp, asf_list.cpp.
// Also covers xmp_show.cpp, xmp_write.cpp, xmp_inject.cpp, xmp_record_text.cpp, md5_command.cpp.
// Also covers file_digest_posix.cpp, file_digest_windows.cpp, base64_command.cpp, xml_check.cpp.
// Also covers xml_load_posix.cpp, xml_load_windows.cpp, progress_line.cpp.
// qklog's subcommands for ASF, XMP, digests, Base64 and XML on small files.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "qklog/run_program.h"
#include "support/temp_dir.h"
#include "util/md5_checksum.h"

namespace {

namespace fs = std::filesystem;
using qktest::RunQklog;
using qktest::Arg;

// Object type identifiers as raw bytes; the listing below names the objects that carry them
// Header, Data and Simple Index.
const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kDataGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kSimpleIndexGuid[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                      0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};

// One top-level object: GUID, a size field (the real size unless `claimed`
// says otherwise) and `payload` filler bytes.
void AddObject(std::vector<unsigned char>* file, const uint8_t guid[16], size_t payload, uint64_t claimed = 0) {
  file->insert(file->end(), guid, guid + 16);
  // A claimed size of 0 means "use the real one", so a lying size of zero cannot be built.
  // Otherwise it is the payload plus the 24 bytes of GUID and size field, e.g. 30 → 54.
  uint64_t size = claimed != 0 ? claimed : payload + 24;
  // Writes the 64-bit size least significant byte first.
  for (int i = 0; i < 8; ++i) file->push_back(static_cast<unsigned char>(size >> (8 * i)));
  // Pads with `payload` copies of 0x5A so that the object really spans what its size field says.
  file->insert(file->end(), payload, static_cast<unsigned char>(0x5A));
}

std::vector<unsigned char> SmallAsf() {
  std::vector<unsigned char> file;
  AddObject(&file, kHeaderGuid, 30);
  AddObject(&file, kDataGuid, 100);
  AddObject(&file, kSimpleIndexGuid, 10);
  return file;
}

// Builds a three-object file by hand, so every offset and size the listing prints follows from
// AddObject: 30+24=54, 100+24=124 and 10+24=34 bytes, at offsets 0, 54 and 54+124=178.
TEST(QklogFiles, AsfListInjectAndShowOnAHandMadeFile) {
  qktest::TempDir dir;
  qktest::WriteBytes(dir / "clip.wmv", SmallAsf());
  auto list = RunQklog({"asf", "list", Arg(dir / "clip.wmv")});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out,
            "offset       size         object\n"
            "0            54           Header (75B22630-668E-11CF-A6D9-00AA0062CE6C)\n"
            "54           124          Data (75B22636-668E-11CF-A6D9-00AA0062CE6C)\n"
            "178          34           Simple Index (33000890-E5B1-11CF-89F4-00A0C90349CB)\n");

  auto none = RunQklog({"xmp", "show", Arg(dir / "clip.wmv")});
  // A file without XMP is a finding rather than a usage error, so it exits 1 and not 2.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no XMP object"), std::string::npos) << none.err;

  // The duration 300/1/30 reads back below as 300 x 1/30 s, which is 10 s. With no file named, the
  // packet goes to standard output.
  auto packet = RunQklog({"xmp", "write", "--duration", "300/1/30", "--alpha", "straight", "--color-mode", "rgb",
                          "--components", "255,128,0", "--color-type", "process"});
  ASSERT_EQ(packet.exitCode, 0) << packet.err;
  qktest::WriteText(dir / "p.xmp", packet.out);
  auto inject = RunQklog({"xmp", "inject", Arg(dir / "clip.wmv"), Arg(dir / "p.xmp")});
  EXPECT_EQ(inject.exitCode, 0) << inject.err;
  EXPECT_NE(inject.out.find("stored"), std::string::npos) << inject.out;

  auto after = RunQklog({"asf", "list", Arg(dir / "clip.wmv")});
  // The XMP object takes offset 178, where Simple Index began, so it sits between Data and the
  // index. Its size is the packet plus the 24-byte object header.
  std::string xmpRow = "178          " + std::to_string(packet.out.size() + 24);
  EXPECT_NE(after.out.find(xmpRow), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("XMP (BE7ACFCB-97A9-42E8-9C71-999491E3AFAC)"), std::string::npos) << after.out;

  auto show = RunQklog({"xmp", "show", Arg(dir / "clip.wmv")});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find("XMP object at offset 178"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find(packet.out), std::string::npos);
  for (const char* line : {"description: found, signed by this library\n", "duration: 300 x 1/30 s (10 s)\n",
                           "alpha mode: straight\n", "colour mode: RGB\n", "colour type: process\n",
                           "colour components: red 255, green 128, blue 0\n"}) {
    EXPECT_NE(show.out.find(line), std::string::npos) << line;
  }
  // The packet file itself decodes to the same record.
  auto showPacket = RunQklog({"xmp", "show", Arg(dir / "p.xmp")});
  EXPECT_EQ(showPacket.exitCode, 0) << showPacket.err;
  // Shown on its own, the packet prints itself and then the same decoded fields that start at
  // "description:" in the ASF output.
  EXPECT_EQ(showPacket.out, packet.out + show.out.substr(show.out.find("description:")));
}

TEST(QklogFiles, XmpWriteOptionsReachThePacket) {
  // Checks that the write options reach the packet: "--unsigned" drops qk:signature, "CMYK" is
  // taken in capitals, components print with six decimals, "premultiplied" is written as
  // pre-multiplied, and "0/25" becomes value 0 with scale 1/25.
  auto cmyk = RunQklog({"xmp", "write", "--unsigned", "--alpha", "premultiplied", "--color-mode", "CMYK",
                        "--components", "0.25,0,1,0.5", "--duration", "0/25"});
  ASSERT_EQ(cmyk.exitCode, 0) << cmyk.err;
  EXPECT_EQ(cmyk.out.find("qk:signature"), std::string::npos);
  for (const char* text : {"<xmpDM:value>0</xmpDM:value>", "<xmpDM:scale>1/25</xmpDM:scale>",
                           "<xmpDM:videoAlphaMode>pre-multiplied</xmpDM:videoAlphaMode>",
                           "<xmpG:cyan>0.250000</xmpG:cyan>", "<xmpG:black>0.500000</xmpG:black>"}) {
    EXPECT_NE(cmyk.out.find(text), std::string::npos) << text;
  }
  // With no options, the packet still carries the signature attribute.
  auto empty = RunQklog({"xmp", "write"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_NE(empty.out.find("qk:signature=\"QK-MediaCoreFramework-XMP-v1\" />"), std::string::npos) << empty.out;

  // Each option set is refused with exit code 2 and a message. This covers a bad duration form, an
  // unknown alpha or mode, too few components for RGB, components without a mode, and a colour
  // mode with no alpha.
  const std::vector<std::vector<std::string>> refused = {
      {"--duration", "10"},           {"--duration", "1/2/3/4"},      {"--duration", "1/x"},
      {"--duration", "1/1/99999999999"}, {"--alpha", "opaque"},       {"--color-mode", "hsv"},
      {"--color-mode", "rgb", "--components", "1,2", "--alpha", "none"},
      {"--components", "1,2,3", "--alpha", "none"},  // no mode
      {"--color-mode", "rgb"},        // a colour without alpha is never written
      {"stray"},
  };
  for (const auto& options : refused) {
    std::vector<std::string> args = {"xmp", "write"};
    args.insert(args.end(), options.begin(), options.end());
    auto result = RunQklog(args);
    // The size check keeps the single-word {"stray"} case from reading past its end.
    EXPECT_EQ(result.exitCode, 2) << options[0] << " " << (options.size() > 1 ? options[1] : "");
    EXPECT_FALSE(result.err.empty());
  }
}

TEST(QklogFiles, AsfObjectsWithLyingSizesAreReported) {
  qktest::TempDir dir;
  std::vector<unsigned char> pastEnd;
  AddObject(&pastEnd, kHeaderGuid, 30);
  // The header ends at 54, so this data object really holds 124 bytes up to the end of the file
  // yet claims 5000.
  AddObject(&pastEnd, kDataGuid, 100, 5000);
  qktest::WriteBytes(dir / "past.wmv", pastEnd);
  std::vector<unsigned char> tiny;
  AddObject(&tiny, kHeaderGuid, 30);
  // A claimed size of 8 cannot even cover the 24-byte GUID and size field.
  AddObject(&tiny, kDataGuid, 100, 8);
  qktest::WriteBytes(dir / "tiny.wmv", tiny);
  qktest::WriteText(dir / "p.xmp", "<x/>");

  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"asf", "list", Arg(dir / "past.wmv")}, "claims 5000 bytes but the file ends 124 bytes after its start"},
      {{"asf", "list", Arg(dir / "tiny.wmv")}, "below 24 bytes"},
      {{"xmp", "show", Arg(dir / "past.wmv")}, "claims 5000 bytes"},
      {{"xmp", "inject", Arg(dir / "past.wmv"), Arg(dir / "p.xmp")}, "--tolerate-truncated"},
      {{"xmp", "inject", Arg(dir / "tiny.wmv"), Arg(dir / "p.xmp")}, "below 24 bytes"},
  };
  for (const Case& c : cases) {
    auto result = RunQklog(c.args);
    EXPECT_EQ(result.exitCode, 2) << c.args[1] << " " << c.args[2];
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.args[1] << ": " << result.err;
  }
  // A refused inject must leave the file byte for byte as it was.
  EXPECT_EQ(qktest::ReadBytes(dir / "past.wmv"), pastEnd);  // refused: untouched
  auto listed = RunQklog({"asf", "list", Arg(dir / "past.wmv")});
  // Even though the listing exits 2, it still prints the row with the claimed size before
  // reporting the problem.
  EXPECT_NE(listed.out.find("54           5000         Data"), std::string::npos) << listed.out;

  auto tolerated = RunQklog({"xmp", "inject", "--tolerate-truncated", Arg(dir / "past.wmv"), Arg(dir / "p.xmp")});
  EXPECT_EQ(tolerated.exitCode, 0) << tolerated.err;
  // The tolerated inject adds one object: the 4-byte packet "<x/>" plus its 24-byte header.
  EXPECT_EQ(fs::file_size(dir / "past.wmv"), pastEnd.size() + 4 + 24);
}

// Checks that every error message begins "qklog: NAME: ", where NAME is the file or the command at
// fault.
TEST(QklogFiles, MissingFilesFoldersAndBadUsageGiveExitCode2) {
  qktest::TempDir dir;
  fs::create_directory(dir / "folder");
  qktest::WriteText(dir / "p.xmp", "<x/>");
  // At 10 bytes this file is shorter than one 24-byte object header, and so is the 4-byte p.xmp.
  // Both are reported as too small.
  qktest::WriteText(dir / "short.wmv", "0123456789");
  qktest::WriteBytes(dir / "clip.wmv", SmallAsf());
  const std::string missing = Arg(dir / "missing.bin"), folder = Arg(dir / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the file the message names
    const char* reason;
  };
  const Case cases[] = {
      {{"asf", "list", missing}, missing, "no such file"},
      {{"asf", "list", folder}, folder, "folder"},
      {{"asf", "list", Arg(dir / "short.wmv")}, Arg(dir / "short.wmv"), "too small"},
      {{"asf", "list", Arg(dir / "p.xmp")}, Arg(dir / "p.xmp"), "too small"},
      {{"xmp", "show", missing}, missing, "no such file"},
      {{"xmp", "show", folder}, folder, "folder"},
      {{"xmp", "inject", missing, Arg(dir / "p.xmp")}, missing, "no such file"},
      {{"xmp", "inject", Arg(dir / "clip.wmv"), folder}, folder, "folder"},
      {{"xmp", "inject", Arg(dir / "clip.wmv")}, "xmp inject", "FILE and PACKET"},
      {{"md5", missing}, missing, "no such file"},
      {{"md5", folder}, folder, "folder"},
      {{"md5", "-c", missing}, missing, "no such file"},
      {{"base64", missing}, missing, "no such file"},
      {{"base64", "-d", folder}, folder, "folder"},
      {{"xml", "check", missing}, missing, "no such file"},
      {{"xml", "check", folder}, folder, "folder"},
      {{"xml", "check"}, "xml check", "one FILE"},
      {{"frobnicate"}, "frobnicate", "unknown command"},
      {{"md5", "--sha"}, "md5", "unknown option"},
  };
  for (const Case& c : cases) {
    auto result = RunQklog(c.args);
    std::string what = c.args[0] + " " + c.args.back();
    EXPECT_EQ(result.exitCode, 2) << what;
    EXPECT_NE(result.err.find("qklog: " + c.named + ": "), std::string::npos) << what << ": " << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << what << ": " << result.err;
  }
  // None of the failed injects may have written to the good file.
  EXPECT_EQ(qktest::ReadBytes(dir / "clip.wmv"), SmallAsf());
}

TEST(QklogFiles, Md5PrintsAndChecksDigests) {
  qktest::TempDir dir;
  qktest::WriteText(dir / "abc.txt", "abc");
  qktest::WriteText(dir / "empty.txt", "");
  auto digests = RunQklog({"md5", Arg(dir / "abc.txt"), Arg(dir / "empty.txt")});
  EXPECT_EQ(digests.exitCode, 0) << digests.err;
  // RFC 1321, appendix A.5.
  EXPECT_EQ(digests.out, "900150983cd24fb0d6963f7d28e17f72  " + Arg(dir / "abc.txt") + "\n" +
                             "d41d8cd98f00b204e9800998ecf8427e  " + Arg(dir / "empty.txt") + "\n");
  // The second argument supplies standard input, and the digest line then names it "-".
  auto fromInput = RunQklog({"md5"}, dir / "abc.txt");
  EXPECT_EQ(fromInput.out, "900150983cd24fb0d6963f7d28e17f72  -\n");

  qktest::WriteText(dir / "list.md5", digests.out);
  auto ok = RunQklog({"md5", "-c", Arg(dir / "list.md5")});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, Arg(dir / "abc.txt") + ": OK\n" + Arg(dir / "empty.txt") + ": OK\n");

  qktest::WriteText(dir / "abc.txt", "abd");
  // An upper-case digest with a "*" before the name still counts as a digest line: the missing
  // file is reported as a failed open rather than a bad line. The free text counts as one
  // improperly formatted line.
  qktest::WriteText(dir / "list.md5", digests.out + "900150983CD24FB0D6963F7D28E17F72 *" +
                                          Arg(dir / "gone.txt") + "\nnot a digest line\n");
  auto bad = RunQklog({"md5", "--check", Arg(dir / "list.md5")});
  // Mismatches and unreadable files give exit code 1, while a list with no usable line at all
  // gives 2.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, Arg(dir / "abc.txt") + ": FAILED\n" + Arg(dir / "empty.txt") + ": OK\n" +
                         Arg(dir / "gone.txt") + ": FAILED open or read\n");
  for (const char* warning : {"1 line(s) improperly formatted", "1 computed checksum(s) did NOT match"}) {
    EXPECT_NE(bad.err.find(warning), std::string::npos) << bad.err;
  }
  qktest::WriteText(dir / "list.md5", "nothing here\n");
  EXPECT_EQ(RunQklog({"md5", "-c", Arg(dir / "list.md5")}).exitCode, 2);
}

TEST(QklogFiles, Base64EncodesInLinesAndDecodesStrictly) {
  qktest::TempDir dir;
  std::string bytes;
  // i*7 wraps when cast to char, so the 200 bytes cover many different values, including zero and
  // high bytes.
  for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 7);
  qktest::WriteText(dir / "data.bin", bytes);
  auto encoded = RunQklog({"base64", Arg(dir / "data.bin")});
  ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
  // 200 bytes: 268 characters, in lines of 76.
  ASSERT_EQ(encoded.out.size(), 268u + 4u);
  EXPECT_EQ(encoded.out[76], '\n');
  // 200 = 66×3 + 2, so the last group has two bytes and only its final character is "="; the one
  // before it is not.
  EXPECT_EQ(encoded.out.substr(encoded.out.size() - 3, 1).find('='), std::string::npos);  // 2 bytes left: one "="
  EXPECT_EQ(encoded.out.substr(encoded.out.size() - 2), "=\n");
  qktest::WriteText(dir / "data.b64", encoded.out);
  auto decoded = RunQklog({"base64", "-d", Arg(dir / "data.b64")});
  EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
  EXPECT_EQ(decoded.out, bytes);

  struct Case {
    const char* text;
    int exitCode;
    const char* out;
  };
  // Decoding accepts CRLF line ends and empty input. It refuses a length that is not a multiple of
  // 4, a character outside the alphabet, and padding followed by more data.
  const Case cases[] = {
      {"YWJj\r\nZA==\n", 0, "abcd"}, {"YQ==", 0, "a"}, {"", 0, ""},
      {"YWJ", 2, ""},               {"YW!j", 2, ""},  {"YQ==YQ==", 2, ""},
  };
  for (const Case& c : cases) {
    qktest::WriteText(dir / "in.b64", c.text);
    auto result = RunQklog({"base64", "--decode", Arg(dir / "in.b64")});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.text;
    EXPECT_EQ(result.out, c.out) << c.text;
  }
}

TEST(QklogFiles, XmlCheckSaysWhyTheReaderRefusesAFile) {
  qktest::TempDir dir;
  std::string deep;
  // 300 nested elements, above the 256-level limit the check reports.
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  struct Case {
    const char* name;
    std::string text;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"good.xml", "<?xml version=\"1.0\"?>\n<root><v>1</v></root>\n", 0, ": accepted\n"},
      {"latin1.xml", "<root>caf\xE9</root>", 0,
       "encoding: not UTF-8, read byte by byte in the ANSI code page\n"},
      {"utf8.xml", "<root>caf\xC3\xA9</root>", 0, "encoding: UTF-8, read as UTF-8\n"},
      {"text_then_nul.xml", std::string("<root>caf\xC3\xA9</root>\0\xE9", 20), 0,
       "encoding: UTF-8, read as UTF-8\n"},
      {"end.xml", "<root>\n  <a>\n</root>\n", 1, "TinyXML: Error reading end tag. at line 3, column 1"},
      {"deep.xml", deep, 1, "nest deeper than 256"},
      {"empty.xml", "", 1, "empty"},
      {"bom.xml", "\xEF\xBB\xBF<root>caf\xE9</root>", 1, "UTF-8 byte-order mark"},
  };
  for (const Case& c : cases) {
    qktest::WriteText(dir / c.name, c.text);
    auto result = RunQklog({"xml", "check", Arg(dir / c.name)});
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.out << result.err;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << c.name << ": " << result.out;
  }
}

// A user's folder may be named in any script ("C:\Users\Jürgen"): on Windows
// such a path reaches qklog only through the wide command line.
TEST(QklogFiles, PathsNamedInOtherScriptsAreOpened) {
  qktest::TempDir dir;
  // u8path builds the folder name from UTF-8 text, so the same non-ASCII name is created on every
  // platform.
  const fs::path folder = dir / fs::u8path(u8"Jürgen Загрузки 上传");
  fs::create_directories(folder);
  qktest::WriteText(folder / "abc.txt", "abc");
  qktest::WriteText(folder / "good.xml", "<root><v>1</v></root>");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"md5", Arg(folder / "abc.txt")}, "900150983cd24fb0d6963f7d28e17f72"},
      {{"base64", Arg(folder / "abc.txt")}, "YWJj\n"},
      {{"xml", "check", Arg(folder / "good.xml")}, ": accepted\n"},
  };
  for (const Case& c : cases) {
    auto result = RunQklog(c.args);
    EXPECT_EQ(result.exitCode, 0) << c.args[0] << ": " << result.err;
    EXPECT_NE(result.out.find(c.says), std::string::npos) << c.args[0] << ": " << result.out;
  }
}

TEST(QklogFiles, EveryCommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {
      {"log", "cat"}, {"log", "stats"}, {"asf", "list"}, {"xmp", "show"}, {"xmp", "write"},
      {"xmp", "inject"}, {"md5"}, {"base64"}, {"xml", "check"}};
  for (auto args : commands) {
    args.push_back("--help");
    auto result = RunQklog(args);
    EXPECT_EQ(result.exitCode, 0) << args[0];
    // rfind with start position 0 only matches at the beginning, so this checks that the help text
    // starts with the usage line.
    EXPECT_EQ(result.out.rfind("usage: qklog " + args[0], 0), 0u) << result.out;
  }
  // With no arguments the usage goes to standard error and the exit code is 2.
  auto top = RunQklog({});
  EXPECT_EQ(top.exitCode, 2);
  EXPECT_NE(top.err.find("usage: qklog"), std::string::npos);
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

// An ASF file of `size` bytes that costs no disk: the data object's payload
// is a hole, with a header object before it and an index after it.
void WriteSparseAsf(const fs::path& file, uint64_t size) {
  std::vector<unsigned char> head, index;
  AddObject(&index, kSimpleIndexGuid, 10);
  AddObject(&head, kHeaderGuid, 30);
  // The index is built first because its 34 bytes must be subtracted. For 300 MiB the data object
  // claims 314572800 − 54 − 34 = 314572712 bytes.
  const uint64_t data = size - 54 - index.size();
  // A payload of 0 writes only the 24-byte GUID and size, while the size field claims the whole
  // data object.
  AddObject(&head, kDataGuid, 0, data);
  qktest::WriteBytes(file, head);
  // Extending the file to where the index starts fills the data payload with zeros.
  fs::resize_file(file, 54 + data);
  std::ofstream(file, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
}

// The digest of a file, read here rather than by qklog.
std::string DigestHere(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  CMD5Checksum md5;
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  // The last read stops at end of file and fails, but gcount still holds its partial count, so the
  // tail bytes are hashed too.
  while (in.read(buffer.get(), 1 << 20) || in.gcount() > 0) {
    md5.Update(reinterpret_cast<const uint8_t*>(buffer.get()), static_cast<uint32_t>(in.gcount()));
  }
  char text[CMD5Checksum::kTextBytes];
  md5.FinalText(text);
  return text;
}

// Through pipes, long work prints what it always printed and nothing more.
TEST(QklogFiles, LongWorkThroughPipesShowsNoProgress) {
  qktest::TempDir dir;
  const fs::path large = dir / "large.wmv";
  WriteSparseAsf(large, 300 * kMiB);
  auto md5 = RunQklog({"md5", Arg(large)});
  EXPECT_EQ(md5.exitCode, 0);
  EXPECT_EQ(md5.out, DigestHere(large) + "  " + Arg(large) + "\n");
  EXPECT_EQ(md5.err, "");

  qktest::WriteText(dir / "p.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  auto inject = RunQklog({"xmp", "inject", Arg(large), Arg(dir / "p.xmp")});
  EXPECT_EQ(inject.exitCode, 0) << inject.err;
  // 61 is the 37-byte packet plus the 24-byte object header.
  EXPECT_EQ(inject.out, Arg(large) + ": XMP object of 61 bytes stored (37 bytes of packet)\n");
  // With standard error a pipe, a 300 MiB job writes nothing there.
  EXPECT_EQ(inject.err, "");
}

#if !defined(_WIN32)
// Under a pseudo-terminal (script), files over 256 MiB get a progress line on
// standard error; standard output, sent to a file, is what a pipe gets.
TEST(QklogFiles, LongWorkOnATerminalShowsAProgressLine) {
  qktest::TempDir dir;
  const fs::path packet = dir / "p.xmp";
  qktest::WriteText(packet, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
  struct Case {
    bool md5;  // else xmp inject
    uint64_t size;
    std::string last;  // how the last figures begin; empty: the terminal shows nothing
    std::string end;   // how they end
  };
  // 256 MiB shows nothing and one byte more shows a line, so progress starts strictly above 256
  // MiB. The figures round down, so 256 MiB+1 shows "256 of 256". For inject, the last figures
  // give the size and the time taken.
  const Case cases[] = {
      {true, 300 * kMiB, "\rmd5: 300 of 300 MiB (100%)", "\r\n"},
      {true, 256 * kMiB, "", ""},
      {true, 256 * kMiB + 1, "\rmd5: 256 of 256 MiB (100%)", "\r\n"},
      {false, 300 * kMiB, "\rxmp inject: 300 MiB, ", " s\r\n"},  // the time taken
      {false, 1 * kMiB, "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const char* command = c.md5 ? "md5" : "xmp inject";
    // Labels any failure inside the loop with the command and the size.
    SCOPED_TRACE(std::string(command) + " on " + std::to_string(c.size) + " bytes");
    const fs::path file = dir / ("file" + std::to_string(++n) + ".wmv");
    WriteSparseAsf(file, c.size);
    const std::string piped = c.md5 ? DigestHere(file) + "  " + Arg(file) + "\n"
                                    : Arg(file) + ": XMP object of 61 bytes stored (37 bytes of packet)\n";
    const fs::path out = dir / "out.txt";
    // The paths are single-quoted for the shell that script starts.
    std::string line = "'" + Arg(qktest::QklogPath()) + "' " + command + " '" + Arg(file) + "'";
    if (!c.md5) line += " '" + Arg(packet) + "'";
    // script runs the line under a pseudo-terminal: -q keeps its own messages out, -e passes on
    // the command's exit code, and /dev/null discards the transcript. Standard output goes to a
    // file, so shown.out holds only what standard error put on the terminal.
    auto shown = qktest::RunProgram("script", {"-q", "-e", "-c", line + " > '" + Arg(out) + "'", "/dev/null"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The redirected output must match exactly what a pipe gets.
    EXPECT_EQ(qktest::ReadBytes(out), std::vector<unsigned char>(piped.begin(), piped.end()));
    if (c.last.empty()) {
      EXPECT_EQ(shown.out, "");
      continue;
    }
    // Earlier figures, each after a carriage return, then the last and the line end.
    EXPECT_EQ(shown.out.rfind(std::string("\r") + command + ": ", 0), 0u) << shown.out;
    // Searching back from size−3 skips the carriage return of the final "\r\n" and finds the one
    // that starts the last figures.
    std::string last = shown.out.substr(shown.out.rfind('\r', shown.out.size() - 3));
    EXPECT_EQ(last.substr(0, c.last.size()), c.last) << shown.out;
    // Guards the substr below against a string too short to hold both the start and the end.
    ASSERT_GE(last.size(), c.last.size() + c.end.size()) << shown.out;
    EXPECT_EQ(last.substr(last.size() - c.end.size()), c.end) << shown.out;
  }
}
#endif

}  // namespace
