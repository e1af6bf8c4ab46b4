// The command line as UTF-8, the encoding every command reads its paths in
// (std::filesystem::u8path).
#pragma once

#include <string>
#include <vector>

// Windows hands main its arguments in the ANSI code page, where a path named
// in another script ("C:\Users\Jürgen", a folder in Cyrillic) loses its
// letters or is refused: there the wide command line is read instead. POSIX
// systems hand over the bytes as typed.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
