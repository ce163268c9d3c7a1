// Version reports: the stamped record read back from the built library, and
// every way in which a handle or a file can fail to yield one.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "common/VersionFile.h"
#include "platform/module.h"
#include "testsupport/LoadedLibrary.h"
#include "testsupport/TempDir.h"

namespace {

// Reads version records through the exports of a loaded library, through the reader linked into
// this test, and from plain files with ReadVersionRecord. The Versions fixture holds the bytes of
// the built library and the place of its record. Tests patch a copy of these bytes, write it to
// the temporary directory and load or read that copy, so the built library stays unchanged.
// Outputs start with marked values, because a failed read must leave them alone, while
// GetDllVersionInfo reports zeros instead.
const std::string kLibrary = trel::testing::BuiltLibrary("libTrelCommonDLL.so");

using GetModulVersionFn = int (*)(const void*, TVersionInfo*);
using GetDllVersionInfoFn = void (*)(int*, int*, int*, int*);

// The library under its own version node, with its own base address.
class CommonLibrary : public trel::testing::LoadedLibrary {
public:
    explicit CommonLibrary(const std::string& file) : LoadedLibrary(file, "TRELCOMMON_4") {}
    bool ok() const { return Loaded(); }
    // This method hides the inherited one that takes a symbol name, so the call has to name the
    // base class.
    const void* Base() const { return LoadedLibrary::Base("GetModulVersion"); }
};

// Version parts are widened without sign and cannot be negative, so these values cannot come from
// a record. They all differ, so a single overwritten or swapped field shows.
constexpr TVersionInfo kUntouched{-7, -8, -9, -10};

void ExpectUntouched(const TVersionInfo& v) {
    EXPECT_EQ(v.major, kUntouched.major);
    EXPECT_EQ(v.minor, kUntouched.minor);
    EXPECT_EQ(v.build, kUntouched.build);
    EXPECT_EQ(v.bug, kUntouched.bug);
}

// The offset of the stamped record in a library file (found by its magic
// followed by the fixed block's signature).
std::size_t RecordOffset(const std::vector<unsigned char>& bytes) {
    const unsigned char pattern[] = {'T', 'R', 'E', 'L', 'V', 'E', 'R', '1', 0xBD, 0x04, 0xEF, 0xFE};
    // The sum on the left keeps a file shorter than the pattern out of the loop; size() minus the
    // pattern length would wrap to a huge unsigned number.
    for (std::size_t i = 0; i + sizeof pattern <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern, sizeof pattern) == 0) return i;
    return std::string::npos;
}

// Writes in the byte order of the host and does not check the range: four bytes from at on must
// lie inside the vector. memcpy is used because the offset need not be aligned.
void PutU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

class Versions : public ::testing::Test {
protected:
    void SetUp() override {
        library = trel::testing::ReadAll(kLibrary);
        ASSERT_FALSE(library.empty()) << kLibrary;
        record = RecordOffset(library);
        // Later tests index the bytes with this offset, so a missing record has to stop them here.
        ASSERT_NE(record, std::string::npos);
    }
    // A copy of the library with changed bytes, loaded from the temporary dir.
    std::string Copy(const std::string& name, const std::vector<unsigned char>& bytes) {
        return dir.Write(name, bytes);
    }

    trel::testing::TempDir dir;
    std::vector<unsigned char> library;
    std::size_t record = 0;
};

TEST_F(Versions, ReadsTheStampedVersionOfTheBuiltLibrary) {
    CommonLibrary lib(kLibrary);
    ASSERT_TRUE(lib.ok()) << dlerror();
    auto getModulVersion = reinterpret_cast<GetModulVersionFn>(lib.Symbol("GetModulVersion"));
    auto getDllVersionInfo = reinterpret_cast<GetDllVersionInfoFn>(lib.Symbol("GetDllVersionInfo"));
    ASSERT_NE(getModulVersion, nullptr);
    ASSERT_NE(getDllVersionInfo, nullptr);

    TVersionInfo v = kUntouched;
    ASSERT_EQ(getModulVersion(lib.Base(), &v), 0);
    EXPECT_EQ(v.major, 4);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(v.build, 25);
    EXPECT_EQ(v.bug, 0);

    int major = -1, minor = -1, build = -1, bug = -1;
    // Takes no handle: the export reports the version of the library that contains it.
    getDllVersionInfo(&major, &minor, &build, &bug);
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 25);
    EXPECT_EQ(bug, 0);
    getDllVersionInfo(nullptr, &minor, nullptr, nullptr);  // null outputs are skipped

    // The statically linked copy of the reader (in this test) reads it too.
    TVersionInfo w = kUntouched;
    // The reader runs in this program but is given the base of another image, so the record must
    // be found through the handle and not through the reader's own module.
    EXPECT_EQ(GetModulVersion(lib.Base(), &w), 0);
    EXPECT_EQ(w.build, 25);
}

TEST_F(Versions, HandlesThatAreNoImageBaseFail) {
    CommonLibrary lib(kLibrary);
    ASSERT_TRUE(lib.ok());
    const auto* base = static_cast<const unsigned char*>(lib.Base());
    int local = 0;
    // Address 1 is not null but cannot be read, so a handle must not be followed before it is
    // known to be an image. base + 1 and base + 4096 are tied to a real image but are not its
    // start, and that is not enough.
    const void* handles[] = {nullptr, reinterpret_cast<const void*>(1), &local, base + 1, base + 4096};
    for (const void* handle : handles) {
        TVersionInfo v = kUntouched;
        EXPECT_EQ(GetModulVersion(handle, &v), 1) << handle;
        ExpectUntouched(v);
    }
    EXPECT_EQ(GetModulVersion(lib.Base(), nullptr), 1);
}

// The test program is an image without a version record: a failure, and
// GetDllVersionInfo reports 0.0.0.0 (the core linked in here takes this
// program's handle as its own).
TEST_F(Versions, AnImageWithoutRecordFails) {
    TVersionInfo v = kUntouched;
    EXPECT_EQ(GetModulVersion(trel::platform::OwnModule(), &v), 1);
    ExpectUntouched(v);
    int major = -1, minor = -1, build = -1, bug = -1;
    GetDllVersionInfo(&major, &minor, &build, &bug);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(build, 0);
    EXPECT_EQ(bug, 0);
}

TEST_F(Versions, ACopyWithADamagedRecordFails) {
    const struct {
        const char* name;
        // 0 and 7 are the first and last byte of the magic, 8 is the first byte of the signature
        // after it.
        std::size_t offset;  // from the record
    } damages[] = {
        {"magic.so", 0},
        {"magic-end.so", 7},
        {"signature.so", 8},
    };
    for (const auto& damage : damages) {
        std::vector<unsigned char> bytes = library;
        // Flipping one bit surely changes the byte and keeps the file length, so the copy still
        // loads and only its record is damaged.
        bytes[record + damage.offset] ^= 0x20;
        CommonLibrary copy(Copy(damage.name, bytes));
        ASSERT_TRUE(copy.ok()) << dlerror();
        ASSERT_NE(copy.Base(), nullptr);
        TVersionInfo v = kUntouched;
        EXPECT_EQ(GetModulVersion(copy.Base(), &v), 1) << damage.name;
        ExpectUntouched(v);
        // The copy is asked about itself through its own export, so it meets the damaged record
        // too.
        auto own = reinterpret_cast<GetDllVersionInfoFn>(copy.Symbol("GetDllVersionInfo"));
        int major = -1, minor = -1, build = -1, bug = -1;
        own(&major, &minor, &build, &bug);
        EXPECT_EQ(major + minor + build + bug, 0) << damage.name;
    }
}

// The 16-bit parts are widened without sign.
TEST_F(Versions, PartsAboveInt16StayPositive) {
    std::vector<unsigned char> bytes = library;
    const std::size_t fixed = record + offsetof(trel::platform::VersionRecord, fixed);
    // The upper half is the major part, 0xFFFF = 65535, and the lower half the minor part, 0x8000
    // = 32768. Read as signed 16-bit numbers they would be -1 and -32768.
    PutU32(bytes, fixed + offsetof(trel::platform::FixedFileInfo, fileVersionMS), 0xFFFF8000u);
    PutU32(bytes, fixed + offsetof(trel::platform::FixedFileInfo, fileVersionLS), 0x7FFF0001u);
    CommonLibrary copy(Copy("wide.so", bytes));
    ASSERT_TRUE(copy.ok()) << dlerror();
    TVersionInfo v = kUntouched;
    ASSERT_EQ(GetModulVersion(copy.Base(), &v), 0);
    EXPECT_EQ(v.major, 65535);
    EXPECT_EQ(v.minor, 32768);
    EXPECT_EQ(v.build, 32767);
    EXPECT_EQ(v.bug, 1);
}

// The reader checks every offset against the file: damaged or foreign files
// are plain failures, never a crash or a huge allocation.
TEST_F(Versions, TheFileReaderRefusesDamagedFiles) {
    trel::platform::FixedFileInfo fixed{};
    ASSERT_TRUE(trel::common::ReadVersionRecord(kLibrary, fixed));
    // The two words hold 4.0 and 25.0, as 0x19 is 25.
    EXPECT_EQ(fixed.fileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed.fileVersionLS, 0x00190000u);

    Elf64_Ehdr header;
    std::memcpy(&header, library.data(), sizeof header);
    // Each change starts from the original header, so a case differs from the intact library only
    // in the field it names.
    auto withHeader = [&](auto change) {
        std::vector<unsigned char> bytes = library;
        Elf64_Ehdr h = header;
        change(h);
        std::memcpy(bytes.data(), &h, sizeof h);
        return bytes;
    };
    // With e_shoff near 2^64, adding the size of the table wraps round to a small number, so a
    // check on the plain sum would let it through. In ELF an e_shnum of 0 means that the real
    // count stands in the first section header, which holds no usable count here. An e_shstrndx
    // equal to e_shnum is one past the last section.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        {"empty", {}},
        {"text", {'n', 'o', ' ', 'E', 'L', 'F', '\n'}},
        {"header-only", std::vector<unsigned char>(library.begin(), library.begin() + sizeof header)},
        {"half", std::vector<unsigned char>(library.begin(), library.begin() + library.size() / 2)},
        {"no-section-table", std::vector<unsigned char>(library.begin(), library.begin() + header.e_shoff)},
        {"shoff-beyond", withHeader([](Elf64_Ehdr& h) { h.e_shoff = ~0ull - 8; })},
        {"shnum-huge", withHeader([](Elf64_Ehdr& h) { h.e_shnum = 0xFEFF; })},
        {"shnum-extended-bad", withHeader([](Elf64_Ehdr& h) { h.e_shnum = 0; })},
        {"shstrndx-beyond", withHeader([](Elf64_Ehdr& h) { h.e_shstrndx = h.e_shnum; })},
        {"shstrndx-not-names", withHeader([](Elf64_Ehdr& h) { h.e_shstrndx = 1; })},
        {"shentsize", withHeader([](Elf64_Ehdr& h) { h.e_shentsize = 32; })},
        {"class32", withHeader([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; })},
        {"big-endian", withHeader([](Elf64_Ehdr& h) { h.e_ident[EI_DATA] = ELFDATA2MSB; })},
    };
    {
        // A record section of the wrong size (one more byte) is refused.
        std::vector<unsigned char> bytes = library;
        for (std::uint16_t i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr s;
            const std::size_t at = header.e_shoff + i * sizeof s;
            std::memcpy(&s, bytes.data() + at, sizeof s);
            // The record's section is found by its file offset, which works because the record
            // starts the section.
            if (s.sh_offset == record && s.sh_type == SHT_PROGBITS) {
                ++s.sh_size;
                std::memcpy(bytes.data() + at, &s, sizeof s);
            }
        }
        // If no section matched, the bytes would be unchanged and the case would test an intact
        // file.
        ASSERT_NE(bytes, library);
        files.emplace_back("record-size", bytes);
    }
    for (const auto& [name, bytes] : files) {
        trel::platform::FixedFileInfo untouched{};
        // A marker that a refused file must leave in place.
        untouched.fileVersionMS = 0x12345678u;
        EXPECT_FALSE(trel::common::ReadVersionRecord(Copy(name, bytes), untouched)) << name;
        EXPECT_EQ(untouched.fileVersionMS, 0x12345678u) << name;
    }
    EXPECT_FALSE(trel::common::ReadVersionRecord(dir.File("missing"), fixed));
    // A directory may open like a file but has no content to read.
    EXPECT_FALSE(trel::common::ReadVersionRecord(dir.path(), fixed));
    const std::string fifo = dir.File("fifo");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(trel::common::ReadVersionRecord(fifo, fixed));
    EXPECT_FALSE(trel::common::ReadVersionRecord("", fixed));
}

}  // namespace
