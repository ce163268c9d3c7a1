#include "module.h"

#include <dlfcn.h>
#include <link.h>

namespace trel::platform {
namespace {

ModuleHandle g_ownModule = nullptr;

ModuleHandle FindOwnModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindOwnModule), &info) == 0) return nullptr;
    return info.dli_fbase;
}

// The load notification: stores the handle before any export can run.
__attribute__((constructor)) void RecordOwnModule() { g_ownModule = FindOwnModule(); }

struct Search {
    ModuleHandle module;
    std::string file;
    bool found;
};

int VisitImage(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    // The base of an image is the address of its first loaded segment; the
    // load bias alone is 0 for a non-PIE executable.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const void* base = reinterpret_cast<const void*>(info->dlpi_addr + ph.p_vaddr - ph.p_offset);
        if (base == search->module) {
            search->found = true;
            search->file = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
        break;
    }
    return 0;
}

}  // namespace

ModuleHandle OwnModule() {
    if (g_ownModule == nullptr) g_ownModule = FindOwnModule();
    return g_ownModule;
}

std::string ModuleFileName(ModuleHandle module) {
    if (module == nullptr) return {};
    Search search{module, {}, false};
    dl_iterate_phdr(&VisitImage, &search);
    if (!search.found) return {};
    if (search.file.empty()) {
        // The main program reports no name here; dladdr knows it.
        Dl_info info{};
        if (dladdr(module, &info) != 0 && info.dli_fbase == module && info.dli_fname)
            search.file = info.dli_fname;
        if (search.file.empty()) search.file = "/proc/self/exe";
    }
    return search.file;
}

void* FindVersionedExport(const void* inLibrary, const char* name, const char* node) {
    Dl_info info{};
    if (inLibrary == nullptr || dladdr(inLibrary, &info) == 0 || info.dli_fname == nullptr) return nullptr;
    // The library is loaded already; this only takes a reference to it.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return nullptr;
    void* symbol = dlvsym(handle, name, node);
    dlclose(handle);
    return symbol;
}

}  // namespace trel::platform
