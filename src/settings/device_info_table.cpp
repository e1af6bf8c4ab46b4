#include "settings/device_info_table.h"

// Not built yet: there is no table to clear.
void ClearDeviceInfoTable() {}
