// The table of display adapter descriptions recorded for Direct3D devices.
#pragma once

// Sets every slot to zero bytes without taking the table's lock (QKLogInit).
void ClearDeviceInfoTable();
