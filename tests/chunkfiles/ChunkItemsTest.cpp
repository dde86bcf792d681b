/*
 * Builds chunk files byte by byte, edits them through the item collections and compares the result
 * with the exact bytes expected. A test opens the bytes with TResourceFile, which wraps the outer
 * chunk as a group; the group hands out an entry's collection by identifier, and edits go through
 * the write interface queried from it. Edits are checked up to three ways: in the bytes, in the
 * open collection, and in a second reader built from the written bytes. Write calls mostly return
 * S_OK even when they refuse, so the outcome is in the index: a position, -1 for nothing done, -2
 * for an entry removed.
 */
#include "ChunkTestSupport.h"
#include "chunkfiles/TIFFGroupItems.h"
#include "chunkfiles/TIFFItems.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::Entry;
using chunk_test::Ginf;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::Root;
using chunk_test::Summary;
using chunk_test::Text;
using chunk_test::TOpenIFF;
using chunk_test::Utf16;

// A file with its root group; the group and the collections taken from it must be
// released before the file goes.
struct TResourceFile
{
    explicit TResourceFile(const std::string &bytes)
        : File(bytes)
    {
        // Root() stands above the chunks of the file, so its first child is the outer "JXRE"
        // chunk, and that chunk is the group under test.
        auto *group = CreateObject<TIFFGroupItems>(nullptr, File.IFF, File.IFF->Root()->pDeeper);
        Group = TComPtr<IIDItems>(group);
    }

    // Yields null when the group has no collection for the entry, and also when the collection has
    // no identifiers, as with "DW  "; use PlainItems for those.
    TComPtr<IIDItems> EntryItems(std::uint32_t id)
    {
        Variant value;
        EXPECT_EQ(Group->Get_FID(Variant(id), value), S_OK);
        return VarType(value) == VT_DISPATCH ? Query<IIDItems>(value.AsInterface()) : nullptr;
    }
    // Works for each kind of value collection because it asks for the common interface only. The
    // entry must have a collection, since the value is used as an interface without a check.
    TComPtr<IItems> PlainItems(std::uint32_t id)
    {
        Variant value;
        EXPECT_EQ(Group->Get_FID(Variant(id), value), S_OK);
        return Query<IItems>(value.AsInterface());
    }

    // File must stay declared before Group: members are destroyed in reverse order, so the group
    // is released while the stream it works on still exists. Tests get the same order for their
    // collections by declaring them after the file.
    TOpenIFF File;
    TComPtr<IIDItems> Group;
};

// The entry as a fresh reader of the file's bytes finds it.
std::string ReloadedSummary(TResourceFile &file, std::uint32_t id)
{
    // The second file works on a copy of the bytes, so nothing held in memory by the first one can
    // hide a wrong write.
    TResourceFile reloaded(file.File.Bytes());
    return Summary(reloaded.PlainItems(id));
}

Variant UI4Array(std::initializer_list<std::uint32_t> values)
{
    // The upper bound is inclusive, so two values give bounds 0 to 1. The size is made signed
    // before the subtraction so that an empty list gives 0 to -1, an array without elements, and
    // not a huge bound.
    Variant array = VarArrayCreate({0, static_cast<std::int32_t>(values.size()) - 1}, VT_UI4);
    std::int32_t i = 0;
    for (const std::uint32_t value : values) {
        VarArrayPut(array, Variant(value), {i++});
    }
    return array;
}

// One Add on an entry that has no data chunk yet: the value passed in, the bytes it must produce
// and the summary it must read back as.
struct TAddCase
{
    const char *Kind;
    std::uint32_t ID;
    Variant Value;
    std::string Data; // the data chunk's content afterwards
    std::string Read;
};

TEST(ChunkItemsTest, AddWritesTheExactLayoutOfEachKind)
{
    // Lengths count bytes, not characters: "Hello" is 10 in "DWUS" and 5 in "DWST". A single
    // number becomes an array of one, cut to its low 32 bits, so 0x100000005 is stored as 5.
    // "DMST" stores both texts but reads back only the first, "a"; an empty text is still stored
    // there, as one text of length 0.
    const std::vector<TAddCase> cases = {
        {"DWUS", 7, Variant(u"Hello"), LE(1) + LE(7) + LE(10) + Utf16("Hello"), "7=Hello;"},
        {"DWST", 7, Variant(u"Hello"), LE(1) + LE(7) + LE(5) + "Hello", "7=Hello;"},
        // Windows-1252: the euro sign is byte 0x80; a character outside it becomes '?'.
        {"DWST", 2, Variant(u"\u20AC\u4E00"), LE(1) + LE(2) + LE(2) + "\x80?", "2=\u20AC?;"},
        {"DMDW", 3, UI4Array({10, 20}), LE(1) + LE(3) + LE(2) + LE(10) + LE(20), "3=[10,20];"},
        {"DMDW", 3, Variant(std::int64_t{0x100000005}), LE(1) + LE(3) + LE(1) + LE(5), "3=[5];"},
        {"DMST",
         4,
         VarArrayOf({Variant(u"a"), Variant(u"bc")}),
         LE(1) + LE(4) + LE(2) + LE(1) + "a" + LE(2) + "bc",
         "4=a;"},
        {"DMST", 4, Variant(u""), LE(1) + LE(4) + LE(1) + LE(0), "4=;"},
    };
    for (const TAddCase &c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + Text(c.Value));
        // The entry starts with its group information only, so Add has to create the data chunk as
        // well as fill it.
        TResourceFile file(Root(Entry(1, c.Kind)));
        const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(file.EntryItems(1));
        ASSERT_TRUE(writer);
        // Starts at a value Add does not report, so an index left untouched fails the check for 0.
        std::int32_t index = -5;
        EXPECT_EQ(writer->Add(c.ID, c.Value, index), S_OK);
        EXPECT_EQ(index, 0);
        // Comparing the whole file also covers the sizes of the enclosing chunks and the pad byte.
        // "Hello" as "DWST" takes 4 + 4 + 4 + 5 = 17 bytes, which is odd, so one zero byte follows
        // that the chunk size does not count.
        EXPECT_EQ(file.File.Bytes(), Root(Entry(1, c.Kind, Chunk(c.Kind, c.Data))));
        EXPECT_EQ(Summary(file.EntryItems(1)), c.Read);
        EXPECT_EQ(ReloadedSummary(file, 1), c.Read);
        // A second Add of the identifier keeps the first value and writes nothing.
        EXPECT_EQ(writer->Add(c.ID, Variant(u"x"), index), S_OK);
        EXPECT_EQ(index, -1);
        EXPECT_EQ(file.File.Bytes(), Root(Entry(1, c.Kind, Chunk(c.Kind, c.Data))));
    }
}

// This kind stores bare 32-bit values with no count and no identifiers, so equal values may stand
// side by side and a position is the only way to name one.
TEST(ChunkItemsTest, PlainDWORDsAppendDuplicatesAndReplaceInPlace)
{
    TResourceFile file(Root(Entry(1, "DW  ")));
    const TComPtr<IItemsWrite> writer = Query<IItemsWrite>(file.PlainItems(1));
    std::int32_t index = 0;
    EXPECT_EQ(writer->Replace(Variant(1), index), S_OK);
    EXPECT_EQ(index, -1); // no data chunk yet
    EXPECT_EQ(writer->Add(Variant(5), index), S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(writer->Add(Variant(5), index), S_OK);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DW  ", Chunk("DW  ", LE(5) + LE(5)))));
    // For Replace without identifiers the index goes both ways: it names the position to overwrite
    // on the way in and carries the outcome on the way out.
    index = 1;
    EXPECT_EQ(writer->Replace(Variant(-1), index), S_OK);
    EXPECT_EQ(index, 1);
    // The value is stored as four 0xFF bytes and read back as signed, hence -1.
    EXPECT_EQ(ReloadedSummary(file, 1), "=5;=-1;");
    // Text that is not a number is refused through the index; the call itself still succeeds.
    EXPECT_EQ(writer->Add(Variant(u"no number"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(writer->Clear(), S_OK);
    // Clear takes the data chunk out completely and does not leave an empty one, so the next Add
    // has to create it again.
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DW  ")));
    EXPECT_EQ(writer->Add(Variant(9), index), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DW  ", Chunk("DW  ", LE(9)))));
}

std::string TextEntry(std::uint32_t id, const std::string &text)
{
    // The length field is in bytes and each ASCII character takes two, so "Hello" is written with
    // length 10.
    return LE(id) + LE(static_cast<std::uint32_t>(text.size() * 2)) + Utf16(text);
}

TEST(ChunkItemsTest, ReplaceAndRemoveMoveOnlyTheBytesBehindTheEntry)
{
    // Entry 2 lies behind the edited data and serves as a witness: it has to move with each change
    // of size and keep its content.
    TResourceFile file(Root(Entry(1, "DWUS",
                                  Chunk("DWUS", LE(3) + TextEntry(7, "Hello") + TextEntry(8, "x")
                                                    + TextEntry(9, "tail")))
                            + Entry(2, "DW  ", Chunk("DW  ", LE(42)))));
    const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(file.EntryItems(1));
    std::int32_t index = 0;
    // "Hello" to "Hi" drops 6 bytes, so the data goes from 48 to 42 bytes. The entries for 8 and 9
    // move up, and the sizes of the data chunk and of both chunks around it shrink by the same 6.
    EXPECT_EQ(writer->Replace(7, Variant(u"Hi"), index), S_OK);
    EXPECT_EQ(index, 0);
    const std::string shrunk = LE(3) + TextEntry(7, "Hi") + TextEntry(8, "x") + TextEntry(9, "tail");
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DWUS", Chunk("DWUS", shrunk))
                                      + Entry(2, "DW  ", Chunk("DW  ", LE(42)))));
    // This time the entry grows, from 2 to 12 bytes of text, so the bytes behind it must be moved
    // out of the way before the new text is written over them.
    EXPECT_EQ(writer->Replace(8, Variant(u"longer"), index), S_OK);
    EXPECT_EQ(writer->Replace(6, Variant(u"absent"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(ReloadedSummary(file, 1), "7=Hi;8=longer;9=tail;");
    // Found again by a fresh reader, which shows that the enclosing sizes still lead to the chunk
    // behind the edited one.
    EXPECT_EQ(ReloadedSummary(file, 2), "=42;");
    // Removing every entry leaves a data chunk with count 0; Add appends to it.
    for (const std::uint32_t id : {8u, 7u, 9u}) {
        // An empty text removes the entry. The order takes out the middle entry of three, then the
        // first of two, then the only one left.
        EXPECT_EQ(writer->Replace(id, Variant(u""), index), S_OK);
        EXPECT_EQ(index, -2);
    }
    EXPECT_EQ(Summary(file.EntryItems(1)), "");
    EXPECT_EQ(writer->Add(5, Variant(u"new"), index), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DWUS", Chunk("DWUS", LE(1) + TextEntry(5, "new")))
                                      + Entry(2, "DW  ", Chunk("DW  ", LE(42)))));
    EXPECT_EQ(ReloadedSummary(file, 1), "5=new;");
    EXPECT_EQ(writer->Clear(), S_OK);
    EXPECT_EQ(ReloadedSummary(file, 1), "");
    // Unlike removing the entries one by one, Clear leaves no data chunk with count 0 behind, only
    // the group information.
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DWUS") + Entry(2, "DW  ", Chunk("DW  ", LE(42)))));
    EXPECT_EQ(writer->Add(6, Variant(u"again"), index), S_OK);
    EXPECT_EQ(ReloadedSummary(file, 1), "6=again;");
}

TEST(ChunkItemsTest, ArraysByIdentifierReplaceByArraysAndRemoveByEmpty)
{
    // Identifier 3 holds two values and identifier 4 holds none; an entry without values is valid
    // when read, although Add refuses to make one.
    TResourceFile file(Root(Entry(1, "DMDW",
                                  Chunk("DMDW", LE(2) + LE(3) + LE(2) + LE(10) + LE(20) + LE(4)
                                                    + LE(0)))));
    const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(file.EntryItems(1));
    const std::string before = file.File.Bytes();
    std::int32_t index = 0;
    EXPECT_EQ(writer->Add(5, Variant(u"text"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(writer->Add(5, VarArrayCreate({0, -1}, VT_UI4), index), S_OK);
    EXPECT_EQ(index, -1);
    // An empty array does not remove the entry: the position is reported and the values stay. Only
    // the unassigned Variant used further down removes it.
    EXPECT_EQ(writer->Replace(3, VarArrayCreate({0, -1}, VT_UI4), index), S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(writer->Replace(3, Variant(u"text"), index), S_OK);
    EXPECT_EQ(index, -1);
    // One comparison covers the four calls above, none of which may write a byte.
    EXPECT_EQ(file.File.Bytes(), before);
    EXPECT_EQ(Summary(file.EntryItems(1)), "3=[10,20];4=[];");
    // Growing an entry from zero to three values adds 12 bytes at the end of the data.
    EXPECT_EQ(writer->Replace(4, UI4Array({1, 2, 3}), index), S_OK);
    // With identifier 3 gone, the count falls to 1 and the entry for 4 moves to the front.
    EXPECT_EQ(writer->Replace(3, Variant(), index), S_OK);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DMDW", Chunk("DMDW", LE(1) + LE(4) + LE(3) + LE(1)
                                                                        + LE(2) + LE(3)))));
}

TEST(ChunkItemsTest, RemovingAMultipleTextEntryTakesAllItsTexts)
{
    const std::string first = LE(1) + LE(2) + LE(1) + "a" + LE(2) + "bc";
    // Takes 24 bytes: identifier, number of texts, and three texts with a length each, the middle
    // one empty. Removal must step over all three lengths to find the end, although reading shows
    // only "d".
    const std::string last = LE(2) + LE(3) + LE(1) + "d" + LE(0) + LE(3) + "efg";
    TOpenIFF iff(Root(Entry(1, "DMST", Chunk("DMST", LE(2) + first + last))));
    // Goes from the outer chunk to its first child, the group information, and then to the next
    // sibling, which is the entry.
    PChunkItem entry = iff.IFF->Root()->pDeeper->pDeeper->pLower;
    // The class is created directly so that Remove can be called by position. The raw pointer
    // stays usable only as long as the reference taken below is held.
    auto *texts = CreateObject<TIFFIDMultipleStringItems>(nullptr, iff.IFF, entry);
    const TComPtr<IIDItems> held(texts);
    EXPECT_EQ(Summary(held), "1=a;2=d;");
    texts->Remove(1);
    EXPECT_EQ(iff.Bytes(), Root(Entry(1, "DMST", Chunk("DMST", LE(1) + first))));
    // One entry is left, at position 0, so position 1 is now out of range and raises the list
    // error.
    EXPECT_THROW(texts->Remove(1), EListError);
    std::int32_t index = 0;
    EXPECT_EQ(texts->Replace(1, Variant(u""), index), S_OK); // only reports the position
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Summary(held), "1=a;");
}

// Content of a data chunk, often with counts or lengths that do not fit it, and the summary that
// must come out.
struct TReadCase
{
    const char *Name;
    const char *Kind;
    std::string Data;
    std::string Read;
};

TEST(ChunkItemsTest, ReadingIsBoundedByTheDataChunk)
{
    const std::string long1026 = std::string(1026, 'L');
    // Entries are taken until one does not fit in the remaining bytes; those before it are kept. A
    // length of 0xFFFFFFF0 with two bytes left ends the list after "1=a;". The count 0x40000000 is
    // chosen with care: times four bytes it wraps to 0 in 32 bits, so a check on the wrapped
    // product would accept it.
    const std::vector<TReadCase> cases = {
        {"long text read whole", "DWST",
         LE(2) + LE(1) + LE(1026) + long1026 + LE(2) + LE(1) + "z",
         "1=" + long1026 + ";2=z;"},
        {"text ends at zero byte", "DWST", LE(1) + LE(1) + LE(3) + "a\0b"s, "1=a;"},
        {"1252 bytes", "DWST", LE(1) + LE(1) + LE(2) + "\x80\xE9", "1=\u20AC\u00E9;"},
        {"duplicate identifiers stay", "DWST", LE(2) + LE(1) + LE(1) + "a" + LE(1) + LE(1) + "b",
         "1=a;1=b;"},
        {"1024 bytes load whole", "DWUS", LE(1) + LE(9) + LE(1024) + Utf16(std::string(512, 'w')),
         "9=" + std::string(512, 'w') + ";"},
        {"odd last byte dropped", "DWUS", LE(1) + LE(9) + LE(5) + Utf16("ab") + "c", "9=ab;"},
        {"zero code unit ends the text", "DWUS", LE(1) + LE(9) + LE(6) + Utf16("a") + "\0\0"s + Utf16("b"),
         "9=a;"},
        {"count above the entries", "DWUS", LE(5) + TextEntry(1, "a"), "1=a;"},
        {"length past the end", "DWUS", LE(2) + TextEntry(1, "a") + LE(2) + LE(0xFFFFFFF0) + "xx",
         "1=a;"},
        {"count field cut", "DWUS", "\x01\0"s, ""},
        {"values past the end", "DMDW", LE(2) + LE(1) + LE(1) + LE(7) + LE(2) + LE(0x40000000) + LE(1),
         "1=[7];"},
        {"texts past the end", "DMST", LE(2) + LE(1) + LE(1) + LE(1) + "a" + LE(2) + LE(0xFFFFFFFF) + LE(0),
         "1=a;"},
        {"no texts", "DMST", LE(1) + LE(1) + LE(0), "1=;"},
        {"pairs, incomplete last", "DWDW", LE(1) + LE(0xFFFFFFFF) + LE(2) + "xyz", "1=-1;"},
        {"values, incomplete last", "DW  ", LE(3) + "xy", "=3;"},
    };
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceFile file(Root(Entry(1, c.Kind, Chunk(c.Kind, c.Data))));
        EXPECT_EQ(Summary(file.PlainItems(1)), c.Read);
    }
}

TEST(ChunkItemsTest, AddAfterDamagedDataKeepsChunkAndMemoryInStep)
{
    // The count claims 4, but one entry is whole and the 4 bytes behind it are too few for
    // another.
    TResourceFile file(Root(Entry(1, "DWUS", Chunk("DWUS", LE(4) + TextEntry(1, "a") + "junk"))));
    std::int32_t index = 0;
    EXPECT_EQ(Query<IIDItemsWrite>(file.EntryItems(1))->Add(2, Variant(u"b"), index), S_OK);
    // Add builds on what was loaded, not on the stored count: the new entry gets position 1, the
    // count becomes 2, and the leftover bytes are gone from the chunk.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(file.File.Bytes(),
              Root(Entry(1, "DWUS", Chunk("DWUS", LE(2) + TextEntry(1, "a") + TextEntry(2, "b")))));
}

TEST(ChunkItemsTest, AStreamEndingInsideTheDataEndsTheData)
{
    std::string bytes = Root(Entry(1, "DWUS", Chunk("DWUS", LE(2) + TextEntry(1, "a") + TextEntry(2, "b"))));
    // The data is 4 + 10 + 10 = 24 bytes, an even number, so the byte cut off belongs to the last
    // text and is not a pad byte. The chunk sizes still include it, and the second entry must be
    // dropped, not read in part.
    bytes.pop_back();
    TResourceFile file(bytes);
    EXPECT_EQ(Summary(file.PlainItems(1)), "1=a;");
}

// What a kind returns for a position outside its list: the call's result and the type left in the
// value.
struct TOutsideCase
{
    const char *Kind;
    std::string Data;
    HRESULT Result;
    TVarType Type;
};

TEST(ChunkItemsTest, PositionsOutsideTheListFailOrReadEmptyByKind)
{
    // Each case holds exactly one entry, so -1 and 1 are the positions just outside on either
    // side. The kinds differ on purpose here: some fail, some succeed with an empty value, and
    // "DWUS" succeeds with a string. Callers can see these differences, so keep them per kind.
    const std::vector<TOutsideCase> cases = {
        {"DW  ", LE(1), S_OK, VT_EMPTY},
        {"DWDW", LE(1) + LE(2), E_UNEXPECTED, VT_EMPTY},
        {"DMDW", LE(1) + LE(1) + LE(0), S_OK, VT_EMPTY},
        {"DWST", LE(1) + LE(1) + LE(1) + "a", E_UNEXPECTED, VT_EMPTY},
        {"DWUS", LE(1) + TextEntry(1, "a"), S_OK, VT_BSTR},
        {"DMST", LE(1) + LE(1) + LE(1) + LE(1) + "a", E_UNEXPECTED, VT_EMPTY},
    };
    for (const TOutsideCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        TResourceFile file(Root(Entry(1, c.Kind, Chunk(c.Kind, c.Data))));
        const TComPtr<IItems> items = file.PlainItems(1);
        WideString kind;
        EXPECT_EQ(items->Get_ItemType(kind), S_OK);
        EXPECT_EQ(WideToUtf8(kind), c.Kind);
        for (const std::int32_t position : {-1, 1}) {
            // A new value for each position, so its type comes from this call and not from the one
            // before.
            Variant value;
            EXPECT_EQ(items->Get_Items(Variant(position), value), c.Result);
            EXPECT_EQ(VarType(value), c.Type);
        }
    }
}

// Add and Remove change nothing for this kind, and Add says so with -1. Clear is the exception: it
// still takes the data chunk out.
TEST(ChunkItemsTest, DWORDsByIdentifierAreReadOnly)
{
    TResourceFile file(Root(Entry(1, "DWDW", Chunk("DWDW", LE(4) + LE(40)))));
    auto *pairs = CreateObject<TIFFIDDWORDItems>(
        nullptr, file.File.IFF, file.File.IFF->Root()->pDeeper->pDeeper->pLower);
    const TComPtr<IIDItems> held(pairs);
    std::int32_t index = 0;
    EXPECT_EQ(pairs->Add(5, Variant(50), index), S_OK);
    EXPECT_EQ(index, -1);
    pairs->Remove(0);
    EXPECT_EQ(Summary(held), "4=40;");
    EXPECT_EQ(pairs->Clear(), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(1, "DWDW")));
}

struct TGroupCase
{
    const char *Name;
    std::string Bytes;
    std::string Entries; // "id:kind," per listed entry; "-" for no collection
};

TEST(ChunkItemsTest, GroupsListUsableEntriesAndMakeTheirCollections)
{
    // The first four bytes are not zero, unlike those Ginf writes, and that alone makes an entry
    // with this information unusable.
    const std::string unusable = Chunk("GINF", "\x01\0\0\0"s + LE(5) + "DWUS    ");
    // A group whose own information is absent, too short, marked as not used or that of a value
    // lists nothing, even with good entries inside. Within a usable group, an entry of unknown
    // kind is still listed but has no collection ("-"), while a chunk with unusable information is
    // passed over and takes no position.
    const std::vector<TGroupCase> cases = {
        {"no entries", Root(), ""},
        {"group info not used", Riff("JXRE", Chunk("GINF", "\x01\0\0\0"s + LE(0) + "RIFFGRP ")
                                                 + Entry(1, "DWUS")),
         ""},
        {"group info of a value", Riff("JXRE", Ginf(0, "DWUS", "    ") + Entry(1, "DWUS")), ""},
        {"group info short", Riff("JXRE", Chunk("GINF", "\0\0\0\0RIFFGRP ") + Entry(1, "DWUS")), ""},
        {"no group info", Riff("JXRE", Entry(1, "DWUS")), ""},
        {"kinds", Root(Entry(1, "DWUS") + Entry(2, "LIST") + Entry(3, "ABCD") + Entry(4, "DW  ")
                       + Riff("GRP ", Ginf(5, "RIFF", "GRP ") + Entry(1, "DWST"))),
         "1:DWUS,2:-,3:-,4:DW  ,5:GRP ,"},
        {"passed over", Root(Entry(1, "DWUS") + Riff("OTHR", Ginf(2, "DWUS", "    "))
                             + Riff("GRP ", unusable) + Riff("GRP ", Chunk("DATA", "x"))
                             + Entry(3, "DMST")),
         "1:DWUS,3:DMST,"},
        {"free space between and after", Root(Entry(1, "DWDW") + Chunk("JUNK", "pad") + Entry(2, "DMDW")
                                              + Chunk("JUNK", "")),
         "1:DWDW,2:DMDW,"},
        {"duplicate identifier", Root(Entry(1, "DWUS") + Entry(1, "DWST")), "1:DWUS,1:DWUS,"},
    };
    for (const TGroupCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TResourceFile file(c.Bytes);
        std::int32_t count = 0;
        EXPECT_EQ(file.Group->Get_Count(count), S_OK);
        std::string entries;
        for (std::int32_t i = 0; i < count; ++i) {
            Variant id;
            Variant value;
            EXPECT_EQ(file.Group->Get_IDs(Variant(i), id), S_OK);
            // Looks the entry up by identifier, not by position, so a duplicate leads to the first
            // match: "1:DWUS,1:DWUS," although the second entry is a "DWST".
            EXPECT_EQ(file.Group->Get_FID(id, value), S_OK);
            entries += Text(id) + ":";
            if (VarIsEmpty(value)) {
                entries += "-,";
                continue;
            }
            WideString kind;
            EXPECT_EQ(Query<IItems>(value.AsInterface())->Get_ItemType(kind), S_OK);
            entries += WideToUtf8(kind) + ",";
        }
        EXPECT_EQ(entries, c.Entries);
    }
}

TEST(ChunkItemsTest, AGroupHandsOutOneCollectionPerEntryWhileItIsHeld)
{
    TResourceFile file(Root(Entry(1, "DWUS", Chunk("DWUS", LE(1) + TextEntry(7, "Hello")))));
    TComPtr<IIDItems> first = file.EntryItems(1);
    // Both requests must give the same object; two collections over one chunk would each hold
    // their own list and miss the other's edits.
    EXPECT_EQ(file.EntryItems(1).Get(), first.Get());
    const IIDItems *old = first.Get();
    // Gives up the test's reference, so the group has to cope with a collection that has gone
    // since it was handed out.
    first = nullptr;
    // A new object that reads the chunk again.
    const TComPtr<IIDItems> second = file.EntryItems(1);
    EXPECT_EQ(Summary(second), "7=Hello;");
    (void)old;
    // A collection keeps its group alive.
    TResourceFile other(Root(Entry(1, "DWUS")));
    TComPtr<IIDItems> kept = other.EntryItems(1);
    // Only the group reference goes; the file stays, since the collection still writes to its
    // stream.
    other.Group = nullptr;
    std::int32_t index = 0;
    EXPECT_EQ(Query<IIDItemsWrite>(kept)->Add(2, Variant(u"b"), index), S_OK);
    EXPECT_EQ(Summary(kept), "2=b;");
}

TEST(ChunkItemsTest, GroupAddWritesTheEntryChunkAndItsGroupInformation)
{
    TResourceFile file(Root());
    const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(file.Group);
    std::int32_t index = 0;
    // For a group, the value passed to Add is the kind of the new entry.
    EXPECT_EQ(writer->Add(7, Variant(u"DWDW"), index), S_OK);
    EXPECT_EQ(index, 0);
    // The size 28 is 4 for the type "GRP ", 8 for the header of the group information and 16 for
    // its four fields.
    const std::string dwdw = "RIFF"s + LE(28) + "GRP " + Ginf(7, "DWDW", "    ");
    EXPECT_EQ(file.File.Bytes(), Root(dwdw));
    // The identifier decides, not the kind: 7 is taken, so asking for it with another kind is
    // refused as well.
    EXPECT_EQ(writer->Add(7, Variant(u"DWUS"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(writer->Add(8, Variant(u"TOOLONG"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(file.File.Bytes(), Root(dwdw));
    // A nested group is recorded as "RIFF" with subtype "GRP ", while a value entry is recorded by
    // its kind with four blanks as subtype.
    EXPECT_EQ(writer->Add(9, Variant(u"GRP "), index), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(dwdw + Riff("GRP ", Ginf(9, "RIFF", "GRP "))));
    // A group a reader does not use takes no entries that would be lost.
    const std::string unused = Riff("JXRE", Ginf(0, "DWUS", "    "));
    TResourceFile notAGroup(unused);
    EXPECT_EQ(Query<IIDItemsWrite>(notAGroup.Group)->Add(1, Variant(u"DWUS"), index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(notAGroup.File.Bytes(), unused);
    // Values added below a nested entry land in its chunk; a reload finds them.
    const TComPtr<IIDItemsWrite> nested = Query<IIDItemsWrite>(file.EntryItems(9));
    EXPECT_EQ(nested->Add(3, Variant(u"DWST"), index), S_OK);
    Variant value;
    EXPECT_EQ(file.EntryItems(9)->Get_FID(Variant(3), value), S_OK);
    EXPECT_EQ(Query<IIDItemsWrite>(value.AsInterface())->Add(1, Variant(u"abc"), index), S_OK);
    TResourceFile reloaded(file.File.Bytes());
    Variant reread;
    EXPECT_EQ(reloaded.EntryItems(9)->Get_FID(Variant(3), reread), S_OK);
    EXPECT_EQ(Summary(Query<IItems>(reread.AsInterface())), "1=abc;");
}

TEST(ChunkItemsTest, GroupRemoveAndClearTakeTheEntryChunksOut)
{
    // The last chunk has the type of an entry but no group information, so the group does not list
    // it; "OTHR" is not an entry chunk at all.
    TResourceFile file(Root(Entry(1, "DWUS") + Entry(2, "DW  ", Chunk("DW  ", LE(5)))
                            + Riff("OTHR", "") + Riff("GRP ", Chunk("DATA", "xy"))));
    const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(file.Group);
    std::int32_t index = 0;
    EXPECT_EQ(writer->Replace(1, Variant(u"not empty"), index), S_OK);
    EXPECT_EQ(index, 0);
    // Non-empty text only reported the position; the empty text takes out the whole entry chunk,
    // with its group information.
    EXPECT_EQ(writer->Replace(1, Variant(u""), index), S_OK);
    EXPECT_EQ(index, -2);
    EXPECT_EQ(file.File.Bytes(), Root(Entry(2, "DW  ", Chunk("DW  ", LE(5))) + Riff("OTHR", "")
                                      + Riff("GRP ", Chunk("DATA", "xy"))));
    // The chunk has moved up to where entry 1 was, and its collection must read from the new
    // place.
    EXPECT_EQ(Summary(file.PlainItems(2)), "=5;");
    // Clear takes every entry chunk, also the ones not listed; the group information stays.
    EXPECT_EQ(writer->Clear(), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(Riff("OTHR", "")));
    EXPECT_EQ(writer->Add(4, Variant(u"DWUS"), index), S_OK);
    // The position counts listed entries, not chunks: the new entry stands behind "OTHR" in the
    // file and is still number 0.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Query<IIDItemsWrite>(file.EntryItems(4))->Add(1, Variant(u"a"), index), S_OK);
    EXPECT_EQ(file.File.Bytes(), Root(Riff("OTHR", "") + Entry(4, "DWUS", Chunk("DWUS", LE(1) + TextEntry(1, "a")))));
}

TEST(ChunkItemsTest, ACollectionWhoseEntryWasRemovedFailsInsteadOfTouchingIt)
{
    // Collections are held at three places: a value entry, a nested group, and a value entry
    // inside that group. Clearing the outer group must reach the last one too, although it was
    // handed out by the nested group.
    TResourceFile file(Root(Entry(1, "DWUS", Chunk("DWUS", LE(1) + TextEntry(7, "Hello")))
                            + Riff("GRP ", Ginf(2, "RIFF", "GRP ") + Entry(3, "DW  "))));
    const TComPtr<IIDItems> texts = file.EntryItems(1);
    const TComPtr<IIDItems> nested = file.EntryItems(2);
    // The returned Variant lives until the end of the whole statement, long enough for Query to
    // take a reference of its own.
    const TComPtr<IItems> values = Query<IItems>(
        [&] {
            Variant value;
            EXPECT_EQ(nested->Get_FID(Variant(3), value), S_OK);
            return value;
        }()
            .AsInterface());
    EXPECT_EQ(Query<IIDItemsWrite>(file.Group)->Clear(), S_OK);
    Variant value;
    std::int32_t index = 0;
    // Reading fails as well as writing, even though the text had been in the chunk when the
    // collection was handed out.
    EXPECT_EQ(texts->Get_Items(Variant(0), value), E_UNEXPECTED);
    EXPECT_EQ(texts->Get_FID(Variant(7), value), E_UNEXPECTED);
    EXPECT_EQ(Query<IIDItemsWrite>(texts)->Add(8, Variant(u"x"), index), E_UNEXPECTED);
    EXPECT_EQ(Query<IIDItemsWrite>(texts)->Replace(7, Variant(u""), index), E_UNEXPECTED);
    EXPECT_EQ(Query<IIDItemsWrite>(texts)->Clear(), E_UNEXPECTED);
    EXPECT_EQ(nested->Get_Items(Variant(0), value), E_UNEXPECTED);
    EXPECT_EQ(Query<IIDItemsWrite>(nested)->Add(4, Variant(u"DW  "), index), E_UNEXPECTED);
    EXPECT_EQ(Query<IItemsWrite>(values)->Add(Variant(1), index), E_UNEXPECTED);
    // Only the root and its group information remain, so none of the refused writes reached the
    // stream.
    EXPECT_EQ(file.File.Bytes(), Root());
}

} // namespace
} // namespace kelvara
