// Module handles: the base address of a loaded image, which is what a Windows
// module handle is. Each library records its own when it is loaded.
#pragma once
#include <string>

namespace trel::platform {

using ModuleHandle = const void*;

// The image that contains this code (a shared library, or the executable when
// the code is linked statically into a test).
ModuleHandle OwnModule();

// The file the image was loaded from; empty when the handle is not the base
// address of a loaded image.
std::string ModuleFileName(ModuleHandle module);

// The export `name` under the version node `node` of the loaded library
// that contains `inLibrary` (any address inside it); null when there is none.
// For a name that several loaded libraries export.
void* FindVersionedExport(const void* inLibrary, const char* name, const char* node);

}  // namespace trel::platform
