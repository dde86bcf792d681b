/*
 * Checks the interface objects that give access to the chunks of an IFF stream: nodes for forms,
 * attributes for data chunks, and the text helpers built on them. The fixture puts a chunk stream
 * over a buffer in memory and holds references to the stream, its root and its first form; tests
 * act through these and then compare the raw bytes in the buffer or what a second read returns.
 * Chunk objects hold the stream open by reference, so the order in which references and buffer are
 * let go matters. Setting the language list and opening content come before the text helpers are
 * called.
 */
#include "ChunkTestSupport.h"
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFObjects.h"
#include "chunkfiles/IFFTextRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LanguageChunk;

// A chunk stream over bytes in memory, reached through its interface as the chunk objects
// reach it; it ends with the last reference.
class TIFFObjectsFixture : public ::testing::Test
{
protected:
    void Open(const std::string &bytes)
    {
        // The chunk objects go first, as each keeps the stream alive. The stream must have ended
        // before the memory it works on is cleared.
        Node.Reset();
        Root.Reset();
        FIFF.Reset();
        FMemory.Clear();
        FMemory.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Writing left the position at the end; the chunk stream is to start at the first byte.
        FMemory.SetPosition(0);
        FIFF = CreateObject<TIFFStream>(&FMemory, false, false);
        Root = GetIFFRootNode(FIFF.Get());
        // Null when the content holds no form, so tests that open an empty string must not use it.
        Node = GetIFFFirstNode(static_cast<TIFFStream *>(FIFF.Get()));
    }
    // The bytes behind the first form's header.
    std::string Children()
    {
        // Skips 4 bytes each of ID, size and type. It needs a form in the buffer: with less than
        // 12 bytes the length would be negative.
        return std::string(reinterpret_cast<const char *>(FMemory.Memory()) + 12,
                           static_cast<std::size_t>(FMemory.Size() - 12));
    }

    // Declared first and so destroyed last, after the references below have let go of the stream
    // that uses it.
    TMemoryStream FMemory;
    TComPtr<IIFFStream> FIFF;
    TComPtr<IIFFNode> Root;
    TComPtr<IIFFNode> Node;
};

class IFFObjectsTest : public TIFFObjectsFixture
{
protected:
    void SetUp() override { Open(Chunk("RIFF", "TEST"s)); }
};

TEST_F(IFFObjectsTest, TypedValuesAreStoredLittleEndianAndReadBack)
{
    // The value 7 is stored as it is, not reduced to 1.
    Node->WriteAttributeBool8(ID("BOO1"), 7);
    Node->WriteAttributeBool16(ID("BOO2"), 0x0102);
    Node->WriteAttributeInt16(ID("INT2"), -2);
    Node->WriteAttributeUInt32(ID("UIN4"), 0x01020304);
    Node->WriteAttributeInt64(ID("INT8"), -1);
    Node->WriteAttributeFloat32(ID("FLT4"), 1.0f);
    Node->WriteAttributeFloat64(ID("FLT8"), -2.0);
    Node->WriteAttributeAnsiString(ID("ANSI"), "abc");
    Node->WriteAttributeWideString(ID("WIDE"), u"ab");
    // Writes an existing chunk again: it keeps its place as third child, and 0x4142 is stored low
    // byte first, as "BA".
    Node->WriteAttributeInt16(ID("INT2"), 0x4142);
    EXPECT_EQ(Children(),
              Chunk("BOO1", "\x07") + Chunk("BOO2", "\x02\x01") + Chunk("INT2", "BA")
                  + Chunk("UIN4", "\x04\x03\x02\x01") + Chunk("INT8", std::string(8, '\xFF'))
                  + Chunk("FLT4", "\0\0\x80\x3F"s) + Chunk("FLT8", "\0\0\0\0\0\0\0\xC0"s)
                  + Chunk("ANSI", "abc") + Chunk("WIDE", "a\0b\0"s));

    EXPECT_EQ(Node->ReadAttributeBool8(ID("BOO1")), 7);
    // Reading one byte from a 4-byte chunk takes the first, which is the low byte of 0x01020304.
    EXPECT_EQ(Node->ReadAttributeUInt8(ID("UIN4")), 4);
    EXPECT_EQ(Node->ReadAttributeInt16(ID("INT2")), 0x4142);
    EXPECT_EQ(Node->ReadAttributeUInt32(ID("UIN4")), 0x01020304u);
    EXPECT_EQ(Node->ReadAttributeUInt64(ID("INT8")), ~std::uint64_t{0});
    EXPECT_EQ(Node->ReadAttributeFloat32(ID("FLT4")), 1.0f);
    EXPECT_EQ(Node->ReadAttributeFloat64(ID("FLT8")), -2.0);
    EXPECT_EQ(Node->ReadAttributeAnsiString(ID("ANSI")), "abc");
    EXPECT_EQ(Node->ReadAttributeWideString(ID("WIDE")), u"ab");
    // The chunk does not record how it was written: the wide text read as narrow gives its four
    // raw bytes.
    EXPECT_EQ(Node->ReadAttributeAnsiString(ID("WIDE")), "a\0b\0"s);
    // Three bytes hold one whole wide character, 'a' and 'b' as 0x6261; the odd third byte is
    // dropped.
    EXPECT_EQ(Node->FindAttribute(std::vector{ID("ANSI")})->ReadWideString(), u"\x6261");
}

TEST_F(IFFObjectsTest, EmptyAndShortAttributes)
{
    Node->AddAttribute(ID("NONE"));
    Node->WriteAttribute(ID("SHRT"), "abc", 3, 0);
    Node->WriteAttribute(ID("LONG"), "abcdef", 6, 0);
    std::int32_t value = 0;
    EXPECT_FALSE(Node->TryReadAttributeInt32(ID("NONE"), value));
    // A chunk that is too short fails but still changes the value: the bytes 61 62 63 arrive as
    // 0x636261. Callers must not count on the old value after a false result.
    EXPECT_FALSE(Node->TryReadAttributeInt32(ID("SHRT"), value));
    EXPECT_EQ(value, 0x636261);
    // A longer chunk is fine; its first four bytes are used.
    EXPECT_TRUE(Node->TryReadAttributeInt32(ID("LONG"), value));
    EXPECT_EQ(value, 0x64636261);
    // For numbers an empty chunk counts like a missing one, so the default comes back.
    EXPECT_EQ(Node->ReadAttributeFloat64Def(ID("NONE"), 2.5), 2.5);
    EXPECT_EQ(Node->ReadAttributeBool16Def(ID("MISS"), 1), 1);
    try {
        // Reading a number by ID reports an empty chunk as not found, with the ID in the message.
        Node->ReadAttributeInt32(ID("NONE"));
        ADD_FAILURE() << "no error";
    } catch (const EIFFAttributeNotFound &error) {
        EXPECT_STREQ(error.what(), "IFF attribute not found: NONE");
    }
    EXPECT_THROW(Node->ReadAttributeUInt8(ID("MISS")), EIFFAttributeNotFound);
    TComPtr<IIFFAttribute> none = Node->FindAttribute(std::vector{ID("NONE")});
    // Read through the attribute itself, the same empty chunk gives a read error, since the chunk
    // has been found already.
    EXPECT_THROW(none->ReadInt8(), EIFFReadError);
    TMemoryStream copy;
    EXPECT_FALSE(none->ReadStream(copy));

    // An empty string chunk is present and empty.
    WideString text = u"old";
    EXPECT_TRUE(Node->TryReadAttributeWideString(ID("NONE"), text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(none->ReadAnsiString(), "");
    EXPECT_EQ(Node->ReadAttributeWideStringDef(ID("NONE"), u"default"), u"");
    EXPECT_FALSE(Node->TryReadAttributeWideString(ID("MISS"), text));
    EXPECT_EQ(Node->ReadAttributeAnsiStringDef(ID("MISS"), "default"), "default");
    // The empty text differs from the default, so it is written as an empty chunk. Leaving it out
    // would make the next read return the default instead.
    Node->WriteAttributeWideStringDef(ID("TITL"), u"", u"default");
    EXPECT_EQ(Node->FindAttribute(std::vector{ID("TITL")})->GetSize(), 0u);
    EXPECT_EQ(Node->ReadAttributeWideStringDef(ID("TITL"), u"default"), u"");
}

TEST_F(IFFObjectsTest, WritesAgainstDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto present = [&](const char *id) {
        TComPtr<IIFFAttribute> attribute;
        return Node->TryFindAttribute(std::vector{ID(id)}, attribute);
    };
    // NaN is not equal to itself, so it never matches the default and is stored.
    Node->WriteAttributeFloat64Def(ID("NAN "), nan, nan);
    EXPECT_TRUE(present("NAN "));
    EXPECT_TRUE(std::isnan(Node->ReadAttributeFloat64(ID("NAN "))));
    Node->WriteAttributeFloat64(ID("ZERO"), 1.0);
    // -0.0 compares equal to 0.0 and so counts as the default. Writing a default removes the chunk
    // that was there, and the sign of the zero is lost.
    Node->WriteAttributeFloat64Def(ID("ZERO"), -0.0, 0.0);
    EXPECT_FALSE(present("ZERO"));
    // Booleans are compared as true or false: 2 and 1 are both true, so nothing is stored.
    Node->WriteAttributeBool8Def(ID("BOOL"), 2, 1);
    EXPECT_FALSE(present("BOOL"));
    Node->WriteAttributeBool8Def(ID("BOOL"), 0, 1);
    EXPECT_TRUE(present("BOOL"));
    // For a plain byte 2 and 1 are different values, so the same pair is stored.
    Node->WriteAttributeUInt8Def(ID("BYTE"), 2, 1);
    EXPECT_EQ(Node->ReadAttributeUInt8(ID("BYTE")), 2);
    // Removal goes by ID alone: the string call takes away the chunk that the byte call made.
    Node->WriteAttributeAnsiStringDef(ID("BYTE"), "x", "x");
    EXPECT_FALSE(present("BYTE"));
}

TEST_F(IFFObjectsTest, RawWritesAndStreams)
{
    TComPtr<IIFFAttribute> data = Node->AddAttribute(ID("DATA"));
    // The chunk gets the size of the count, 8, not of offset plus count. From offset 4 just "abcd"
    // fits, hence false with the data partly written.
    EXPECT_FALSE(data->Write("abcdefgh", 8, 4));
    EXPECT_EQ(Children(), Chunk("DATA", "\0\0\0\0abcd"s));
    // A shorter write at offset 0 also cuts the chunk to its own length.
    EXPECT_TRUE(data->Write("xy", 2, 0));
    EXPECT_EQ(Children(), Chunk("DATA", "xy"));
    // A count of 0 reports false, yet it empties the chunk.
    EXPECT_FALSE(data->Write("xy", 0, 0));
    EXPECT_EQ(data->GetSize(), 0u);
    char buffer[4] = {};
    EXPECT_FALSE(data->Read(buffer, 1, 0));

    TMemoryStream source;
    source.WriteBuffer("stream", 6);
    // The source stands at its end after the write above and is still copied whole, so its
    // position does not matter.
    EXPECT_TRUE(data->WriteStream(source));
    EXPECT_EQ(Children(), Chunk("DATA", "stream"));
    TMemoryStream target;
    target.WriteBuffer("<", 1);
    // The target is written from its current position, 1, and is left behind the copied bytes at 1
    // + 6 = 7.
    EXPECT_TRUE(data->ReadStream(target));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(target.Memory()), 7), "<stream");
    EXPECT_EQ(target.Position(), 7);
    TMemoryStream empty;
    // Unlike a raw write of no bytes, an empty stream counts as success.
    EXPECT_TRUE(data->WriteStream(empty));
    EXPECT_EQ(data->GetSize(), 0u);
    // Growing the chunk fills the new bytes with zeros.
    data->SetSize(3);
    EXPECT_EQ(Children(), Chunk("DATA", "\0\0\0"s));
}

TEST_F(IFFObjectsTest, SearchesAndRemovals)
{
    Node->AddAttribute(ID("TITL"));
    TComPtr<IIFFNode> inner = Node->AddNode(ID("LIST"), ID("INNR"));
    Node->WriteAttributeAnsiString(ID("DESC"), "1");
    // AddAttribute does not look for an existing chunk, so the form now has two with the ID DESC:
    // TITL, LIST, DESC "1", DESC "2".
    Node->AddAttribute(ID("DESC"))->WriteAnsiString("2");

    // An attribute matches any ID of the list, and the order of the chunks decides, not that of
    // the list: TITL comes first in the form.
    TComPtr<IIFFAttribute> found = Node->FindAttribute(std::vector{ID("DESC"), ID("TITL")});
    EXPECT_EQ(found->GetID(), ID("TITL"));
    EXPECT_EQ(found->NextAttribute(std::vector{ID("DESC")})->ReadAnsiString(), "1");
    // For nodes the two entries are a pair, chunk ID and type, and both must fit; the next line
    // fails on the ID alone.
    EXPECT_EQ(Node->FindNode(std::vector{ID("LIST"), ID("INNR")})->GetTypeID(), ID("INNR"));
    EXPECT_THROW(Node->FindNode(std::vector{ID("RIFF"), ID("INNR")}), EIFFChunkNotFound);
    EXPECT_THROW(Node->FindAttribute(std::vector{ID("MISS")}), EIFFChunkNotFound);
    EXPECT_EQ(found->NextNode(std::vector{ID("LIST"), ID("INNR")})->GetID(), ID("LIST"));
    // The form exists already, so it is found and none is added, as the count of 4 below shows.
    EXPECT_EQ(Node->FindOrAddNode(ID("LIST"), ID("INNR"))->GetChildCount(), 0);

    EXPECT_EQ(Node->GetChildCount(), 4);
    EXPECT_FALSE(Node->GetChild(4));
    EXPECT_FALSE(Node->GetChild(-1));
    TComPtr<IIFFChunk> last = Node->GetChild(3);
    EXPECT_FALSE(last->Next());
    EXPECT_FALSE(last->NextAttribute(std::vector{ID("DESC")}));
    // Next wraps data chunks as attributes, Child always as nodes.
    EXPECT_TRUE(Query<IIFFAttribute>(Node->GetChild(0)->Next()->Next()));
    TComPtr<IIFFNode> childNode = Query<IIFFNode>(Node->GetChild(0));
    ASSERT_TRUE(childNode);
    // A data chunk taken as a node has no type, shown as four zero bytes, and it refuses children.
    EXPECT_EQ(childNode->GetTypeID(), TFourChars());
    EXPECT_THROW(childNode->AddAttribute(ID("MORE")), EIFFError);

    // Removes the first match only, so "2" is left for the next call.
    EXPECT_TRUE(Node->RemoveAttribute(ID("DESC")));
    EXPECT_EQ(Node->ReadAttributeAnsiString(ID("DESC")), "2");
    EXPECT_TRUE(Node->RemoveAttribute(ID("DESC")));
    EXPECT_FALSE(Node->RemoveAttribute(ID("DESC")));
    EXPECT_FALSE(Node->RemoveNode(ID("RIFF"), ID("INNR")));
    EXPECT_TRUE(Node->RemoveNode(ID("LIST"), ID("INNR")));
    // TITL is the last child left, so index 1 is out of range and returns false.
    EXPECT_FALSE(Node->RemoveChunk(1));
    EXPECT_TRUE(Node->RemoveChunk(0));
    EXPECT_EQ(Node->GetChildCount(), 0);
}

TEST_F(IFFObjectsTest, RemovedChunksFailInsteadOfTouchingFreedItems)
{
    TComPtr<IIFFNode> inner = Node->AddNode(ID("RIFF"), ID("INNR"));
    TComPtr<IIFFAttribute> below = inner->AddAttribute(ID("NAME"));
    // A second object for the same chunk. Removing through one must also invalidate the other, and
    // the attribute inside as well.
    TComPtr<IIFFNode> again = Node->FindNode(std::vector{ID("RIFF"), ID("INNR")});
    inner->Remove();
    EXPECT_THROW(inner->GetID(), EIFFError);
    EXPECT_THROW(inner->Remove(), EIFFError);
    EXPECT_THROW(again->GetChildCount(), EIFFError);
    EXPECT_THROW(below->ReadAnsiString(), EIFFError);
    EXPECT_THROW(below->Next(), EIFFError);
    // The root stands for the stream as a whole and can be neither removed nor measured.
    EXPECT_THROW(Root->Remove(), EIFFError);
    EXPECT_THROW(Root->GetSize(), EIFFError);
    // The form is still present here, so the error is about changing its type, not about a removed
    // chunk.
    EXPECT_THROW(Node->SetTypeID(ID("OTHR")), EIFFError);
}

TEST_F(IFFObjectsTest, WrappersKeepTheStreamAndRenameChunks)
{
    Node->SetID(ID("FORM"));
    TComPtr<IIFFAttribute> name = Node->AddAttribute(ID("NAME"));
    name->SetID(ID("NAMF"));
    // After these resets the attribute holds the last reference to the stream, and it must be
    // enough to read and write on.
    Node.Reset();
    Root.Reset();
    FIFF.Reset();
    EXPECT_EQ(name->GetID(), ID("NAMF"));
    name->WriteAnsiString("still open");
    EXPECT_EQ(name->ReadAnsiString(), "still open");
}

class IFFTextRoutinesTest : public TIFFObjectsFixture
{
protected:
    // Saves the global language list but opens nothing: each test has to call Open before it uses
    // Node or Root.
    void SetUp() override { FSavedLanguages = UILanguages; }
    void TearDown() override { UILanguages = FSavedLanguages; }

    std::vector<std::uint16_t> FSavedLanguages;
};

TEST_F(IFFTextRoutinesTest, LanguageFieldsFallBackInOrder)
{
    // Language IDs in order of preference, German before English; French, 1036, is left out on
    // purpose so that its texts must be passed over.
    UILanguages = {1031, 1033};
    struct TCase
    {
        std::string Body;
        const char16_t *Expected;
    };
    // The order shown is a text in a listed language, then the plain TITL chunk, then the default.
    // A listed language wins even when the plain chunk stands first, and an empty text in it
    // counts as found.
    const TCase cases[] = {
        {Chunk("RIFF", "TITL"s + LanguageChunk(1036, "f\0"s) + LanguageChunk(1033, "e\0"s)), u"e"},
        {Chunk("RIFF", "TITL"s + LanguageChunk(1036, "f\0"s) + LanguageChunk(1031, "d\0"s)), u"d"},
        {Chunk("RIFF", "TITL"s + LanguageChunk(1036, "f\0"s)) + Chunk("TITL", "p\0"s), u"p"},
        {Chunk("RIFF", "TITL"s + LanguageChunk(1036, "f\0"s)), u"default"},
        {Chunk("TITL", "p\0"s) + Chunk("RIFF", "TITL"s + LanguageChunk(1033, "e\0"s)), u"e"},
        {Chunk("RIFF", "TITL"s + LanguageChunk(1033, "")), u""},
        {"", u"default"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Body));
        Open(Chunk("RIFF", "DESK"s + c.Body));
        EXPECT_EQ(ReadLanguageText(Node.Get(), ID("TITL"), u"default"), c.Expected);
    }
}

TEST_F(IFFTextRoutinesTest, TextListsAndFirstNodes)
{
    Open(Chunk("RIFF", "DESK"s + Chunk("WTXT", "a\0"s) + Chunk("NAME", "x") + Chunk("WTXT", "")
                           + Chunk("RIFF", "SUB "s + Chunk("WTXT", "n\0"s))
                           + Chunk("WTXT", "c\0"s)));
    // Takes the form's own WTXT chunks in order and keeps the empty one; "n" lies in a nested form
    // and is left out.
    EXPECT_EQ(ReadTextAttributes(Node.Get()), (std::vector<WideString>{u"a", u"", u"c"}));
    // The root has the form as its child but no WTXT of its own, and the search does not go down.
    EXPECT_TRUE(ReadTextAttributes(Root.Get()).empty());
    EXPECT_EQ(Node->GetTypeID(), ID("DESK"));

    Open("");
    // Empty content still has a root, but no first form.
    EXPECT_TRUE(Root);
    EXPECT_FALSE(Node);
    EXPECT_FALSE(GetIFFRootNode(nullptr));
}

} // namespace
} // namespace kelvara
