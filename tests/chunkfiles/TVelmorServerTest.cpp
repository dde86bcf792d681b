/*
 * Tests a server that reads texts from a resource file in a given folder and combines them across
 * languages. A text catalogue is compiled into the file, a server is created on the folder, and
 * requests are sent as nested variant arrays whose order sets the priority. The returned
 * collections are flattened to strings such as "5=vijf;" for comparison. Collections have
 * lifetimes of their own: they are shared while held, and they keep the file usable after the
 * server is gone.
 */
#include "chunkfiles/TVelmorServer.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/ResourceFiles.h"
#include "common/TextCatalogue.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace kelvara {
namespace {

using chunk_test::Entry;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::Root;
using chunk_test::Summary;
using chunk_test::Utf16;
using testing::TTemporaryFolder;

// A request of paths, e.g. {{1043, 0x10003}, {1033, 0x10003}}.
Variant Paths(std::initializer_list<std::initializer_list<std::int32_t>> paths)
{
    // The outer array lists the alternatives in order of preference, and each inner array is a
    // path of ids from the root downwards.
    std::vector<Variant> elements;
    for (const auto &path : paths) {
        std::vector<Variant> ids(path.begin(), path.end());
        elements.push_back(VarArrayOf(ids));
    }
    return VarArrayOf(elements);
}

class TVelmorServerTest : public ::testing::Test
{
protected:
    // The server receives just the folder, so this name must match the one it looks for there.
    std::string FileName() const { return (FFolder / "JXResources.JXR").string(); }
    void WriteCatalogue(std::string_view catalogue) const
    {
        WriteResourceFile(ReadTextCatalogue(catalogue), Utf8ToWide(FileName()));
    }
    // Every call creates a new server, so a test about sharing or caching has to keep one in a
    // variable.
    TComPtr<TVelmorServer> Server() const
    {
        return TComPtr<TVelmorServer>(
            CreateObject<TVelmorServer>(Utf8ToWide(FFolder.Path().string())));
    }
    // The result code and the collection are separate outcomes: a request can succeed and still
    // give no collection.
    TComPtr<IItems> TextItems(const Variant &ids, HRESULT expected = S_OK) const
    {
        TComPtr<IItems> items;
        EXPECT_EQ(Server()->GetTextItems(ids, items), expected);
        return items;
    }

    TTemporaryFolder FFolder;
};

// Text 5 is in both languages and text 6 in 1033 alone, so a summary reveals which language
// supplied each text.
const char *const kTwoLanguages = "[1043]\n"
                                  "0x00000005 = vijf\n"
                                  "[1033]\n"
                                  "0x00000005 = five\n"
                                  "0x00000006 = six\n";

TEST_F(TVelmorServerTest, ResourceFileOfACatalogueHasOneGroupPerLanguageAndTheFallbackLists)
{
    WriteCatalogue("[1033]\n"
                   "0x00000007 = Hello\n"
                   "[1043]\n"
                   "[fallbacks]\n"
                   "2067 = 2067, 1043\n");
    const auto language = [](std::uint32_t id, const std::string &texts) {
        return Riff("GRP ", chunk_test::Ginf(id, "RIFF", "GRP ") + Entry(0x10003, "DWUS", texts));
    };
    EXPECT_EQ(
        TTemporaryFolder::ReadFile(FileName()),
        Root(language(1033, chunk_test::Chunk("DWUS", LE(1) + LE(7) + LE(10) + Utf16("Hello")))
             + language(1043, "")
             + Entry(0x10006,
                     "DMDW",
                     chunk_test::Chunk("DMDW", LE(1) + LE(2067) + LE(2) + LE(2067) + LE(1043)))));
}

TEST_F(TVelmorServerTest, CombinedTextsTakeEachTextFromTheFirstLanguageHoldingIt)
{
    WriteCatalogue(kTwoLanguages);
    struct TCase
    {
        const char *Name;
        Variant IDs;
        const char *Expected;
    };
    // Languages are merged text by text: with 1043 first, text 5 is "vijf" and text 6 is filled in
    // from 1033. Later elements that name nothing, or name a group instead of texts, are skipped
    // without failing the request, which leaves 5 alone.
    const TCase cases[] = {
        {"both", Paths({{1043, 0x10003}, {1033, 0x10003}}), "5=vijf;6=six;"},
        {"English first", Paths({{1033, 0x10003}, {1043, 0x10003}}), "5=five;6=six;"},
        {"missing second language", Paths({{1043, 0x10003}, {2067, 0x10003}}), "5=vijf;"},
        {"second names a group",
         VarArrayOf({VarArrayOf({Variant(1043), Variant(0x10003)}), Variant(1033)}),
         "5=vijf;"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IItems> items = TextItems(c.IDs);
        ASSERT_TRUE(items);
        EXPECT_EQ(Summary(items), c.Expected);
    }
}

TEST_F(TVelmorServerTest, AnOrdinalElementNamesARootEntryDirectly)
{
    TTemporaryFolder::WriteFile(
        FileName(),
        Root(Entry(7, "DWUS", chunk_test::Chunk("DWUS", LE(1) + LE(9) + LE(4) + Utf16("ab")))));
    // A bare number is looked up among the root's entries, so no language group is needed around
    // the texts.
    const TComPtr<IItems> items = TextItems(VarArrayOf({Variant(7)}));
    ASSERT_TRUE(items);
    EXPECT_EQ(Summary(items), "9=ab;");
}

TEST_F(TVelmorServerTest, RequestsThatNameNoTexts)
{
    WriteCatalogue(kTwoLanguages);
    // A first element naming no text collection gives none; one naming nothing fails.
    EXPECT_FALSE(TextItems(VarArrayOf({Variant(1043)})));
    EXPECT_FALSE(TextItems(Paths({{2067, 0x10003}}), E_UNEXPECTED));
    // The third id tries to go below the text entry, where there is nothing to find.
    EXPECT_FALSE(TextItems(Paths({{1043, 0x10003, 5}}), E_UNEXPECTED));
    // The last three requests fail for their form: no array at all, a string in place of a number,
    // and an array whose bounds 0 to -1 leave it without elements.
    EXPECT_FALSE(TextItems(Variant(1043), E_UNEXPECTED));
    EXPECT_FALSE(TextItems(VarArrayOf({Variant(u"1043")}), E_UNEXPECTED));
    EXPECT_FALSE(TextItems(VarArrayCreate({0, -1}, VT_VARIANT), E_UNEXPECTED));
}

TEST_F(TVelmorServerTest, NoRootWithoutAResourceFile)
{
    // Well formed, but with type JXRX where a resource file has JXRE, so it is treated like an
    // absent file.
    const std::string notResources = Riff("JXRX", chunk_test::Ginf(0, "RIFF", "GRP "));
    // The null pointer stands for the first pass, in which no file is written.
    for (const std::string *bytes : {static_cast<const std::string *>(nullptr), &notResources}) {
        if (bytes) {
            TTemporaryFolder::WriteFile(FileName(), *bytes);
        }
        TComPtr<IIDItems> root;
        EXPECT_EQ(Server()->GetRootGroup(root), S_OK);
        EXPECT_FALSE(root);
        // Without a root the request succeeds with no collection, unlike a path that is not found
        // in an existing file, which gives E_UNEXPECTED.
        EXPECT_FALSE(TextItems(Paths({{1033, 0x10003}})));
    }
}

TEST_F(TVelmorServerTest, EqualRequestsShareTheCollectionWhileItIsHeld)
{
    WriteCatalogue(kTwoLanguages);
    const TComPtr<TVelmorServer> server = Server();
    TComPtr<IItems> first;
    TComPtr<IItems> again;
    TComPtr<IItems> other;
    ASSERT_EQ(server->GetTextItems(Paths({{1043, 0x10003}, {1033, 0x10003}}), first), S_OK);
    ASSERT_EQ(server->GetTextItems(Paths({{1043, 0x10003}, {1033, 0x10003}}), again), S_OK);
    // The order of the paths is part of the request, so the same two paths reversed give a
    // different collection.
    ASSERT_EQ(server->GetTextItems(Paths({{1033, 0x10003}, {1043, 0x10003}}), other), S_OK);
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_NE(first.Get(), other.Get());
    // Released collections leave the cache: asking again builds a new one (a stale entry
    // would hand out a freed object).
    first = nullptr;
    // Both variables hold the same object, so it is freed when the second one lets go.
    again = nullptr;
    ASSERT_EQ(server->GetTextItems(Paths({{1043, 0x10003}, {1033, 0x10003}}), first), S_OK);
    ASSERT_TRUE(first);
    EXPECT_EQ(Summary(first), "5=vijf;6=six;");
}

TEST_F(TVelmorServerTest, CollectionsKeepTheFileOpenAfterTheServerAndRootAreReleased)
{
    WriteCatalogue(kTwoLanguages);
    TComPtr<IIDItems> texts;
    {
        TComPtr<IIDItems> root;
        // The temporary server ends with this statement, and root, group and entry end with the
        // block, which leaves `texts` as the one reference held by the test.
        ASSERT_EQ(Server()->GetRootGroup(root), S_OK);
        ASSERT_TRUE(root);
        Variant group;
        ASSERT_EQ(root->Get_FID(Variant(1033), group), S_OK);
        Variant entry;
        ASSERT_EQ(Query<IIDItems>(group.AsInterface())->Get_FID(Variant(0x10003), entry), S_OK);
        texts = Query<IIDItems>(entry.AsInterface());
    }
    ASSERT_TRUE(texts);
    EXPECT_EQ(Summary(texts), "5=five;6=six;");
}

TEST_F(TVelmorServerTest, CreateEmptyResourceFile)
{
    const TComPtr<TVelmorServer> server = Server();
    ASSERT_EQ(server->CreateEmptyResourceFile(), S_OK);
    const std::string empty = Riff("JXRE", chunk_test::Ginf(0, "RIFF", "GRP "));
    EXPECT_EQ(TTemporaryFolder::ReadFile(FileName()), empty);
    // The outer id, size and type take 12 bytes, leaving 24 for the chunk inside.
    EXPECT_EQ(empty.size(), 36u);
    TComPtr<IIDItems> root;
    ASSERT_EQ(server->GetRootGroup(root), S_OK);
    ASSERT_TRUE(root);
    std::int32_t count = -1;
    EXPECT_EQ(root->Get_Count(count), S_OK);
    EXPECT_EQ(count, 0);
    // Collections keep the file open, so the root is released before the file is written again.
    root = nullptr;

    WriteCatalogue(kTwoLanguages);
    const std::string full = TTemporaryFolder::ReadFile(FileName());
    EXPECT_EQ(Server()->CreateEmptyResourceFile(), S_OK);
    EXPECT_EQ(TTemporaryFolder::ReadFile(FileName()), full) << "an existing file stays";

    // A folder that cannot take the file is reported.
    TTemporaryFolder::WriteFile(FFolder / "blocker", "");
    // The folder given here is really a file, so nothing can be created beneath it.
    const TComPtr<TVelmorServer> blocked(
        CreateObject<TVelmorServer>(Utf8ToWide((FFolder / "blocker").string())));
    EXPECT_EQ(blocked->CreateEmptyResourceFile(), E_UNEXPECTED);
}

} // namespace
} // namespace kelvara
