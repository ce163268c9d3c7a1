// The built libTrelCommonDLL.so used across the library boundary, as the
// engines and bridges use it: its own catalogue, its own heap, and the
// exception of CompareDouble caught by the caller.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "platform/wide_text.h"
#include "testsupport/LoadedLibrary.h"
#include "testsupport/TempDir.h"

namespace {

// Looks up exports by name in the loaded shared library and calls them through typed pointers, so
// these calls run the library's code. The library is loaded with each fixture object, and a failed
// load stops the test in SetUp before its body runs. Message records are added and released with
// directly called list helpers, while the text arrays made from them are both created and freed
// through the library's exports.
class Library : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library.Loaded()) << dlerror(); }
    template <class F>
    F* Get(const char* name) {
        // F is a function type taken with decltype from the header's declaration, so the pointer
        // follows a changed signature there.
        return library.Find<F>(name);
    }
    trel::testing::LoadedLibrary library{trel::testing::BuiltLibrary("libTrelCommonDLL.so"), "TRELCOMMON_4"};
};

TEST_F(Library, CompareDoubleThrowsAcrossTheBoundary) {
    auto* compareDouble = Get<decltype(CompareDouble)>("CompareDouble");
    ASSERT_NE(compareDouble, nullptr);
    EXPECT_EQ(compareDouble(u"1.0", u"1.00000000000001", 15), 0);
    try {
        compareDouble(u"5", u"3.0", 15);
        // A call that returns must fail too, otherwise the test would pass with nothing thrown.
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid Value. Double expected.");
    }
}

TEST_F(Library, MessagesComeBackFromTheLibrarysOwnCatalogue) {
    auto* initMessages = Get<decltype(InitMessages)>("InitMessages");
    auto* vectorToArrayMessage = Get<decltype(VectorToArrayMessage)>("VectorToArrayMessage");
    auto* freeMessages = Get<decltype(FreeMessages)>("FreeMessages");
    auto* hasAborted = Get<decltype(HasAborted)>("HasAborted");
    ASSERT_TRUE(initMessages && vectorToArrayMessage && freeMessages && hasAborted);

    trel::testing::TempDir dir;
    const std::vector<unsigned char> bytes = {0xFF, 0xFE, '9', 0, ';', 0, 'n', 0, 'i', 0, 'n', 0, 'e', 0, ' ', 0,
                                              '$', 0,    'P', 0, 'A', 0, 'R', 0, 'A', 0, 'M', 0, '1', 0};
    ASSERT_EQ(initMessages(trel::platform::Utf8ToUtf16(dir.Write("m.cat", bytes)).c_str()), 1);

    MessageList* messages = new MessageList;
    AddMessage(*messages, trel::kMessageError, 9, {u"lives"});
    MessageText* texts = nullptr;
    int count = 0;
    EXPECT_EQ(vectorToArrayMessage(messages, &texts, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(texts[0].text), u"nine lives");
    EXPECT_TRUE(hasAborted(messages));
    // The array goes back through the library that allocated it, with the count from the
    // conversion.
    freeMessages(&texts, count);
    EXPECT_EQ(texts, nullptr);
    ReleaseMessageVector(&messages);
    // InitMessages keeps its state between calls, so the catalogue of this test is not left in
    // use.
    initMessages(nullptr);
}

}  // namespace
