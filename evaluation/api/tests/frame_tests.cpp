// The export frame: what is thrown inside becomes a message record after
// those recorded before, and never leaves.
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common/MessageLists.h"
#include "evaluation/api/EvaluationExports.h"
#include "platform/wide_text.h"

namespace {

// The list sits behind a raw pointer because ReleaseMessageVector takes the address of that
// pointer. Releasing in the destructor also covers a fatal assertion that leaves the test early. A
// copied Lists would release the same list twice.
struct Lists {
    MessageList* messages = new MessageList();
    ~Lists() { ReleaseMessageVector(&messages); }
};

// The index is zero-based and not checked against paramCount, so assert the count before calling
// this.
std::u16string Param(const MessageRecord* r, int k) { return r->params[k]; }

}  // namespace

TEST(ExportFrame, ThrownTextsAndStandardExceptionsBecome30000WithTheirText) {
    struct Case {
        void (*body)();
        std::u16string text;
    } cases[] = {
        {[] { throw "Index out of range. Make sure that you pass a one based index!"; },
         u"Index out of range. Make sure that you pass a one based index!"},
        {[] { throw static_cast<char*>(nullptr); }, u""},
        {[] { throw std::runtime_error("Gr\xC3\xB6\xC3\x9F" "e"); }, u"Gr\u00F6\u00DFe"},  // UTF-8 widened
        {[] { throw std::invalid_argument("bad \xFF byte"); }, u"bad \uFFFD byte"},
    };
    for (const Case& c : cases) {
        Lists lists;
        // The earlier record makes the position visible: the caught text must land at index 1
        // while code 10001 stays at index 0.
        AddMessage(*lists.messages, trel::kMessageWarning, 10001, {CBasicString<char16_t>(u"before")});
        CatchIntoMessages(*lists.messages, c.body);
        ASSERT_EQ(lists.messages->size(), 2u);
        const MessageRecord* r = (*lists.messages)[1];
        EXPECT_EQ(r->type, 1);
        EXPECT_EQ(r->code, 30000);
        ASSERT_EQ(r->paramCount, 1);
        EXPECT_EQ(Param(r, 0), c.text);
        EXPECT_EQ((*lists.messages)[0]->code, 10001);
    }
}

TEST(ExportFrame, AnythingElseBecomes30001WithoutParameters) {
    // A local type that is neither a character pointer nor a std::exception; together with the
    // thrown int it reaches the fallback for unknown types.
    struct Unknown {};
    Lists lists;
    CatchIntoMessages(*lists.messages, [] { throw Unknown(); });
    CatchIntoMessages(*lists.messages, [] { throw 42; });
    ASSERT_EQ(lists.messages->size(), 2u);
    for (const MessageRecord* r : *lists.messages) {
        EXPECT_EQ(r->type, 1);
        EXPECT_EQ(r->code, 30001);
        EXPECT_EQ(r->paramCount, 0);
    }
}

TEST(ExportFrame, NothingThrownRecordsNothing) {
    Lists lists;
    bool ran = false;
    // The flag proves that the body was really run, since an empty list alone would also result
    // from skipping it.
    CatchIntoMessages(*lists.messages, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(lists.messages->empty());
}

TEST(ExportFrame, ExceptionMessageTakesTheTextOver) {
    char16_t* text = trel::platform::WideCopyToNew(u"COneBasedArray::Count() invalid pointer");
    MessageRecord* r = MakeExceptionMessage(text);
    EXPECT_EQ(r->type, 1);
    EXPECT_EQ(r->code, 30000);
    ASSERT_EQ(r->paramCount, 1);
    // Pointer equality shows that the record holds the very buffer passed in, so this test must
    // not delete the text itself.
    EXPECT_EQ(r->params[0], text);
    MessageList* list = new MessageList{r};
    ReleaseMessageVector(&list);  // frees the text once
}
