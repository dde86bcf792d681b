// libFuzzer target for the item trees kept in chunk files: the input is a chunk stream
// whose first chunk is taken as the root group. Every group entry and every value of every
// collection is read through the interfaces. When the first byte is odd, each collection
// (held alive meanwhile) is then changed through its write interface: an entry added, the
// first replaced, the last removed; a group gets a new entry. Any crash or sanitizer report
// is a finding, and so is
//  - a reading interface method that fails on an entry chunk still in place;
//  - after the changes, a tree that a fresh reader of the bytes finds different from the
//    tree the live collections hold in memory.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=ChunkItemsFuzzer, not part of the test
// run.
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/TIFFGroupItems.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void Check(bool condition, const char *what)
{
    if (!condition) {
        Finding(what);
    }
}

std::string Text(const Variant &value)
{
    if (VarIsArray(value)) {
        std::string joined = "[";
        for (std::int32_t i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i) {
            joined += Text(VarArrayGet(value, {i})) + ",";
        }
        return joined + "]";
    }
    if (VarType(value) == VT_DISPATCH) {
        return "<items>";
    }
    return VarIsEmpty(value) ? "-" : WideToUtf8(VarToStr(value));
}

// The tree below `items` as text; every collection met is kept alive in `held`.
std::string Walk(const TComPtr<IItems> &items, std::vector<TComPtr<IItems>> &held, int depth)
{
    held.push_back(items);
    WideString kind;
    std::int32_t count = 0;
    Check(items->Get_ItemType(kind) == S_OK && items->Get_Count(count) == S_OK, "kind or count");
    std::string tree = WideToUtf8(kind) + "{";
    const TComPtr<IIDItems> byID = Query<IIDItems>(items);
    // The whole collection in one call, as the text server asks for it.
    Variant range = VarArrayCreate({0, 1, 0, 0}, VT_VARIANT);
    VarArrayPut(range, Variant(0), {0, 0});
    VarArrayPut(range, Variant(count - 1), {1, 0});
    Variant all;
    const HRESULT allResult = items->Get_Items(range, all);
    for (std::int32_t i = 0; i < count; ++i) {
        Variant id;
        Variant value;
        if (byID) {
            Check(byID->Get_IDs(Variant(i), id) == S_OK, "Get_IDs");
            Variant byIdValue;
            Check(byID->Get_FID(id, byIdValue) == S_OK, "Get_FID");
        }
        Check(items->Get_Items(Variant(i), value) == S_OK, "Get_Items");
        tree += Text(id) + "=" + Text(value);
        if (allResult == S_OK) {
            Check(Text(VarArrayGet(all, {i})) == Text(value), "range read");
        }
        if (VarType(value) == VT_DISPATCH && depth < 80) {
            tree += Walk(Query<IItems>(value.AsInterface()), held, depth + 1);
        }
        tree += ";";
    }
    return tree + "}";
}

Variant UI4Array(std::uint32_t first, std::uint32_t second)
{
    Variant array = VarArrayCreate({0, 1}, VT_UI4);
    VarArrayPut(array, Variant(first), {0});
    VarArrayPut(array, Variant(second), {1});
    return array;
}

void Change(const TComPtr<IItems> &items)
{
    WideString kind;
    items->Get_ItemType(kind);
    std::int32_t index = 0;
    if (const TComPtr<IItemsWrite> plain = Query<IItemsWrite>(items)) {
        plain->Add(Variant(5), index);
        index = 0;
        plain->Replace(Variant(9), index);
        return;
    }
    const TComPtr<IIDItemsWrite> writer = Query<IIDItemsWrite>(items);
    const TComPtr<IIDItems> byID = Query<IIDItems>(items);
    if (!writer || !byID) {
        return;
    }
    const bool arrays = kind == u"DMDW";
    if (kind == u"GRP ") {
        writer->Add(0x7777, Variant(u"DWUS"), index);
        return;
    }
    writer->Add(0x12345, arrays ? UI4Array(1, 2) : Variant(u"fz\u00E9"), index);
    std::int32_t count = 0;
    items->Get_Count(count);
    if (count == 0) {
        return;
    }
    Variant first;
    Variant last;
    byID->Get_IDs(Variant(0), first);
    byID->Get_IDs(Variant(count - 1), last);
    writer->Replace(static_cast<std::uint32_t>(first.AsInt64()),
                    arrays ? UI4Array(7, 8) : Variant(u"replaced text"), index);
    writer->Replace(static_cast<std::uint32_t>(last.AsInt64()),
                    arrays ? Variant() : Variant(u""), index);
}

std::string TreeOf(TIFFStream &iff, std::vector<TComPtr<IItems>> &held)
{
    if (!iff.Root()->pDeeper) {
        return "";
    }
    auto *group = CreateObject<TIFFGroupItems>(nullptr, &iff, iff.Root()->pDeeper);
    return Walk(TComPtr<IItems>(static_cast<IItems *>(static_cast<TJXItems *>(group))), held, 0);
}

void Exercise(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    bool changes = (data[0] & 1) != 0;
    TMemoryStream stream;
    stream.WriteBuffer(data + 1, static_cast<std::int64_t>(size - 1));
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const EFCreateError &) {
        return;
    }
    // A stream that ends inside its last chunk is completed with zeros by the first
    // resize, after which a reader finds more than the collections read before: such
    // input is only read.
    PChunkItem last = iff->Root()->pDeeper;
    while (last && last->pLower) {
        last = last->pLower;
    }
    if (last && last->nPosition + 8 + iff->GetChunkSize(last) > stream.Size()) {
        changes = false;
    }
    {
        std::vector<TComPtr<IItems>> held;
        TreeOf(*iff, held);
        if (changes && !held.empty()) {
            for (const TComPtr<IItems> &items : held) {
                Change(items);
            }
            // The held collections answer from memory; a fresh reader from the bytes.
            std::vector<TComPtr<IItems>> more;
            const std::string inMemory = Walk(held.front(), more, 0);
            TMemoryStream copy;
            copy.WriteBuffer(stream.Memory(), stream.Size());
            copy.SetPosition(0);
            TIFFStream *reread = CreateObject<TIFFStream>(&copy, false, false);
            {
                std::vector<TComPtr<IItems>> fresh;
                const std::string inChunk = TreeOf(*reread, fresh);
                if (inChunk != inMemory) {
                    std::fprintf(stderr, "memory: %s\nchunk:  %s\n", inMemory.c_str(),
                                 inChunk.c_str());
                    Finding("memory and chunk disagree");
                }
            }
            reread->Free();
        }
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Exercise(data, size);
    return 0;
}
