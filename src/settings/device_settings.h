// The stored Direct3D devices, as the adapter queries read them.
#pragma once

// The device given through SetOpenclD3D9Device (null if none).
void* StoredD3D9Device();
// True once SetOpenclD3D9Device was called, with any device.
bool D3D9DeviceGiven();
// The device given through SetOpenclD3D11Device (null if none).
void* StoredD3D11Device();
