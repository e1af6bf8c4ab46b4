// The MD5 digest of a file as 32 lower-case hexadecimal digits: through the
// library's GetFileMD5 on Windows, through its MD5 engine elsewhere.
#pragma once

#include <string>

// False when the file cannot be opened or read.
bool FileMd5(const std::string& path, std::string* digest);
