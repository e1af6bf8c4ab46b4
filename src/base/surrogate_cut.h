// Cutting UTF-16 text short without splitting a surrogate pair.
#pragma once

#include <cstddef>

// The units of `text` (holding `units`) to keep when at most `limit` fit:
// all of them when they fit, else `limit`, one fewer when the last kept unit
// would be the first half of a pair. Portable: any 16-bit or wider unit.
template <class Unit>
size_t CutUnits(const Unit* text, size_t units, size_t limit) {
  if (units <= limit) return units;
  if (limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF) return limit - 1;
  return limit;
}
