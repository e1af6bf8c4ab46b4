// What a C stream mode string asks of a file, for the implementations of the
// file layer.
#pragma once

struct FileMode {
  bool valid = false;
  bool read = false;
  bool write = false;
  bool create = false;    // create the file when it is missing
  bool truncate = false;  // empty an existing file
  bool append = false;    // every write at the end of the file
};

// "r", "w" or "a", then any of "+", "b" in any order; "t" and other letters
// make the mode invalid.
FileMode ParseFileMode(const char* mode);
