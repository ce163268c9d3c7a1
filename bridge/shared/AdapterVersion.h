// The bridges' own version export, the same code as the libraries'
// GetDllVersionInfo under another name.
#pragma once
#include "platform/export.h"

extern "C" {
// This bridge's file version; 0, 0, 0, 0 when it cannot be read.
TREL_EXPORT void GetAdapterDllVersionInfo(int* major, int* minor, int* build, int* bug);
}
