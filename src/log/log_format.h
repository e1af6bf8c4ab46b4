// The engine's clock reading, and the texts it writes through format/: the
// record header (format/record_header.h) and the archive names
// (format/log_names.h).
#pragma once

#include "format/date_time_text.h"
#include "format/log_names.h"
#include "format/record_header.h"

// The engine's clock reading.
using LogTime = DateTime;

// Local time now, to the millisecond.
LogTime LocalTimeNow();
