#include <cwchar>

#include "base/text_convert.h"
#include "settings/adapter_description.h"

void CopyAdapterName(char (&field)[512], const wchar_t* name, int units) {
  // A driver may fill the whole array without a terminator.
  wchar_t terminated[kConvertUnits];
  int length = static_cast<int>(wcsnlen(name, static_cast<size_t>(units)));
  if (length >= kConvertUnits) length = kConvertUnits - 1;
  wmemcpy(terminated, name, static_cast<size_t>(length));
  terminated[length] = L'\0';
  WideToAnsi(field, terminated, sizeof field);
}
