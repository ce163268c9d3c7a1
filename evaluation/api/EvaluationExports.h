// Internals of the export frame of DoEval and DoSmooth.
#pragma once

#include <exception>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"

// A new record {type 1, number 30000, one parameter: text}; the record takes
// text (a new[] wide text) over, also when the record cannot be built.
MessageRecord* MakeExceptionMessage(char16_t* text);

// Appends MakeExceptionMessage of a wide copy of a narrow text (UTF-8, our
// ANSI code page), or {type 1, number 30001, no parameters}. Neither throws:
// without memory for the record the message is lost.
void RecordCaughtText(MessageList& messages, const char* text) noexcept;
void RecordCaughtOther(MessageList& messages) noexcept;

// Runs body; whatever it throws becomes a record after those already in the
// list: a plain text (the containers' texts) or a standard exception 30000
// with its text, anything else 30001. Answers whether the body threw: the
// call then counts as aborted even when memory ran out for the record.
template <class Body>
bool CatchIntoMessages(MessageList& messages, Body&& body) noexcept {
    try {
        body();
        return false;
    } catch (const char* text) {
        RecordCaughtText(messages, text);
    } catch (const std::exception& e) {
        RecordCaughtText(messages, e.what());
    } catch (...) {
        RecordCaughtOther(messages);
    }
    return true;
}
