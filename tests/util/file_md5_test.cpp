/*
 * Tests the file digest functions, in 8-bit and UTF-16 forms, by comparing them with GetDataMD5 of
 * the same bytes written into a temporary folder. The cases cover sizes around the 2 MiB read,
 * names outside the ANSI code page, refused paths, sharing with other handles, and failing reads.
 * The fixture primes GetFileMD5Ex's shared buffer with a success, so a later "" shows that a
 * failure emptied it. file_md5::SetReadFunction installs read functions that probe or break the
 * digest, and TearDown puts back the default with nullptr.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "qk_util.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"
#include "util/file_md5.h"

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;
using qktest::U;

constexpr size_t kTwoMiB = 2 * 1024 * 1024;
// The digest of no bytes, so the empty file is checked against a fixed value as well as against
// GetDataMD5.
constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";  // RFC 1321, appendix A.5
// Copied into out before a call that must fail, to show the call wrote nothing.
constexpr char kUntouched[] = "untouched";

// The 8-bit path the non-W functions take; a name the code page cannot spell is found by
// converting it back and comparing.
std::string Ansi(const fs::path& path) {
  char buffer[kConvertBytes];
  return WideToAnsi(buffer, path.c_str(), kConvertBytes);
}

std::vector<unsigned char> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes(size);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// The out buffer holds 32 hex characters and their NUL.
std::string DataDigest(const std::vector<unsigned char>& bytes) {
  char out[33];
  GetDataMD5(bytes.data(), static_cast<unsigned>(bytes.size()), out);
  return out;
}

class FileDigest : public ::testing::Test {
 protected:
  // Restoring the default read here keeps one test's read function out of the next test.
  void TearDown() override { file_md5::SetReadFunction(nullptr); }

  // A file of random bytes in the test's folder.
  fs::path MakeFile(const std::wstring& name, size_t size, std::vector<unsigned char>* bytes) {
    fs::path path = dir_ / name;
    *bytes = RandomBytes(size, static_cast<unsigned>(size));
    qktest::WriteBytes(path, *bytes);
    return path;
  }

  // Leaves a previous success in GetFileMD5Ex's buffer.
  void PrimeLastDigest() {
    std::vector<unsigned char> bytes;
    fs::path path = MakeFile(L"primer.bin", 10, &bytes);
    // The primer must succeed, so GetFileMD5Ex's buffer holds a non-empty digest before the call
    // being tested.
    ASSERT_EQ(std::string(GetFileMD5Ex(Ansi(path).c_str())), DataDigest(bytes));
  }

  TempDir dir_;
};

// Sizes around the 2 MiB read: the last read of a whole number of pieces
// delivers nothing and must end the data without losing or adding a byte.
TEST_F(FileDigest, MatchesTheDataDigestAroundTheReadSize) {
  // Sizes 0 and 1, one short of, equal to and one past a read, and two reads plus 5 bytes.
  for (size_t size : {size_t{0}, size_t{1}, kTwoMiB - 1, kTwoMiB, kTwoMiB + 1, 2 * kTwoMiB + 5}) {
    std::vector<unsigned char> bytes;
    fs::path path = MakeFile(L"f" + std::to_wstring(size) + L".bin", size, &bytes);
    std::string ansi = Ansi(path);
    char out[40];
    // The '#' fill shows how far the digest writes: 32 characters and a NUL, nothing after them.
    memset(out, '#', sizeof out);
    ASSERT_EQ(GetFileMD5(ansi.c_str(), out), 1) << size;
    EXPECT_EQ(std::string(out), DataDigest(bytes)) << size;
    EXPECT_EQ(std::string(out + 33, 7), std::string(7, '#')) << "wrote past 33 bytes";
    if (size == 0) {
      EXPECT_STREQ(out, kEmptyDigest);
    }
    EXPECT_STREQ(GetFileMD5Ex(ansi.c_str()), out) << size;

    char wideOut[33];
    ASSERT_EQ(GetFileMD5W(U(path.wstring()), wideOut), 1) << size;
    EXPECT_STREQ(wideOut, out) << size;
    EXPECT_STREQ(GetFileMD5ExW(U(path.wstring())), out) << size;
  }
}

// Names no Western ANSI code page can spell: only the UTF-16 forms reach them.
TEST_F(FileDigest, WidePathsNameFilesOutsideTheAnsiCodePage) {
  const std::wstring names[] = {
      L"\u6620\u50cf.wmv",                                      // Japanese
      L"\u0432\u0438\u0434\u0435\u043e.wmv",                    // Cyrillic
      L"\u30af\u30ea\u30c3\u30d7-\u043a\u043b\u0438\u043f.wmv",  // both in one name
  };
  for (const std::wstring& name : names) {
    std::vector<unsigned char> bytes;
    fs::path path = MakeFile(name, 3000 + name.size(), &bytes);
    const std::string expected = DataDigest(bytes);
    char out[33];
    ASSERT_EQ(GetFileMD5W(U(path.wstring()), out), 1) << path;
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(std::string(GetFileMD5ExW(U(path.wstring()))), expected);

    // Where the code page cannot spell the name, the 8-bit form names no file.
    std::string ansi = Ansi(path);
    wchar_t back[kConvertUnits];
    // Only when the name does not come back unchanged is the 8-bit path sure to name no file, so
    // only then is its refusal checked.
    if (std::wstring(AnsiToWide(back, ansi.c_str(), kConvertUnits)) != path.wstring()) {
      strcpy(out, kUntouched);
      EXPECT_EQ(GetFileMD5(ansi.c_str(), out), 0) << ansi;
      EXPECT_STREQ(out, kUntouched);
    }
  }
}

// Each refused wide path leaves out untouched and makes the Ex form return "" even after a
// success; a null path or null out is refused too.
TEST_F(FileDigest, WidePathRefusalsMatchTheAnsiForm) {
  std::vector<unsigned char> bytes;
  fs::path good = MakeFile(L"good.bin", 100, &bytes);
  const std::wstring refused[] = {
      (dir_ / L"\u6620\u50cf-missing.wmv").wstring(),
      (dir_ / L"\u043d\u0435\u0442" / L"missing.bin").wstring(),
      dir_.path().wstring(),  // a folder
      L"",
  };
  for (const std::wstring& path : refused) {
    char out[33];
    strcpy(out, kUntouched);
    EXPECT_EQ(GetFileMD5W(U(path), out), 0);
    EXPECT_STREQ(out, kUntouched);
    PrimeLastDigest();
    EXPECT_STREQ(GetFileMD5ExW(U(path)), "");
  }
  char out[33];
  strcpy(out, kUntouched);
  EXPECT_EQ(GetFileMD5W(nullptr, out), 0);
  EXPECT_STREQ(out, kUntouched);
  EXPECT_EQ(GetFileMD5W(U(good.wstring()), nullptr), 0);
  PrimeLastDigest();
  EXPECT_STREQ(GetFileMD5ExW(nullptr), "");
}

TEST_F(FileDigest, PathInTheAnsiCodePageIsConvertedNotWidened) {
  // U+20AC is byte 0x80 in Windows-1252 and three bytes in UTF-8; widening
  // either byte by byte names another file.
  const std::wstring name = L"digest-\u20ac.bin";
  std::string ansiName = Ansi(name);
  wchar_t back[64];
  if (std::wstring(AnsiToWide(back, ansiName.c_str(), 64)) != name)
    GTEST_SKIP() << "the ANSI code page has no euro sign";
  std::vector<unsigned char> bytes;
  fs::path path = MakeFile(name, 1000, &bytes);
  char out[33];
  ASSERT_EQ(GetFileMD5(Ansi(path).c_str(), out), 1);
  EXPECT_EQ(std::string(out), DataDigest(bytes));
}

TEST_F(FileDigest, UnopenableFileLeavesOutAloneAndEmptiesTheSharedBuffer) {
  std::vector<unsigned char> bytes;
  fs::path good = MakeFile(L"good.bin", 100, &bytes);
  // Paths that must each be refused, including the folder itself and an empty name.
  const std::string refused[] = {
      Ansi(dir_ / L"missing.bin"),
      Ansi(dir_ / L"no-folder" / L"missing.bin"),
      Ansi(dir_.path()),          // a folder
      "",                         //
      std::string(5000, 'a'),     // longer than any path the conversion keeps whole
  };
  for (const std::string& path : refused) {
    char out[33];
    strcpy(out, kUntouched);
    EXPECT_EQ(GetFileMD5(path.c_str(), out), 0) << path;
    EXPECT_STREQ(out, kUntouched) << path;
    PrimeLastDigest();
    EXPECT_STREQ(GetFileMD5Ex(path.c_str()), "") << path;
  }
  char out[33];
  strcpy(out, kUntouched);
  EXPECT_EQ(GetFileMD5(nullptr, out), 0);
  EXPECT_STREQ(out, kUntouched);
  EXPECT_EQ(GetFileMD5(Ansi(good).c_str(), nullptr), 0);
  PrimeLastDigest();
  EXPECT_STREQ(GetFileMD5Ex(nullptr), "");
}

// Another handle that may write the file keeps it from being digested; one
// that only reads does not.
TEST_F(FileDigest, OtherHandlesMayOnlyRead) {
  // The access and sharing of a handle opened before the digest, and the result GetFileMD5 must
  // then give.
  struct Holder {
    DWORD access;
    DWORD share;
    int expected;
  };
  const Holder holders[] = {
      {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {GENERIC_READ, FILE_SHARE_READ, 1},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 1},
  };
  std::vector<unsigned char> bytes;
  fs::path path = MakeFile(L"held.bin", 5000, &bytes);
  for (const Holder& h : holders) {
    // The holder stays open through the digest: one with write access blocks it, one with read
    // access only does not, whether or not it shares writing.
    HANDLE other = CreateFileW(path.c_str(), h.access, h.share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    char out[33];
    strcpy(out, kUntouched);
    EXPECT_EQ(GetFileMD5(Ansi(path).c_str(), out), h.expected) << h.access << "/" << h.share;
    EXPECT_EQ(std::string(out), h.expected ? DataDigest(bytes) : kUntouched);
    // Closed before the next row, so each holder is tested alone.
    CloseHandle(other);
  }
}

// What a digest in progress lets others do, looked at from inside its first read.
struct OpenAttempts {
  const wchar_t* path = nullptr;
  bool writerOpened = true;
  bool readerOpened = false;
};
// Set by the test, then read and cleared by the first call of ReadAfterTryingOthers.
OpenAttempts g_attempts;

// On its first call, while the digest has the file open, it tries a write open and a read-only
// open, records each outcome, closes what opened, and clears the path so later reads skip the
// probes; every call then reads normally.
bool ReadAfterTryingOthers(void* handle, void* buffer, uint32_t capacity, uint32_t* got) {
  if (g_attempts.path != nullptr) {
    HANDLE writer = CreateFileW(g_attempts.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The defaults (writer true, reader false) are the opposite of the expected outcome, so a
    // probe that never ran fails both checks.
    g_attempts.writerOpened = writer != INVALID_HANDLE_VALUE;
    if (g_attempts.writerOpened) CloseHandle(writer);
    HANDLE reader = CreateFileW(g_attempts.path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    g_attempts.readerOpened = reader != INVALID_HANDLE_VALUE;
    if (g_attempts.readerOpened) CloseHandle(reader);
    g_attempts.path = nullptr;
  }
  DWORD read = 0;
  BOOL ok = ReadFile(handle, buffer, capacity, &read, nullptr);
  *got = read;
  return ok != FALSE;
}

TEST_F(FileDigest, WhileDigestingOthersMayReadButNotWrite) {
  std::vector<unsigned char> bytes;
  fs::path path = MakeFile(L"busy.bin", 3000, &bytes);
  g_attempts = OpenAttempts{};
  // path.c_str() stays valid as long as path lives, which covers the digest call.
  g_attempts.path = path.c_str();
  file_md5::SetReadFunction(ReadAfterTryingOthers);
  char out[33];
  ASSERT_EQ(GetFileMD5(Ansi(path).c_str(), out), 1);
  EXPECT_EQ(std::string(out), DataDigest(bytes));
  EXPECT_FALSE(g_attempts.writerOpened);
  EXPECT_TRUE(g_attempts.readerOpened);
}

// Reads that fail on the n-th call.
int g_readsLeft = 0;
// g_readsLeft counts reads that succeed before one fails: the post-decrement fails the call that
// sees 0, so 1 lets the first read through and fails the second.
bool FailingRead(void* handle, void* buffer, uint32_t capacity, uint32_t* got) {
  if (g_readsLeft-- == 0) {
    *got = 0;
    // A read error is left behind so the failure looks like one from ReadFile.
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  DWORD read = 0;
  BOOL ok = ReadFile(handle, buffer, capacity, &read, nullptr);
  *got = read;
  return ok != FALSE;
}

TEST_F(FileDigest, FailedReadIsAFailureNotTheDigestOfAPrefix) {
  std::vector<unsigned char> bytes;
  // 2 MiB + 1 bytes gives a full read, a one-byte read and a final read that ends the data.
  fs::path path = MakeFile(L"faulty.bin", kTwoMiB + 1, &bytes);
  std::string ansi = Ansi(path);
  file_md5::SetReadFunction(FailingRead);
  for (int goodReads : {0, 1, 2}) {  // the first, the second (mid-file) or the last read fails
    SCOPED_TRACE(goodReads);
    char out[33];
    strcpy(out, kUntouched);
    g_readsLeft = goodReads;
    EXPECT_EQ(GetFileMD5(ansi.c_str(), out), 0);
    EXPECT_STREQ(out, kUntouched);

    // The primer must read normally, so the failing function is removed around it and put back for
    // the Ex call.
    file_md5::SetReadFunction(nullptr);
    PrimeLastDigest();
    file_md5::SetReadFunction(FailingRead);
    g_readsLeft = goodReads;
    EXPECT_STREQ(GetFileMD5Ex(ansi.c_str()), "");
  }
  // With 100 reads allowed none fails, so the earlier refusals came from FailingRead alone.
  g_readsLeft = 100;
  char out[33];
  EXPECT_EQ(GetFileMD5(ansi.c_str(), out), 1) << "the same reads, none failing";
  EXPECT_EQ(std::string(out), DataDigest(bytes));
}

}  // namespace
