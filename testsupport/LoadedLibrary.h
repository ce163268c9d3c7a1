// A built library loaded by path, as a caller loads it, with its exports
// looked up under the library's own version node.
#pragma once
#include <dlfcn.h>

#include <string>

namespace trel::testing {

class LoadedLibrary {
public:
    LoadedLibrary(const std::string& path, const char* versionNode)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)), node_(versionNode) {}
    ~LoadedLibrary() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const { return handle_ == nullptr ? nullptr : dlvsym(handle_, name, node_); }
    template <class F>
    F* Find(const char* name) const {
        return reinterpret_cast<F*>(Symbol(name));
    }
    // The image base (the module handle) of the library, found through one
    // of its exports.
    const void* Base(const char* exportName) const {
        Dl_info info{};
        void* symbol = Symbol(exportName);
        if (symbol == nullptr || dladdr(symbol, &info) == 0) return nullptr;
        return info.dli_fbase;
    }

private:
    void* handle_;
    const char* node_;
};

// The path of a library built into the test's library directory.
inline std::string BuiltLibrary(const char* fileName) { return std::string(TREL_LIB_DIR) + "/" + fileName; }

}  // namespace trel::testing
