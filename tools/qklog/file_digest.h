// The MD5 digest of a file as 32 lower-case hexadecimal digits: through the
// library's GetFileMD5 on Windows, through its MD5 engine elsewhere.
#pragma once

#include <string>

#include "progress_line.h"

// False when the file cannot be opened or read. `progress` (may be null) is
// kept up to date as the file is read.
bool FileMd5(const std::string& path, std::string* digest, ProgressLine* progress = nullptr);
