// The plain text a call throws (the containers' and the engines' internal
// checks throw const char* texts), or a marker saying what else happened.
#pragma once
#include <exception>
#include <string>

namespace trel::testing {

template <class F>
std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    } catch (const std::exception& e) {
        return std::string("std::exception: ") + e.what();
    } catch (...) {
        return "unknown exception";
    }
    return "no exception";
}

}  // namespace trel::testing
