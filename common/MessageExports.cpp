// The message exports: loading the catalogue, and turning an engine's message
// and debug lists into arrays that the engine's result carries until the
// caller releases them here.
#include <memory>
#include <string>

#include "common/MessageCatalogue.h"
#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"
#include "platform/wide_text.h"

namespace {

// A partly built array of texts, released again when building it fails.
template <class Entry, class TextOf>
struct PartialArray {
    Entry* entries;
    // Entries [0, built) own a text; the destructor frees only those, then the array.
    int built;
    TextOf textOf;
    ~PartialArray() {
        if (entries == nullptr) return;
        for (int i = 0; i < built; ++i) delete[] textOf(entries[i]);
        delete[] entries;
    }
    Entry* release() {
        Entry* e = entries;
        // With entries null the destructor returns at once, so the caller now owns the array and
        // its texts.
        entries = nullptr;
        return e;
    }
};

}  // namespace

extern "C" {

int InitMessages(const char16_t* path) {
    // A null path becomes the empty path, for which LoadMessageCatalogue opens nothing, installs
    // an empty table and returns false, giving 0 here.
    const std::string narrow = trel::platform::Utf16ToUtf8(
        path == nullptr ? std::u16string_view() : std::u16string_view(path));
    return trel::common::LoadMessageCatalogue(narrow) ? 1 : 0;
}

int VectorToArrayMessage(const std::vector<MessageRecord*>* v, MessageText** out, int* count) {
    if (out == nullptr || count == nullptr) return 1;
    int records = 0;
    // Null records are skipped here and again in the filling loop, so both agree: {r1, null, r2}
    // gives two entries.
    if (v != nullptr)
        for (const MessageRecord* r : *v)
            if (r != nullptr) ++records;
    if (records == 0) {
        *out = nullptr;
        *count = 0;
        return 0;
    }
    auto textOf = [](const MessageText& m) { return m.text; };
    PartialArray<MessageText, decltype(textOf)> array{new MessageText[records](), 0, textOf};
    for (const MessageRecord* record : *v) {
        if (record == nullptr) continue;
        CBasicString<char16_t> text = trel::common::ComposeMessageText(*record);
        // A number with no catalogue entry, or with an empty text, falls back to its code.
        if (text.empty()) text = record->code;
        MessageText& entry = array.entries[array.built];
        entry.type = record->type;
        entry.text = text.CopyToNewArray();
        // Counted only once the text is stored: if composing or copying a later record throws, the
        // destructor releases just the finished entries.
        ++array.built;
    }
    *out = array.release();
    *count = records;
    return 0;
}

void VectorToArray(const std::vector<char16_t*>* v, char16_t*** out, int* count) {
    if (out == nullptr || count == nullptr) return;
    if (v == nullptr || v->empty()) {
        *out = nullptr;
        *count = 0;
        return;
    }
    const int lines = static_cast<int>(v->size());
    auto textOf = [](char16_t* line) { return line; };
    PartialArray<char16_t*, decltype(textOf)> array{new char16_t*[lines](), 0, textOf};
    for (const char16_t* line : *v) {
        // A null line becomes an empty text instead of being dropped, so the count stays equal to
        // v->size().
        array.entries[array.built] = trel::platform::WideCopyToNew(line == nullptr ? u"" : line);
        ++array.built;
    }
    *out = array.release();
    *count = lines;
}

bool HasAborted(const std::vector<MessageRecord*>* v) {
    if (v == nullptr) return false;
    // One error record is enough; a null list or null records count as no error.
    for (const MessageRecord* record : *v)
        if (record != nullptr && record->type == trel::kMessageError) return true;
    return false;
}

void FreeMessages(MessageText** p, int count) {
    if (p == nullptr || *p == nullptr) return;
    // count must be the one VectorToArrayMessage reported: a smaller one leaks texts, a larger one
    // reads past the array. Nulling *p makes a second call do nothing.
    for (int i = 0; i < count; ++i) delete[] (*p)[i].text;
    delete[] *p;
    *p = nullptr;
}

void FreeDebugMessages(char16_t*** p, int count) {
    if (p == nullptr || *p == nullptr) return;
    // Each line was allocated separately from the pointer array, so the lines go first.
    for (int i = 0; i < count; ++i) delete[] (*p)[i];
    delete[] *p;
    *p = nullptr;
}

}  // extern "C"
