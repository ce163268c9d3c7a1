// Message and debug lists turned into caller-owned arrays and released again,
// and the engine-side list helpers. Run under AddressSanitizer, a leak, a
// double release or a read past an array fails these tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "platform/wide_text.h"
#include "testsupport/TempDir.h"

namespace {

// A message list on the heap, as the engines keep it, released at the end.
struct Lists {
    MessageList* messages = new MessageList;
    DebugList* debug = new DebugList;
    // Runs also when a failed ASSERT returns early from a test. A Lists object must not be copied,
    // because the copy would hold the same two pointers and release them a second time.
    ~Lists() {
        ReleaseMessageVector(&messages);
        ReleaseDebugVector(&debug);
    }
};

class MessageArrays : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue has one entry, for code 10001, with a placeholder for the first parameter.
        // A code without an entry comes out as its own number, as 20013 and 3 do in the tests
        // below.
        const std::vector<unsigned char> bytes = {0xFF, 0xFE, '1', 0, '0', 0, '0', 0, '0', 0, '1', 0, ';', 0,
                                                  'N', 0,    'o', 0, ' ', 0, '$', 0, 'P', 0, 'A', 0, 'R', 0,
                                                  'A', 0,    'M', 0, '1', 0, '\n', 0};
        // InitMessages reports success with 1, while VectorToArrayMessage reports it with 0.
        ASSERT_EQ(InitMessages(trel::platform::Utf8ToUtf16(dir.Write("m.cat", bytes)).c_str()), 1);
    }
    // The catalogue is kept between calls and would otherwise carry over into later tests of this
    // process.
    void TearDown() override { InitMessages(nullptr); }
    trel::testing::TempDir dir;
};

TEST_F(MessageArrays, OneEntryPerRecordInOrder) {
    Lists lists;
    AddMessage(*lists.messages, trel::kMessageWarning, 10001, {u"peak"});
    AddMessage(*lists.messages, trel::kMessageError, 20013);
    // The plain int becomes the text 42 and fills the placeholder just as a string parameter does.
    AddMessageValues(*lists.messages, trel::kMessageWarning, 10001, 42);
    MessageText dummy{};
    MessageText* texts = &dummy;  // must be overwritten
    int count = -1;
    EXPECT_EQ(VectorToArrayMessage(lists.messages, &texts, &count), 0);
    ASSERT_EQ(count, 3);
    ASSERT_NE(texts, nullptr);
    // The types are checked as the plain numbers that callers of the array see: 0 for a warning, 1
    // for an error.
    EXPECT_EQ(texts[0].type, 0);
    EXPECT_EQ(std::u16string(texts[0].text), u"No peak");
    EXPECT_EQ(texts[1].type, 1);
    EXPECT_EQ(std::u16string(texts[1].text), u"20013");
    EXPECT_EQ(std::u16string(texts[2].text), u"No 42");
    // One error between two warnings is enough.
    EXPECT_TRUE(HasAborted(lists.messages));
    FreeMessages(&texts, count);
    EXPECT_EQ(texts, nullptr);
}

TEST_F(MessageArrays, EmptyAndMissingListsGiveNothing) {
    Lists lists;
    MessageText dummy{};
    MessageText* texts = &dummy;
    // The 7 and the dummy address are stale values that the call has to replace with 0 and null,
    // so a caller can pass both on to a loop or to FreeMessages without looking at the list again.
    int count = 7;
    EXPECT_EQ(VectorToArrayMessage(lists.messages, &texts, &count), 0);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 0);
    texts = &dummy;
    count = 7;
    EXPECT_EQ(VectorToArrayMessage(nullptr, &texts, &count), 0);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 0);
    // Nowhere to write: refused, nothing happens.
    AddMessage(*lists.messages, 0, 5);
    // The list now holds a record, so the result 1 comes from the missing output and not from an
    // empty list.
    EXPECT_EQ(VectorToArrayMessage(lists.messages, nullptr, &count), 1);
    EXPECT_EQ(VectorToArrayMessage(lists.messages, &texts, nullptr), 1);
    // Both outputs were already null and 0 from the call before, so this shows that neither
    // refused call handed out an array or reported a record.
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(MessageArrays, NullRecordsAreSkipped) {
    Lists lists;
    lists.messages->push_back(nullptr);
    AddMessage(*lists.messages, trel::kMessageWarning, 3);
    lists.messages->push_back(nullptr);
    MessageText* texts = nullptr;
    int count = 0;
    EXPECT_EQ(VectorToArrayMessage(lists.messages, &texts, &count), 0);
    // Three slots with one record give one entry: the count is that of the records converted, not
    // the size of the list.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(texts[0].text), u"3");
    FreeMessages(&texts, count);
    // The search for an error has to step over the null slots as well.
    EXPECT_FALSE(HasAborted(lists.messages));
}

// The type is matched against 1 and not taken as a scale of severity: {2, -1, 0} does not abort
// although 2 is larger than 1. An empty list and a null list count as not aborted.
TEST(HasAborted, OnlyTypeOneAborts) {
    const struct {
        std::vector<int> types;
        bool aborted;
    } cases[] = {{{0, 0, 1}, true}, {{1}, true}, {{0, 0}, false}, {{}, false}, {{2, -1, 0}, false}};
    for (const auto& c : cases) {
        Lists lists;
        for (int type : c.types) AddMessage(*lists.messages, type, 100);
        EXPECT_EQ(HasAborted(lists.messages), c.aborted);
    }
    EXPECT_FALSE(HasAborted(nullptr));
}

TEST(DebugArrays, CopiesEveryLine) {
    Lists lists;
    AddDebugLine(*lists.debug, u"first \u00e4");
    lists.debug->push_back(nullptr);  // shown as an empty line
    AddDebugLine(*lists.debug, CBasicString<char16_t>(u""));
    AddDebugLine(*lists.debug, CBasicString<char16_t>(2.5));
    char16_t** lines = nullptr;
    int count = 0;
    VectorToArray(lists.debug, &lines, &count);
    // Unlike a null message record, a null line keeps its place, so the array has as many entries
    // as the list and the indexes of both agree.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::u16string(lines[0]), u"first \u00e4");
    EXPECT_NE(lines[0], (*lists.debug)[0]);  // a copy the caller owns
    EXPECT_EQ(std::u16string(lines[1]), u"");
    EXPECT_EQ(std::u16string(lines[2]), u"");
    // 2.5 has the decimal exponent 0, which is not written, so only the sixteen digits remain.
    EXPECT_EQ(std::u16string(lines[3]), u"2.500000000000000");
    FreeDebugMessages(&lines, count);
    EXPECT_EQ(lines, nullptr);
}

TEST(DebugArrays, EmptyAndMissingListsGiveNothing) {
    Lists lists;
    char16_t* dummy[1] = {nullptr};
    // Starts as a non-null address so that the reset to null can be seen.
    char16_t** lines = dummy;
    int count = 3;
    VectorToArray(lists.debug, &lines, &count);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(count, 0);
    lines = dummy;
    VectorToArray(nullptr, &lines, &count);
    EXPECT_EQ(lines, nullptr);
    AddDebugLine(*lists.debug, u"x");
    // VectorToArray returns nothing, so a refused call shows only in what it leaves in the
    // outputs.
    VectorToArray(lists.debug, nullptr, &count);
    VectorToArray(lists.debug, &lines, nullptr);
    EXPECT_EQ(lines, nullptr);
}

TEST(Release, NullPointersDoNothing) {
    // The null pointer has to win over the count: a loop over three entries would read through
    // null. Each release function is tried with a null address and with the address of a null
    // pointer.
    FreeMessages(nullptr, 3);
    MessageText* texts = nullptr;
    FreeMessages(&texts, 3);
    FreeDebugMessages(nullptr, 2);
    char16_t** lines = nullptr;
    FreeDebugMessages(&lines, 2);
    ReleaseMessageVector(nullptr);
    MessageList* messages = nullptr;
    ReleaseMessageVector(&messages);
    ReleaseDebugVector(nullptr);
    DebugList* debug = nullptr;
    ReleaseDebugVector(&debug);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(lines, nullptr);
}

TEST(MessageListHelpers, RecordsOwnCopiesOfTheirParameters) {
    MessageList* messages = new MessageList;
    CBasicString<char16_t> name(u"Pb");
    AddMessage(*messages, trel::kMessageError, 20005, {name, CBasicString<char16_t>(3)});
    AddMessageValues(*messages, trel::kMessageWarning, 10003, name, 7, 0.25, "narrow \xc3\xa4");
    AddMessage(*messages, trel::kMessageWarning, 10004, std::vector<CBasicString<char16_t>>{});
    // Changed only after the records were made; they must still show Pb, which they would not if
    // they pointed into this string.
    name = u"changed";
    ASSERT_EQ(messages->size(), 3u);
    // These references point into records owned by the list and end with ReleaseMessageVector
    // below.
    const MessageRecord& first = *(*messages)[0];
    EXPECT_EQ(first.type, 1);
    EXPECT_EQ(first.code, 20005);
    ASSERT_EQ(first.paramCount, 2);
    EXPECT_EQ(std::u16string(first.params[0]), u"Pb");
    EXPECT_EQ(std::u16string(first.params[1]), u"3");
    const MessageRecord& second = *(*messages)[1];
    ASSERT_EQ(second.paramCount, 4);
    EXPECT_EQ(std::u16string(second.params[0]), u"Pb");
    EXPECT_EQ(std::u16string(second.params[1]), u"7");
    EXPECT_EQ(std::u16string(second.params[2]), u"2.500000000000000e-001");
    EXPECT_EQ(std::u16string(second.params[3]), u"narrow \u00e4");
    const MessageRecord& third = *(*messages)[2];
    EXPECT_EQ(third.paramCount, 0);
    // Without parameters there is no array at all, so code that reads params has to go by
    // paramCount.
    EXPECT_EQ(third.params, nullptr);
    ReleaseMessageVector(&messages);
    EXPECT_EQ(messages, nullptr);
}

}  // namespace
