// The per-call message and debug lists of an engine library, and the helpers
// that fill and release them. Header-only: each engine carries its own copy
// (hidden, like everything not in its version script), because a list is
// created and destroyed by the engine that fills it; libTrelCommonDLL.so only
// reads the lists (VectorToArrayMessage, VectorToArray, HasAborted).
//
//   MessageList* messages = new MessageList;
//   AddMessage(*messages, trel::kMessageError, 20005, {name, CWideString(count)});
//   AddMessageValues(*messages, trel::kMessageWarning, 10003, name, 2, 0.5);
//   AddDebugLine(*debug, u"DoTrel: start");
//   ...
//   ReleaseMessageVector(&messages);   // messages == nullptr afterwards
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "common/TrelCommonDLL.h"
#include "containers/BasicString.h"

using MessageList = std::vector<MessageRecord*>;
using DebugList = std::vector<char16_t*>;

namespace trel::messages_detail {

// Frees one record with everything it owns; a null record is ignored.
inline void DeleteRecord(MessageRecord* record) noexcept {
    if (record == nullptr) return;
    if (record->params != nullptr) {
        for (int i = 0; i < record->paramCount; ++i) delete[] record->params[i];
        delete[] record->params;
    }
    delete record;
}

struct RecordDeleter {
    void operator()(MessageRecord* record) const noexcept { DeleteRecord(record); }
};

template <class Iterator>
void AddRecord(MessageList& list, int type, int code, Iterator first, Iterator last) {
    std::unique_ptr<MessageRecord, RecordDeleter> record(new MessageRecord{type, code, nullptr, 0});
    const auto count = static_cast<int>(last - first);
    if (count > 0) {
        record->params = new char16_t*[count]();
        // paramCount grows with each copied text so that a failed copy releases
        // exactly what was built.
        for (; first != last; ++first) {
            record->params[record->paramCount] = first->CopyToNewArray();
            ++record->paramCount;
        }
    }
    list.push_back(record.get());
    record.release();
}

template <class Value>
CBasicString<char16_t> ParamText(const Value& value) {
    CBasicString<char16_t> text;
    text = value;  // ints in decimal, doubles as number text, narrow text via UTF-8
    return text;
}

}  // namespace trel::messages_detail

// Appends a record of the given type and number with copies of the parameter
// texts, in order ($PARAM1 is the first).
inline void AddMessage(MessageList& list, int type, int code,
                       std::initializer_list<CBasicString<char16_t>> params = {}) {
    trel::messages_detail::AddRecord(list, type, code, params.begin(), params.end());
}

inline void AddMessage(MessageList& list, int type, int code,
                       const std::vector<CBasicString<char16_t>>& params) {
    trel::messages_detail::AddRecord(list, type, code, params.begin(), params.end());
}

// The same with parameters of any type that CBasicString<char16_t> assigns:
// wide or narrow text, int (decimal) or double (the 16-digit number text).
template <class... Values>
void AddMessageValues(MessageList& list, int type, int code, const Values&... values) {
    AddMessage(list, type, code, {trel::messages_detail::ParamText(values)...});
}

// Appends a new[] copy of the line; the list owns it.
inline void AddDebugLine(DebugList& list, const CBasicString<char16_t>& line) {
    std::unique_ptr<char16_t[]> copy(line.CopyToNewArray());
    list.push_back(copy.get());
    copy.release();
}

// Deletes every record with its parameter texts, then the list itself, and
// sets the caller's pointer to null. A null pointer, or one that points at
// null, does nothing.
inline void ReleaseMessageVector(MessageList** list) noexcept {
    if (list == nullptr || *list == nullptr) return;
    for (MessageRecord* record : **list) trel::messages_detail::DeleteRecord(record);
    delete *list;
    *list = nullptr;
}

// Deletes every line, then the list itself, and sets the caller's pointer to
// null. Also releases a names list. Null as above.
inline void ReleaseDebugVector(DebugList** list) noexcept {
    if (list == nullptr || *list == nullptr) return;
    for (char16_t* line : **list) delete[] line;
    delete *list;
    *list = nullptr;
}
