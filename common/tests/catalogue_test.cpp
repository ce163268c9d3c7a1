// The message catalogue: loading UTF-16 catalogue files and composing the
// texts of message records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "common/MessageCatalogue.h"
#include "common/MessageLists.h"
#include "common/TrelCommonDLL.h"
#include "platform/wide_text.h"
#include "testsupport/TempDir.h"
#include "testsupport/Utf16File.h"

namespace {

using trel::platform::Utf8ToUtf16;

enum class Order { Little, Big };

// The units of text as bytes, after the mark FEFF (unless withMark is false).
std::vector<unsigned char> Utf16(const std::u16string& text, Order order = Order::Little, bool withMark = true) {
    std::vector<unsigned char> bytes;
    auto put = [&](char16_t u) {
        const auto lo = static_cast<unsigned char>(u & 0xFF), hi = static_cast<unsigned char>(u >> 8);
        if (order == Order::Little) {
            bytes.push_back(lo);
            bytes.push_back(hi);
        } else {
            bytes.push_back(hi);
            bytes.push_back(lo);
        }
    };
    if (withMark) put(0xFEFF);
    for (char16_t u : text) put(u);
    return bytes;
}

// The text that a record of this number and these parameters shows.
std::u16string Shown(int code, std::initializer_list<CBasicString<char16_t>> params = {}) {
    MessageList list;
    AddMessage(list, trel::kMessageWarning, code, params);
    MessageText* texts = nullptr;
    int count = 0;
    EXPECT_EQ(VectorToArrayMessage(&list, &texts, &count), 0);
    std::u16string shown;
    if (count == 1 && texts != nullptr) shown = texts[0].text;
    else ADD_FAILURE() << "no text for " << code;
    FreeMessages(&texts, count);
    MessageList* owned = new MessageList(std::move(list));
    ReleaseMessageVector(&owned);
    return shown;
}

class Catalogue : public ::testing::Test {
protected:
    void TearDown() override { InitMessages(nullptr); }  // the catalogue is process-wide

    int Load(const std::vector<unsigned char>& bytes, const std::string& name = "messages.cat") {
        return InitMessages(Utf8ToUtf16(dir.Write(name, bytes)).c_str());
    }

    trel::testing::TempDir dir;
};

TEST_F(Catalogue, LoadsNumberedLinesAndFillsParameters) {
    ASSERT_EQ(Load(Utf16(u"10000;First text\r\n\r\n  10001 ; Second $PARAM1 and $PARAM2 \r\n;nothing\r\n")), 1);
    EXPECT_EQ(trel::common::MessageCatalogue().size(), 2u);
    EXPECT_EQ(Shown(10000), u"First text");
    EXPECT_EQ(Shown(10001), u"Second $PARAM1 and $PARAM2");  // no parameters: unchanged
    EXPECT_EQ(Shown(10001, {u"a", u"b"}), u"Second a and b");
    EXPECT_EQ(Shown(20013), u"20013");                        // not in the catalogue
    EXPECT_EQ(Shown(-5), u"-5");
}

TEST_F(Catalogue, IgnoresLinesThatAreNoEntry) {
    ASSERT_EQ(Load(Utf16(u"0;zero\nabc;x\n12;\n13; \nno semicolon\n;9\n5;early\n5;later\n"
                         u"7;a;b\n -3 ;negative\n+8;\tplus\t\n 9x;prefix\n")), 1);
    const auto& catalogue = trel::common::MessageCatalogue();
    EXPECT_EQ(catalogue.count(0), 0u);
    EXPECT_EQ(catalogue.count(12), 0u);      // ';' last: ignored
    EXPECT_EQ(catalogue.at(13), u"");        // stored empty ...
    EXPECT_EQ(Shown(13), u"13");             // ... and shown as its number
    EXPECT_EQ(Shown(5), u"later");           // the later line wins
    EXPECT_EQ(Shown(7), u"a;b");             // further ';' belong to the text
    EXPECT_EQ(Shown(-3), u"negative");
    EXPECT_EQ(Shown(8), u"plus");
    EXPECT_EQ(Shown(9), u"prefix");          // reading stops at the first non-digit
    EXPECT_EQ(catalogue.size(), 6u);
}

TEST_F(Catalogue, AcceptsEveryMixOfLineEnds) {
    const std::u16string ends[] = {u"\r", u"\n", u"\r\n", u"\n\r", u"\r\r\n\n"};
    for (const std::u16string& end : ends) {
        ASSERT_EQ(Load(Utf16(u"1;one" + end + u"2;two" + end + u"3;three" + end)), 1);
        EXPECT_EQ(trel::common::MessageCatalogue().size(), 3u);
        EXPECT_EQ(Shown(1), u"one");
        EXPECT_EQ(Shown(2), u"two");
        EXPECT_EQ(Shown(3), u"three");
    }
}

TEST_F(Catalogue, ParsesALastLineWithoutLineEnd) {
    ASSERT_EQ(Load(Utf16(u"1;one\n2;last")), 1);
    EXPECT_EQ(Shown(2), u"last");
    ASSERT_EQ(Load(Utf16(u"3;only line")), 1);
    EXPECT_EQ(Shown(3), u"only line");
}

TEST_F(Catalogue, KeepsNonAsciiText) {
    const std::u16string text = u"Grenzwert \u00fcberschritten: 5 \u00b5A \u65e5\u672c \U0001F600";
    ASSERT_EQ(Load(Utf16(u"10002;" + text + u"\n")), 1);
    EXPECT_EQ(Shown(10002), text);
}

// A mark 0xFFFE (as read little-endian) is a big-endian file: its units are
// swapped, not read as little-endian garbage.
TEST_F(Catalogue, DecodesABigEndianFile) {
    const std::u16string content = u"10000;Big-endian \u00e4\u20ac \U0001F600\r\n10001;Second\r\n";
    ASSERT_EQ(Load(Utf16(content, Order::Big)), 1);
    EXPECT_EQ(Shown(10000), u"Big-endian \u00e4\u20ac \U0001F600");
    EXPECT_EQ(Shown(10001), u"Second");
}

// Every chunk of a big-endian file is swapped, not only the first, and lines
// carried across the chunk boundaries keep their non-ASCII units.
TEST_F(Catalogue, DecodesEveryChunkOfABigEndianFile) {
    std::u16string content;
    for (int i = 1; i <= 400; ++i)
        content += trel::platform::WideFromInt(i) + u";\u00e4\u20ac " + trel::platform::WideFromInt(i * 7) + u"\r\n";
    ASSERT_GT(content.size(), 4 * trel::common::kChunkUnits);
    ASSERT_EQ(Load(Utf16(content, Order::Big)), 1);
    ASSERT_EQ(trel::common::MessageCatalogue().size(), 400u);
    for (int i = 1; i <= 400; ++i)
        ASSERT_EQ(Shown(i), u"\u00e4\u20ac " + trel::platform::WideFromInt(i * 7)) << i;
}

TEST_F(Catalogue, RefusesFilesWithoutMark) {
    const std::vector<unsigned char> files[] = {
        Utf16(u"10000;No mark\n", Order::Little, false),
        {},                        // empty
        {0xFF},                    // half a unit
        {0xEF, 0xBB, 0xBF, '1', ';', 'x', '\n'},  // UTF-8 with its mark
    };
    for (const auto& bytes : files) {
        ASSERT_EQ(Load(Utf16(u"10000;Loaded before\n")), 1);
        EXPECT_EQ(Load(bytes), 0);
        EXPECT_TRUE(trel::common::MessageCatalogue().empty());
        EXPECT_EQ(Shown(10000), u"10000");
    }
    EXPECT_EQ(Load(Utf16(u"")), 1);  // a mark alone is a valid, empty catalogue
    EXPECT_TRUE(trel::common::MessageCatalogue().empty());
}

TEST_F(Catalogue, ReloadReplacesTheWholeCatalogue) {
    ASSERT_EQ(Load(Utf16(u"10000;Old\n10001;Old too\n"), "a.cat"), 1);
    ASSERT_EQ(Load(Utf16(u"10001;New\n"), "b.cat"), 1);
    EXPECT_EQ(Shown(10000), u"10000");
    EXPECT_EQ(Shown(10001), u"New");
    EXPECT_EQ(InitMessages(Utf8ToUtf16(dir.File("missing.cat")).c_str()), 0);
    EXPECT_TRUE(trel::common::MessageCatalogue().empty());
    ASSERT_EQ(Load(Utf16(u"1;x\n")), 1);
    EXPECT_EQ(InitMessages(nullptr), 0);
    EXPECT_EQ(InitMessages(u""), 0);
    EXPECT_TRUE(trel::common::MessageCatalogue().empty());
}

TEST_F(Catalogue, OpensANonAsciiPath) {
    const std::string name = "Katalog \xc3\xa4\xc3\xb6\xc3\xbc \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.cat";
    const std::u16string wide = Utf8ToUtf16(dir.Write(name, Utf16(u"10000;Found\n")));
    ASSERT_NE(wide.find(u"\u00e4\u00f6\u00fc \u65e5\u672c \U0001F600"), std::u16string::npos);
    EXPECT_EQ(InitMessages(wide.c_str()), 1);
    EXPECT_EQ(Shown(10000), u"Found");
}

// Neither can be read as a file; the FIFO must not block the open or a read.
TEST_F(Catalogue, RefusesADirectoryAndAFifo) {
    ASSERT_EQ(Load(Utf16(u"1;x\n")), 1);
    EXPECT_EQ(InitMessages(Utf8ToUtf16(dir.path()).c_str()), 0);
    EXPECT_TRUE(trel::common::MessageCatalogue().empty());
    const std::string fifo = dir.File("pipe.cat");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(Load(Utf16(u"1;x\n")), 1);
    EXPECT_EQ(InitMessages(Utf8ToUtf16(fifo).c_str()), 0);
    EXPECT_TRUE(trel::common::MessageCatalogue().empty());
}

// The exported path ends at its first NUL, but a path that reaches the load
// with a NUL inside names no file: the part before the NUL (a catalogue here)
// must not be opened in its place.
TEST_F(Catalogue, RefusesAPathHoldingANul) {
    const std::string file = dir.Write("named.cat", Utf16(u"10000;Found\n"));
    const std::string cases[] = {file + std::string(1, '\0') + ".nonexistent", file + std::string(1, '\0')};
    for (const std::string& path : cases) {
        ASSERT_EQ(Load(Utf16(u"1;x\n")), 1);
        EXPECT_FALSE(trel::common::LoadMessageCatalogue(path));
        EXPECT_TRUE(trel::common::MessageCatalogue().empty());
    }
    EXPECT_TRUE(trel::common::LoadMessageCatalogue(file));
    EXPECT_EQ(Shown(10000), u"Found");
}

// The number is a 32-bit long: beyond the range it saturates, so 2^32 + 10000
// cannot land on message 10000.
TEST_F(Catalogue, NumbersBeyondThe32BitRangeSaturate) {
    ASSERT_EQ(Load(Utf16(u"4294977296;Too big\n-4294977296;Too small\n99999999999999999999;Huge\n")), 1);
    EXPECT_EQ(Shown(10000), u"10000");
    EXPECT_EQ(Shown(-10000), u"-10000");
    EXPECT_EQ(Shown(INT_MAX), u"Huge");  // the later saturated line wins
    EXPECT_EQ(Shown(INT_MIN), u"Too small");
}

// A NUL unit ends a line like CR or LF: the rest of the line and of the file
// are still read, and no text carries a NUL.
TEST_F(Catalogue, ANulUnitEndsALine) {
    std::u16string content = u"10000;Fi";
    content.push_back(u'\0');
    content += u"rst\n10001;Second";
    content.push_back(u'\0');
    content += u"\n7;after";
    ASSERT_EQ(Load(Utf16(content)), 1);
    EXPECT_EQ(Shown(10000), u"Fi");
    EXPECT_EQ(Shown(10001), u"Second");
    EXPECT_EQ(Shown(7), u"after");
}

// The file is read in chunks of 1023 units after the mark, so the first
// boundary lies between file units 1023 and 1024. A line that starts at any
// place around it, however short its first piece, is joined across it.
TEST_F(Catalogue, JoinsALineAcrossTheFirstChunkBoundary) {
    for (int start = 1016; start <= 1026; ++start) {
        // Unit 0 is the mark; the filler line ends with LF at unit start - 1.
        const int fillerUnits = start - 1 - 1;  // without its LF
        std::u16string filler = u"1;";
        filler.append(static_cast<std::size_t>(fillerUnits - 2), u'f');
        const std::u16string crossing = u"77;Crossing the boundary";
        const std::u16string content = filler + u"\n" + crossing + u"\n78;After\n";
        ASSERT_EQ(Load(Utf16(content)), 1) << start;
        EXPECT_EQ(Shown(1), filler.substr(2)) << start;
        EXPECT_EQ(Shown(77), u"Crossing the boundary") << start;
        EXPECT_EQ(Shown(78), u"After") << start;
        EXPECT_EQ(trel::common::MessageCatalogue().size(), 3u) << start;
    }
}

TEST_F(Catalogue, SplitsACrLfPairAcrossTheBoundary) {
    // CR is file unit 1023, the last of the first chunk; LF is unit 1024.
    std::u16string first = u"1;";
    first.append(1023 - 1 - 2, u'x');
    ASSERT_EQ(Load(Utf16(first + u"\r\n2;next\r\n")), 1);
    EXPECT_EQ(Shown(1), first.substr(2));
    EXPECT_EQ(Shown(2), u"next");
    EXPECT_EQ(trel::common::MessageCatalogue().size(), 2u);
}

TEST_F(Catalogue, ReadsAFileOfManyChunks) {
    std::u16string content;
    for (int i = 1; i <= 600; ++i)
        content += std::u16string(u"\r\n") + trel::platform::WideFromInt(i) + u";Text " +
                   trel::platform::WideFromInt(i * 3);
    ASSERT_GT(content.size(), 6 * trel::common::kChunkUnits);
    ASSERT_EQ(Load(Utf16(content)), 1);
    ASSERT_EQ(trel::common::MessageCatalogue().size(), 600u);
    for (int i = 1; i <= 600; ++i) ASSERT_EQ(Shown(i), u"Text " + trel::platform::WideFromInt(i * 3)) << i;
}

// A line far longer than a chunk is carried from chunk to chunk. Carrying it
// by copying and searching the whole rest again for every chunk made the
// load quadratic (a 4 MB line took 14 s); this 32 MB file took a quarter of
// an hour and so ran into the test timeout, and now loads in well under one.
TEST_F(Catalogue, ALineOfManyMegabytesLoadsInLinearTime) {
    const std::size_t longUnits = std::size_t{16} << 20;
    struct Case {
        const char* what;
        std::u16string before, after;
        std::size_t entries;
    } cases[] = {
        {"the last line, without a line end", u"5;five\r\n", u"", 2},
        {"a line in the middle", u"", u"\r\n7;seven", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string content = c.before + u"12;";
        content.append(longUnits, u'x');
        content += c.after;
        ASSERT_EQ(Load(Utf16(content)), 1);
        content.clear();
        content.shrink_to_fit();
        const trel::common::Catalogue loaded = trel::common::MessageCatalogue();
        EXPECT_EQ(loaded.size(), c.entries);
        ASSERT_EQ(loaded.count(12), 1u);
        EXPECT_EQ(loaded.at(12).size(), longUnits);
        EXPECT_EQ(loaded.at(12).find_first_not_of(u'x'), std::u16string::npos);
        if (!c.before.empty()) {
            EXPECT_EQ(loaded.at(5), u"five");
        }
        if (!c.after.empty()) {
            EXPECT_EQ(loaded.at(7), u"seven");
        }
    }
}

TEST(SplitLines, ReturnsTheUnfinishedRest) {
    std::vector<std::u16string> lines;
    EXPECT_EQ(trel::common::SplitLines(u"a\r\nb\n\nc", lines), u"c");
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a", u"b"}));
    lines.clear();
    EXPECT_EQ(trel::common::SplitLines(u"x\n", lines), u"");
    EXPECT_EQ(trel::common::SplitLines(u"", lines), u"");
    EXPECT_EQ(trel::common::SplitLines(u"y", lines), u"y");  // a single-character piece is a rest too
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"x"}));
}

class Composition : public Catalogue {};

// The highest number goes first, so $PARAM1 never takes the start of
// $PARAM10; a parameter text is inserted as it is, never scanned again.
TEST_F(Composition, FillsHighPlaceholdersFirst) {
    ASSERT_EQ(Load(Utf16(u"1;$PARAM1-$PARAM10-$PARAM2-$PARAM11\n2;<$PARAM2|$PARAM1|$PARAM0|$PARAM01|$PARAM>\n"
                         u"3;$PARAM1$PARAM1$PARAM$PARAM3\n")), 1);
    EXPECT_EQ(Shown(1, {u"p1", u"p2", u"p3", u"p4", u"p5", u"p6", u"p7", u"p8", u"p9", u"p10"}),
              u"p1-p10-p2-p11");  // no 11th parameter: $PARAM1 and a 1
    EXPECT_EQ(Shown(2, {u"a", u"b"}), u"<b|a|$PARAM0|$PARAM01|$PARAM>");
    EXPECT_EQ(Shown(2, {u"$PARAM1", u"$PARAM2"}), u"<$PARAM2|$PARAM1|$PARAM0|$PARAM01|$PARAM>");
    EXPECT_EQ(Shown(3, {u"x"}), u"xx$PARAM$PARAM3");
    EXPECT_EQ(Shown(3, {u""}), u"$PARAM$PARAM3");
}

TEST_F(Composition, MissingParametersAreEmpty) {
    ASSERT_EQ(Load(Utf16(u"1;[$PARAM1][$PARAM2]\n2;$PARAM1\n")), 1);
    char16_t first[] = u"one";
    char16_t* params[] = {first, nullptr};
    MessageRecord nullEntry{0, 1, params, 2};
    EXPECT_EQ(trel::common::ComposeMessageText(nullEntry), u"[one][]");
    MessageRecord noArray{0, 1, nullptr, 2};
    EXPECT_EQ(trel::common::ComposeMessageText(noArray), u"[][]");
    MessageRecord negative{0, 1, params, -4};
    EXPECT_EQ(trel::common::ComposeMessageText(negative), u"[$PARAM1][$PARAM2]");
    // A text that becomes empty shows the number.
    EXPECT_EQ(Shown(2, {u""}), u"2");
}

}  // namespace

namespace {

// Two loaders replace the catalogue over and over while four threads compose
// texts: every text comes whole from one of the two catalogues (a reload
// never frees an entry while a text is being composed, and never shows a
// half-loaded table), and the last load wins.
TEST(CatalogueUnderThreads, ReloadsRacingWithTextsGiveOneCatalogueOrTheOther) {
    trel::testing::TempDir dir;
    const std::string first = dir.File("first.txt");
    const std::string second = dir.File("second.txt");
    // Many entries, so that a load takes long enough to overlap the readers.
    std::u16string a, b;
    for (int n = 1; n <= 400; ++n) {
        a += Utf8ToUtf16(std::to_string(n) + ";first $PARAM1 of " + std::to_string(n) + "\r\n");
        b += Utf8ToUtf16(std::to_string(n) + ";second $PARAM1 of " + std::to_string(n) + "\n");
    }
    ASSERT_TRUE(trel::testing::WriteUtf16File(first, a));
    ASSERT_TRUE(trel::testing::WriteUtf16File(second, b));
    const std::u16string firstPath = Utf8ToUtf16(first), secondPath = Utf8ToUtf16(second);
    ASSERT_EQ(InitMessages(firstPath.c_str()), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int loader = 0; loader < 2; ++loader) {
        threads.emplace_back([&, loader] {
            for (int i = 0; i < 60; ++i)
                if (InitMessages(((i + loader) % 2 == 0 ? firstPath : secondPath).c_str()) != 1) ++wrong;
        });
    }
    for (int reader = 0; reader < 4; ++reader) {
        threads.emplace_back([&, reader] {
            for (int i = 0; !stop.load() || i < 200; ++i) {
                const int code = 1 + (i * 7 + reader) % 400;
                MessageList list;
                AddMessage(list, trel::kMessageWarning, code, {CBasicString<char16_t>(u"x")});
                AddMessage(list, trel::kMessageError, code, {CBasicString<char16_t>(u"y")});
                MessageText* texts = nullptr;
                int count = 0;
                VectorToArrayMessage(&list, &texts, &count);
                const std::string tail = " of " + std::to_string(code);
                for (int k = 0; k < count; ++k) {
                    const std::string shown = trel::platform::Utf16ToUtf8(texts[k].text);
                    const std::string p = k == 0 ? "x" : "y";
                    if (shown != "first " + p + tail && shown != "second " + p + tail) ++wrong;
                }
                if (count != 2) ++wrong;
                FreeMessages(&texts, count);
                MessageList* owned = new MessageList(std::move(list));
                ReleaseMessageVector(&owned);
            }
        });
    }
    threads[0].join();
    threads[1].join();
    stop = true;
    for (std::size_t t = 2; t < threads.size(); ++t) threads[t].join();
    EXPECT_EQ(wrong.load(), 0);

    // Last writer wins, also for a failed load: it leaves the catalogue empty.
    ASSERT_EQ(InitMessages(secondPath.c_str()), 1);
    EXPECT_EQ(Shown(7, {u"z"}), u"second z of 7");
    EXPECT_EQ(InitMessages(u""), 0);
    EXPECT_EQ(Shown(7, {u"z"}), u"7");
}

}  // namespace
