/*
 * Pulls the stamped version record out of an ELF file by walking from the file header to the
 * section header table, then to the section names, and last to the matching section's bytes. Each
 * step relies on offsets and sizes taken from the one before, so the order is fixed. All reads go
 * through one bounds-checked helper, and the first failed check ends the search with false.
 */
#include "common/VersionFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <unistd.h>
#include <vector>

#include "common/InputFile.h"

namespace trel::common {

namespace {

// size bytes at offset, all inside a file of fileSize bytes.
bool ReadAt(int fd, std::uint64_t fileSize, std::uint64_t offset, void* buffer, std::uint64_t size) {
    // Testing offset first keeps the subtraction from wrapping, and no sum of two values from the
    // file can overflow. With fileSize 100 and offset 90, a size of 20 exceeds the remaining 10
    // and is refused.
    if (offset > fileSize || size > fileSize - offset) return false;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, out + done, static_cast<std::size_t>(size - done),
                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // End of file before size bytes arrived, as when the file shrank meanwhile; without this
        // exit the loop would never end.
        if (n == 0) return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool ReadVersionRecord(const std::string& path, platform::FixedFileInfo& fixed) {
    if (path.empty()) return false;
    InputFile file(path);
    std::uint64_t fileSize = 0;
    if (!file.IsRegular(&fileSize)) return false;
    const int fd = file.get();

    Elf64_Ehdr header;
    if (!ReadAt(fd, fileSize, 0, &header, sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shoff == 0 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return false;

    // More than 0xff00 sections, or a string table index beyond that, are
    // kept in the first section header.
    std::uint64_t count = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        Elf64_Shdr first;
        if (!ReadAt(fd, fileSize, header.e_shoff, &first, sizeof first)) return false;
        if (count == 0) count = first.sh_size;
        if (namesIndex == SHN_XINDEX) namesIndex = first.sh_link;
    }
    // Dividing avoids overflow in count * sizeof below and bounds the allocation by the file size:
    // 6400 bytes hold at most 100 headers of 64 bytes.
    if (count == 0 || count > fileSize / sizeof(Elf64_Shdr) || namesIndex >= count) return false;
    std::vector<Elf64_Shdr> sections(static_cast<std::size_t>(count));
    if (!ReadAt(fd, fileSize, header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr))) return false;

    const Elf64_Shdr& namesSection = sections[static_cast<std::size_t>(namesIndex)];
    if (namesSection.sh_type != SHT_STRTAB || namesSection.sh_size > fileSize) return false;
    std::vector<char> names(static_cast<std::size_t>(namesSection.sh_size));
    if (!ReadAt(fd, fileSize, namesSection.sh_offset, names.data(), namesSection.sh_size))
        return false;

    const std::size_t wantedLength = sizeof(platform::kVersionSection);  // with its NUL
    for (const Elf64_Shdr& section : sections) {
        // Too few bytes left for the name and its NUL; comparing the NUL too rejects longer names
        // that merely start alike.
        if (section.sh_name >= names.size() || names.size() - section.sh_name < wantedLength) continue;
        if (std::memcmp(names.data() + section.sh_name, platform::kVersionSection, wantedLength) != 0)
            continue;
        // The first section of this name decides; a malformed one fails without trying later
        // sections.
        if (section.sh_type != SHT_PROGBITS || section.sh_size != sizeof(platform::VersionRecord))
            return false;
        platform::VersionRecord record;
        if (!ReadAt(fd, fileSize, section.sh_offset, &record, sizeof record)) return false;
        if (std::memcmp(record.magic, platform::kVersionMagic, sizeof record.magic) != 0 ||
            record.fixed.signature != platform::kFixedInfoSignature)
            return false;
        fixed = record.fixed;
        return true;
    }
    return false;
}

}  // namespace trel::common
