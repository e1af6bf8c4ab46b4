// Internals of the file digests that tests reach: the read that GetFileMD5
// repeats, replaceable so a test can make one fail part-way through a file.
#pragma once

#include <cstdint>

namespace file_md5 {

// Bytes asked for by each read: large media files go through one heap buffer
// of this size, never whole into memory.
constexpr uint32_t kReadBytes = 2 * 1024 * 1024;

// Reads up to capacity bytes from the open file handle into buffer and sets
// *got to the number read (0 at the end of the file). False when the read
// failed.
using ReadFunction = bool (*)(void* handle, void* buffer, uint32_t capacity, uint32_t* got);

// Replaces the read (null restores ReadFile). Not synchronised: set it while
// no digest is being made.
void SetReadFunction(ReadFunction read);

}  // namespace file_md5
