// Where the whole records of a log file end. A writer killed in the middle of
// a write can leave part of a record (or of the banner, or of a byte-order
// mark) at the end of its file; whoever opens the file next cuts it back to
// the end of its last whole line before writing after it.
#pragma once

#include <cstdint>

#include "log/file_ex.h"

// The length of the file up to the end of its last whole line (after "\r\n",
// or after a byte-order mark where a file or an opening begins; 0 for a
// file that holds only the first byte of its mark). `size` is
// the file's length. A file that ends whole, one that does not begin with a
// byte-order mark, one whose last line end lies further back than any record
// reaches, or one that cannot be read gives `size`: nothing is cut that this
// library did not write. The position of `file` is left undefined.
int64_t WholeRecordsEnd(FileEx& file, int64_t size);
