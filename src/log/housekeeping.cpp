#include "log/housekeeping.h"

// Not built yet: opening and rotating delete nothing.
void CleanUpByDate(const std::wstring&) {}
void PruneArchives(const std::wstring&) {}
