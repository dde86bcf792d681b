#include "chunkfiles/IFFPathSelect.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TIFFStream.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::TOpenIFF;

std::string Form(const std::string &group, const std::string &type, const std::string &body)
{
    return Chunk(group, type + body);
}

// RIFF.DESK { NAME "abc", RIFF.AWG  { NAME "g1", RIFF.INST {} }, RIFF.GRPH { NAME "abc",
// NAME "xyz" }, RIFF.AWG  { RIFF.INST {}, RIFF.INST {} }, LIST.AWG  {} }
const std::string kDesktop =
    Form("RIFF",
         "DESK",
         Chunk("NAME", "abc") + Form("RIFF", "AWG ", Chunk("NAME", "g1") + Form("RIFF", "INST", ""))
             + Form("RIFF", "GRPH", Chunk("NAME", "abc") + Chunk("NAME", "xyz"))
             + Form("RIFF", "AWG ", Form("RIFF", "INST", "") + Form("RIFF", "INST", ""))
             + Form("LIST", "AWG ", ""));

class IFFPathSelectTest : public ::testing::Test
{
protected:
    PChunkItem Desk() { return File.IFF->GetChunk(File.IFF->Root(), 0); }
    PChunkItem Child(PChunkItem item, int index) { return File.IFF->GetChunk(item, index); }

    // "ID.TYPE" or "ID" per selected chunk, joined by blanks.
    std::string Select(const std::string &path, std::vector<PChunkItem> contexts = {})
    {
        if (contexts.empty()) {
            contexts.push_back(Desk());
        }
        std::string names;
        for (PChunkItem item : IFFPathSelect(File.IFF, contexts, path)) {
            names += names.empty() ? "" : " ";
            names += std::string(item->sID.Chars.data(), 4);
            if (item->sTypeID != TFourChars()) {
                names += "." + std::string(item->sTypeID.Chars.data(), 4);
            }
            names += "@" + std::to_string(item->nPosition);
        }
        return names;
    }

    TOpenIFF File{kDesktop};
};

TEST_F(IFFPathSelectTest, SelectsByAxisNodeTestAndPredicate)
{
    // Positions: DESK 0, NAME 12, AWG 24, its NAME 36, INST 46, GRPH 58, NAME 70, NAME 82,
    // AWG 94, INST 106, INST 118, LIST 130.
    struct TCase
    {
        const char *Path;
        const char *Expected;
    };
    const TCase cases[] = {
        {"/RIFFDESK/RIFFAWG ", "RIFF.AWG @24 RIFF.AWG @94"},
        {"RIFF*", "RIFF.AWG @24 RIFF.GRPH@58 RIFF.AWG @94"},
        {"*", "RIFF.AWG @24 RIFF.GRPH@58 RIFF.AWG @94 LIST.AWG @130"},
        {"*AWG ", "RIFF.AWG @24 RIFF.AWG @94 LIST.AWG @130"},
        {"@*", "NAME@12"},
        {"RIFF*/@NAME", "NAME@36 NAME@70 NAME@82"},
        {"//RIFFINST[1]", "RIFF.INST@46 RIFF.INST@106"},
        {"//RIFFINST", "RIFF.INST@46 RIFF.INST@106 RIFF.INST@118"},
        {"descendant::RIFFINST[2]", "RIFF.INST@106"},
        {"RIFF*[5]", ""},
        {"RIFF*[2]", "RIFF.GRPH@58"},
        {"RIFF*[@NAME='abc']", "RIFF.GRPH@58"},
        {"RIFF*[@NAME={616263}]", "RIFF.GRPH@58"},
        {"RIFF*[@NAME!='abc']", "RIFF.AWG @24 RIFF.GRPH@58"},
        {"RIFF*[not(@NAME)]", "RIFF.AWG @94"},
        {"RIFF*[boolean(RIFFINST)]", "RIFF.AWG @24 RIFF.AWG @94"},
        {"RIFF*[@NAME='g1' or RIFFINST[2]]", "RIFF.AWG @24 RIFF.AWG @94"},
        {"RIFF*[@NAME=../@NAME]", "RIFF.GRPH@58"},
        {"RIFF*[@NAME!=../@NAME]", "RIFF.AWG @24 RIFF.GRPH@58"},
        {"RIFF*[@NAME=raw(6731)]", "RIFF.AWG @24"},
        {"RIFFAWG |RIFFAWG [1]|RIFFGRPH", "RIFF.AWG @24 RIFF.GRPH@58 RIFF.AWG @94"},
        {"(RIFFAWG )/RIFFINST", "RIFF.INST@46 RIFF.INST@106 RIFF.INST@118"},
        {"RIFFGRPH/following-sibling::*", "RIFF.AWG @94 LIST.AWG @130"},
        {"LISTAWG /following-sibling::*", ""},
        {"RIFFGRPH/preceding-sibling::*[1]", "RIFF.AWG @24"},
        {"RIFFGRPH/following::RIFFINST", "RIFF.INST@106 RIFF.INST@118"},
        {"RIFFGRPH/preceding::*[2]", "RIFF.AWG @24"},
        {"RIFFAWG /RIFFINST/ancestor::*", "RIFF.ROOT@-12 RIFF.DESK@0 RIFF.AWG @24 RIFF.AWG @94"},
        {"RIFFAWG /RIFFINST/ancestor-or-self::RIFFAWG ", "RIFF.AWG @24 RIFF.AWG @94"},
        {"RIFFAWG /RIFFINST/parent::*[2]", ""},
        {"RIFFAWG /RIFFINST/..", "RIFF.AWG @24 RIFF.AWG @94"},
        {"self::RIFFDESK", "RIFF.DESK@0"},
        {"descendant-or-self::RIFFDESK", "RIFF.DESK@0"},
        {"attribute::NAME", "NAME@12"},
        {"child::RIFFGRPH/.", "RIFF.GRPH@58"},
        {"..", "RIFF.ROOT@-12"},
        {"", ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Select(c.Path), c.Expected);
    }
}

TEST_F(IFFPathSelectTest, WideLiteralsAndTypedLiterals)
{
    TOpenIFF file(Form("RIFF", "TEST", Chunk("WIDE", "a\0b\0c\0"s) + Chunk("LONG", "\x05\0\0\0"s)));
    PChunkItem test = file.IFF->GetChunk(file.IFF->Root(), 0);
    const std::vector<PChunkItem> root{file.IFF->Root()};
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "RIFFTEST[@WIDE=<abc>]"), std::vector{test});
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "RIFFTEST[@WIDE='abc']").size(), 0u);
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "RIFFTEST[@LONG=int32(5)]"), std::vector{test});
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "RIFFTEST[@LONG=int16(5)]").size(), 0u);
}

TEST_F(IFFPathSelectTest, ErrorsNameTheExpressionAndPosition)
{
    struct TCase
    {
        const char *Path;
        const char *Message;
    };
    const TCase cases[] = {
        {"RIFFDESKNAME",
         "Invalid IFF path: \"RIFFDESKNAME\". Invalid character \"N\" at postion 9 after "
         "element or attribute ID."},
        {"RIFF/NAME",
         "Invalid IFF path: \"RIFF/NAME\". Invalid character \"/\" in Type ID at postion 5."},
        {"RIFF",
         "Invalid IFF path: \"RIFF\". Path is too short to find Type ID starting at postion 5."},
        {"/aIFF", "Invalid IFF path: \"/aIFF\". Invalid character \"a\" in Group ID at postion 2."},
        {"@NA",
         "Invalid IFF path: \"@NA\". Path is too short to find Group ID starting at postion 2."},
        {"RIFF*[NAME='abc']",
         "Invalid IFF path: \"NAME\". Path is too short to find Type ID starting at postion 5."},
        {"child::",
         "Invalid IFF path: \"child::\". Node test expected but not found at postion 8."},
        {"namespace::x", "Invalid IFF path: \"namespace::x\". Namespaces are not supported."},
        {"RIFF*[(@NAME]", "Invalid IFF path: \"(@NAME\". \"(\" at postion 1 could not be matched"},
        {"RIFF*[1", "Invalid IFF path: \"RIFF*[1\". \"[\" at postion 6 could not be matched"},
        {"RIFF*[0]", "Invalid IFF path: \"RIFF*[0]\". position() should be >= 1, but is 0."},
        {"RIFF*[-3]", "Invalid IFF path: \"RIFF*[-3]\". position() should be >= 1, but is -3."},
        {"RIFF*[@NAME='abc]",
         "Invalid IFF path: \"RIFF*[@NAME='abc]\". String 'abc should end with a \"'\"."},
        {"RIFF*[@NAME=<abc]",
         "Invalid IFF path: \"RIFF*[@NAME=<abc]\". 'Unicode' string <abc should end with a "
         "\">\"."},
        {"RIFF*[@NAME={61626}]",
         "Invalid IFF path: \"RIFF*[@NAME={61626}]\". {61626} does not end on \"}\" or contains "
         "an odd number of characters."},
        {"RIFF*[@NAME={6x}]",
         "Invalid IFF path: \"RIFF*[@NAME={6x}]\". {6x} contains non-hexadecimal characters."},
        {"RIFF*[@NAME=int8(300)]",
         "Invalid IFF path: \"RIFF*[@NAME=int8(300)]\". String 300 raised conversion error "
         "\"Invalid data, not within data type range\"."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Path);
        try {
            Select(c.Path);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidPath &error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
}

TEST_F(IFFPathSelectTest, StreamAndContextsMayBeNil)
{
    const std::vector<PChunkItem> contexts{nullptr, Desk()};
    EXPECT_EQ(IFFPathSelect(nullptr, contexts, "RIFF*[2]").size(), 1u);
    EXPECT_THROW(IFFPathSelect(nullptr, contexts, "RIFF*[@NAME='abc']"), EInvalidPath);
}

TEST_F(IFFPathSelectTest, DeepNestingIsRefused)
{
    const std::string deep = std::string(100, '(') + "RIFF*" + std::string(100, ')');
    const std::string shallow = std::string(8, '(') + "RIFF*" + std::string(8, ')');
    EXPECT_EQ(Select(shallow), Select("RIFF*"));
    std::string predicates = "RIFF*";
    std::string closing;
    for (int i = 0; i < 100; ++i) {
        predicates += "[not(";
        closing += ")]";
    }
    for (const std::string &path : {deep, predicates + "@NAME" + closing}) {
        try {
            Select(path);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidPath &error) {
            EXPECT_NE(std::string(error.what()).find("Nesting is too deep at postion"),
                      std::string::npos);
        }
    }
}

// Each predicate of this path starts with a descendant step, so the work multiplies with
// every level although the nesting stays within its limit; without a bound it ran for
// minutes over the small desktop.
const std::string kNestedDescendantPredicates =
    "//[//[[///.[//[[///*///./[[///]/[[///.[//[[///.]/../*LONG/*//../*/]]]]]]]]]]]]]]]]]]]]]"
    "]]]]]]]]]]]]*///./[[///]]/../*/]/../*/*/\xff\xff/]../*/*IPRG/]]\xd1\xa4\xd0\xcd"
    "/../*/*]/../*/]/../*/*//]../*/*IPRG/]]\xd1\xa4\xd0\xcd/../*/*//.\xff\xff_\xf0\x00"
    "^{).]/]"s;

TEST_F(IFFPathSelectTest, AQueryThatNeedsTooMuchWorkIsRefused)
{
    ASSERT_EQ(kNestedDescendantPredicates.size(), 212u);
    // The desktop has 13 chunks with its virtual root.
    const std::string expected = "The query needs too much work: more than "
                                 + std::to_string(kIFFPathBaseWork + 13 * kIFFPathWorkPerChunk)
                                 + " steps over the chunks.";
    for (PChunkItem context : {File.IFF->Root(), Desk()}) {
        try {
            Select(kNestedDescendantPredicates, {context});
            ADD_FAILURE() << "no error";
        } catch (const EInvalidPath &error) {
            // The whole path is named; what() would end at its zero byte.
            const std::string message = WideToUtf8(error.Message());
            EXPECT_EQ(message.rfind("Invalid IFF path: \"//[//[[///.[//[[///*", 0), 0u);
            EXPECT_TRUE(message.ends_with(expected)) << message;
        }
    }
}

// Predicates nested around a long piece of text: each item a predicate tests used to scan the
// rest of the path again, so that the steps stayed within the allowance while the time grew
// with the text at every level. The path's pieces are scanned once, and the query answers.
TEST_F(IFFPathSelectTest, NestedPredicatesAroundALongTextAnswer)
{
    const std::string path = "//*[//*[//*[//*[ZZZZ*[" + std::string(4068, 'x') + "]]]]]";
    EXPECT_TRUE(Select(path).empty());
    const std::string first = Select("//*[//*[*[1]]]");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(Select("//*[//*[*[" + std::string(4000, '0') + "1]]]"), first);
}

// The allowance grows with the tree: queries whose work follows the size of the tree pass
// on deep and on large trees alike.
TEST(IFFPathWorkTest, QueriesOfDeepAndLargeTreesPass)
{
    // Forty levels of "LEVL" forms, each named by its depth, with an "INST" form at the bottom.
    std::string deep = Form("RIFF", "INST", "");
    for (int level = 39; level >= 0; --level) {
        deep = Form("RIFF", "LEVL", Chunk("NAME", std::to_string(level)) + deep);
    }
    TOpenIFF deepFile(deep);
    const std::vector<PChunkItem> deepRoot{deepFile.IFF->Root()};
    EXPECT_EQ(IFFPathSelect(deepFile.IFF, deepRoot, "//RIFFINST[1]").size(), 1u);
    EXPECT_EQ(IFFPathSelect(deepFile.IFF, deepRoot, "//RIFFLEVL[@NAME='39']/RIFFINST").size(), 1u);
    EXPECT_EQ(IFFPathSelect(deepFile.IFF, deepRoot, "//RIFFLEVL[.//RIFFINST]").size(), 40u);
    const std::vector<PChunkItem> name37 = IFFPathSelect(deepFile.IFF, deepRoot, "//RIFFLEVL[@NAME='37']/@NAME");
    ASSERT_EQ(name37.size(), 1u);
    EXPECT_EQ(IFFPathSelect(deepFile.IFF, deepRoot, "//RIFFLEVL[RIFFLEVL[RIFFLEVL[RIFFINST]]]/@NAME"), name37);

    // A flat desktop of many forms, more than the fixed allowance covers: every hundredth
    // one is named "x".
    constexpr int forms = 20000;
    std::string body;
    for (int i = 0; i < forms; ++i) {
        body += Form("RIFF", "ITEM", Chunk("NAME", i % 100 == 0 ? "x" : "y"));
    }
    TOpenIFF flatFile(Form("RIFF", "DESK", body));
    const std::vector<PChunkItem> flatRoot{flatFile.IFF->Root()};
    EXPECT_EQ(IFFPathSelect(flatFile.IFF, flatRoot, "//RIFFITEM[@NAME='x']").size(),
              std::size_t{forms / 100});
    EXPECT_EQ(IFFPathSelect(flatFile.IFF, flatRoot, "/RIFFDESK/RIFFITEM[@NAME!='x']/@NAME").size(),
              std::size_t{forms - forms / 100});
    // A long predicate costs its text once, not once for every form it tests.
    const std::string longName(200, 'z');
    EXPECT_EQ(
        IFFPathSelect(flatFile.IFF, flatRoot, "//RIFFITEM[@NAME='" + longName + "' or @NAME='x']")
            .size(),
        std::size_t{forms / 100});
}

// Every chunk a step walks past counts, not only those it hands on: descendant steps over
// deep forms full of data chunks walk every data chunk below each form again and again. Such a
// query is refused within the allowance its trees give; one descendant step is not.
TEST(IFFPathWorkTest, ChunksWalkedPastCountAsWork)
{
    // 63 nested forms, each with 1,000 data chunks before the next form.
    std::string data;
    for (int i = 0; i < 1000; ++i) {
        data += Chunk("DATA", "");
    }
    std::string nested = Form("RIFF", "LEVL", data);
    for (int level = 1; level < 63; ++level) {
        nested = Form("RIFF", "LEVL", data + nested);
    }
    TOpenIFF file(nested);
    const std::vector<PChunkItem> root{file.IFF->Root()};
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "//RIFFLEVL").size(), 63u);
    EXPECT_EQ(IFFPathSelect(file.IFF, root, "//RIFFLEVL[1]/@DATA[1000]").size(), 63u);

    const std::uint64_t chunks = 1 + 63 * 1001;
    const std::string expected = "The query needs too much work: more than "
                                 + std::to_string(kIFFPathBaseWork + chunks * kIFFPathWorkPerChunk)
                                 + " steps over the chunks.";
    std::string descendantsOfEach;
    while (descendantsOfEach.size() + 3 <= 255) {
        descendantsOfEach += "//*";
    }
    // Descendant steps with nothing between them.
    const std::string emptySteps(240, '/');
    for (const std::string &path : {descendantsOfEach, emptySteps}) {
        SCOPED_TRACE(path);
        try {
            IFFPathSelect(file.IFF, root, path);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidPath &error) {
            EXPECT_TRUE(std::string(error.what()).ends_with(expected)) << error.what();
        }
    }
}

// Comparing data counts its bytes against the bytes of the trees: a query that compares one
// large data chunk passes in a small file, while one that compares every data chunk with
// every other is refused.
TEST(IFFPathWorkTest, ComparedBytesFollowTheDataOfTheTrees)
{
    // One form with a 320 MiB data chunk, all of it a hole of the file.
    constexpr std::uint32_t large = 320u << 20;
    testing::TTemporaryFolder folder;
    const std::filesystem::path path = folder / "large.jxs";
    testing::TTemporaryFolder::WriteFile(
        path, "RIFF" + chunk_test::LE(large + 12) + "TEST" + "DATA" + chunk_test::LE(large));
    std::filesystem::resize_file(path, std::uintmax_t{large} + 20);
    TIFFStream *iff = OpenIFFFile(Utf8ToWide(path.string()), fmOpenRead);
    ASSERT_NE(iff, nullptr);
    const std::vector<PChunkItem> root{iff->Root()};
    EXPECT_EQ(IFFPathSelect(iff, root, "RIFFTEST[@DATA=@DATA]"),
              std::vector{iff->GetChunk(iff->Root(), 0)});
    iff->Free();

    // Twenty equal data chunks of 64 KiB: each compared with each is twenty times the data.
    const std::string block(64 << 10, 'a');
    std::string body;
    for (int i = 0; i < 20; ++i) {
        body += Chunk("DATA", block);
    }
    TOpenIFF equal(Form("RIFF", "TEST", body));
    const std::vector<PChunkItem> equalRoot{equal.IFF->Root()};
    EXPECT_EQ(IFFPathSelect(equal.IFF, equalRoot, "RIFFTEST[@DATA=@DATA]").size(), 1u);
    try {
        IFFPathSelect(equal.IFF, equalRoot, "RIFFTEST[@DATA!=@DATA]");
        ADD_FAILURE() << "no error";
    } catch (const EInvalidPath &error) {
        // The form with its header, its type and its chunks.
        const std::uint64_t treeBytes = 8 + 4 + 20 * (8 + block.size());
        EXPECT_EQ(
            std::string(error.what()),
            "Invalid IFF path: \"RIFFTEST[@DATA!=@DATA]\". The query needs too much work: "
            "more than "
                + std::to_string(kIFFPathBaseCompareBytes + kIFFPathComparesPerByte * treeBytes)
                + " bytes of chunk data compared.");
    }
}

TEST(FindChunksInTest, MatchesPairsToTheGivenDepthInStreamOrder)
{
    TOpenIFF file(kDesktop);
    PChunkItem desk = file.IFF->GetChunk(file.IFF->Root(), 0);
    const std::vector<TFourChars> inst{ID("RIFF"), ID("INST")};
    const std::vector<TFourChars> awgOrInst{ID("RIFF"), ID("AWG "), ID("RIFF"), ID("INST")};
    auto positions = [](const std::vector<PChunkItem> &items) {
        std::vector<std::int64_t> result;
        for (PChunkItem item : items) {
            result.push_back(item->nPosition);
        }
        return result;
    };
    using P = std::vector<std::int64_t>;
    EXPECT_EQ(positions(FindChunksIn(desk, inst, -1)), (P{46, 106, 118}));
    EXPECT_EQ(positions(FindChunksIn(desk, inst, 1)), P{});
    EXPECT_EQ(positions(FindChunksIn(desk, awgOrInst, 2)), (P{24, 46, 94, 106, 118}));
    EXPECT_EQ(positions(FindChunksIn(desk, {}, 1)), (P{24, 58, 94, 130}));
    EXPECT_EQ(positions(FindChunksIn(desk, {}, 0)), P{});
}

} // namespace
} // namespace kelvara
