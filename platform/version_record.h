// The stamped file-version record that every library carries in its
// ".trel_version" section (see version_stamp.c.in). It plays the part of the
// fixed file information of a Windows version resource.
#pragma once
#include <cstdint>

namespace trel::platform {

constexpr char kVersionSection[] = ".trel_version";
constexpr char kVersionMagic[8] = {'T', 'R', 'E', 'L', 'V', 'E', 'R', '1'};
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;

struct FixedFileInfo {  // 52 bytes, laid out like the Windows record
    std::uint32_t signature;
    std::uint32_t strucVersion;
    std::uint32_t fileVersionMS;
    std::uint32_t fileVersionLS;
    std::uint32_t productVersionMS;
    std::uint32_t productVersionLS;
    std::uint32_t fileFlagsMask;
    std::uint32_t fileFlags;
    std::uint32_t fileOS;
    std::uint32_t fileType;
    std::uint32_t fileSubtype;
    std::uint32_t fileDateMS;
    std::uint32_t fileDateLS;
};
static_assert(sizeof(FixedFileInfo) == 52, "fixed file information is 52 bytes");

struct VersionRecord {
    char magic[8];
    FixedFileInfo fixed;
    char internalName[64];
};

}  // namespace trel::platform
