// InitMessages on catalogue files made of the bytes, and CompareDouble on
// texts made of them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzInvariants.h"
#include "fuzz/MessageCheck.h"
#include "fuzz/Targets.h"
#include "platform/wide_text.h"

namespace trel::fuzz {

namespace {

// A file of this process for the catalogue bytes, removed at exit.
class CatalogueFile {
public:
    CatalogueFile() {
        const char* base = std::getenv("TMPDIR");
        path_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/trel-fuzz-catalogue-" +
                std::to_string(::getpid()) + ".txt";
    }
    ~CatalogueFile() { std::remove(path_.c_str()); }
    bool Write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr) return false;
        const bool written = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && written;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The text a record of this number and these parameters shows.
std::u16string Shown(int code, const std::vector<CBasicString<char16_t>>& params) {
    MessageList* list = new MessageList();
    AddMessage(*list, trel::kMessageError, code, params);
    MessageText* texts = nullptr;
    int count = 0;
    Require(VectorToArrayMessage(list, &texts, &count) == 0, "VectorToArrayMessage failed");
    Require(count == 1 && texts != nullptr && texts[0].text != nullptr, "no text for one record");
    const std::u16string shown = texts[0].text;
    FreeMessages(&texts, count);
    Require(texts == nullptr, "FreeMessages left the pointer set");
    ReleaseMessageVector(&list);
    return shown;
}

}  // namespace

int InitMessagesTarget(const std::uint8_t* data, std::size_t size) {
    static const CatalogueFile file;
    // The first byte chooses the file's start: as it is, or after a
    // byte-order mark (most inputs should reach the entries).
    FuzzInput in(data, size);
    const int start = in.Below(3);
    std::size_t restSize = 0;
    const std::uint8_t* rest = in.Rest(restSize);
    std::vector<std::uint8_t> bytes;
    if (start == 1) bytes = {0xFF, 0xFE};
    if (start == 2) bytes = {0xFE, 0xFF};
    bytes.insert(bytes.end(), rest, rest + restSize);
    if (!file.Write(bytes.data(), bytes.size())) return 0;

    const std::u16string path = trel::platform::Utf8ToUtf16(file.Path());
    const int loaded = InitMessages(path.c_str());
    Require(loaded == 0 || loaded == 1, "InitMessages returned neither 0 nor 1");
    const bool marked = bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                              (bytes[0] == 0xFE && bytes[1] == 0xFF));
    Require(loaded == (marked ? 1 : 0), "a file loaded without its byte-order mark, or refused with it");
    // Every number shows a text; without a catalogue it is the number itself.
    for (int code : {1, 2, 10000, 20002, 30000}) {
        const std::u16string shown = Shown(code, {u"first", u"$PARAM1", u""});
        Require(!shown.empty(), "an empty message text");
        if (loaded == 0)
            Require(shown == trel::platform::Utf8ToUtf16(std::to_string(code)), "a text without a catalogue");
    }
    // The catalogue is process-wide: targets that run after this one in the
    // same process read their messages through the parameter catalogue.
    RestoreParameterCatalogue();
    return 0;
}

int CompareDoubleTarget(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const int digits = static_cast<std::int8_t>(in.Byte());
    // Mostly texts of the number form, made of its characters.
    auto text = [&in]() {
        static const char16_t kChars[] = u"0123456789.-+e";
        std::u16string t = in.Text(24);
        if (in.Below(4) != 0)
            for (char16_t& c : t) c = kChars[c % 14];
        return t;
    };
    const std::u16string a = text();
    const std::u16string b = text();
    int ab = 2, ba = 2;
    bool refusedAb = false, refusedBa = false;
    try {
        ab = CompareDouble(a.c_str(), b.c_str(), digits);
    } catch (const std::invalid_argument&) {
        refusedAb = true;
    }
    try {
        ba = CompareDouble(b.c_str(), a.c_str(), digits);
    } catch (const std::invalid_argument&) {
        refusedBa = true;
    }
    Require(refusedAb == refusedBa, "a pair refused in one order only");
    if (!refusedAb) {
        Require(ab >= -1 && ab <= 1, "CompareDouble outside -1..1");
        Require(ab == -ba, "CompareDouble not antisymmetric");
    }
    int aa = 2;
    try {
        aa = CompareDouble(a.c_str(), a.c_str(), digits);
        Require(aa == 0, "a text not equal to itself");
    } catch (const std::invalid_argument&) {
    }
    return 0;
}

}  // namespace trel::fuzz
