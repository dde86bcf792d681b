/*
 * Serves text collections from the resource file of one folder and joins several of them into one
 * on request. RootGroup opens the file and wraps its first chunk, GetTextItems resolves each
 * element of a request from that root, and Merge copies the texts into a new combined collection.
 * The server keeps plain uncounted pointers to the live root and the combined collections.
 * ReleaseContainedObject therefore has to be told of an object's end, or a later request would
 * reach a dead pointer.
 */
#include "chunkfiles/TVelmorServer.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/ResourceFiles.h"
#include "chunkfiles/TIDWideStringItems.h"
#include "chunkfiles/TIFFGroupItems.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FileSystemRoutines.h"
#include "common/OleCheck.h"
#include "common/TJxFileStream.h"

#include <algorithm>
#include <filesystem>

namespace kelvara {

namespace {

// Decides what may be merged. GetTextItems tests the first element and every later one with it; a
// first element of another kind leaves the whole request without a collection.
bool IsTextKind(const WideString &kind)
{
    return kind == u"DWST" || kind == u"DWUS";
}

// Requests are the same when both are equal ordinals, or one-dimensional arrays with the
// same bounds whose elements are the same; anything that fails to compare differs.
bool SameRequest(const Variant &a, const Variant &b)
{
    try {
        if (VarIsOrdinal(a) && VarIsOrdinal(b)) {
            return a.AsInt64() == b.AsInt64();
        }
        if (!VarIsArray(a) || !VarIsArray(b) || VarArrayDimCount(a) != 1
            || VarArrayDimCount(b) != 1) {
            return false;
        }
        const std::int32_t low = VarArrayLowBound(a, 1);
        const std::int32_t high = VarArrayHighBound(a, 1);
        // The bounds count as well as the elements: the same two identifiers at 0..1 and at 1..2
        // are different requests.
        if (low != VarArrayLowBound(b, 1) || high != VarArrayHighBound(b, 1)) {
            return false;
        }
        for (std::int32_t i = low; i <= high; ++i) {
            // Elements may be paths, which are arrays themselves, hence the recursion: {7, {1, 2}}
            // and {7, {1, 3}} differ at the inner second element.
            if (!SameRequest(VarArrayGet(a, {i}), VarArrayGet(b, {i}))) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

[[noreturn]] void InvalidArgument()
{
    throw EOleSysError(E_INVALIDARG);
}

// Looks up `id` in `group` and returns the entry as a collection. An identifier that is no
// ordinal, or an entry that is no object with IItems, raises E_INVALIDARG.
TComPtr<IItems> ItemsEntryOf(IIDItems &group, const Variant &id)
{
    if (!VarIsOrdinal(id)) {
        InvalidArgument();
    }
    Variant entry;
    OleCheck(group.Get_FID(id, entry));
    TComPtr<IItems> items =
        VarType(entry) == VT_DISPATCH ? Query<IItems>(entry.AsInterface()) : nullptr;
    if (!items) {
        InvalidArgument();
    }
    return items;
}

// The collection that one request element names: a root entry identifier, or a path of
// identifiers from the root through nested groups.
TComPtr<IItems> Resolve(const TComPtr<IIDItems> &root, const Variant &element)
{
    if (VarIsOrdinal(element)) {
        return ItemsEntryOf(*root, element);
    }
    if (!VarIsArray(element) || VarArrayDimCount(element) != 1) {
        InvalidArgument();
    }
    // Each step needs the collection reached so far to be a group: {3, 12} takes entry 3 of the
    // root, then entry 12 of that entry. An empty path stays at the root.
    TComPtr<IItems> current = root;
    for (std::int32_t i = VarArrayLowBound(element, 1); i <= VarArrayHighBound(element, 1); ++i) {
        const TComPtr<IIDItems> group = Query<IIDItems>(current);
        if (!group) {
            InvalidArgument();
        }
        current = ItemsEntryOf(*group, VarArrayGet(element, {i}));
    }
    // A path must end in a collection that can be read by identifier, which is how Merge reads it.
    if (!Query<IIDItems>(current)) {
        InvalidArgument();
    }
    return current;
}

WideString KindOf(IItems &items)
{
    WideString kind;
    OleCheck(items.Get_ItemType(kind));
    return kind;
}

// Adds every pair of `source` to `target` in order; the target keeps the first text of an
// identifier and takes no empty texts.
void Merge(IItems &source, IIDItemsWrite &target)
{
    const TComPtr<IIDItems> byID = Query<IIDItems>(&source);
    std::int32_t count = 0;
    OleCheck(byID->Get_Count(count));
    // With no items the last index below would be -1, so an empty source ends here.
    if (count == 0) {
        return;
    }
    // The range is a two-dimensional array of one column holding the first and the last index; for
    // 3 items it holds 0 and 2.
    Variant range = VarArrayCreate({0, 1, 0, 0}, VT_VARIANT);
    VarArrayPut(range, Variant(0), {0, 0});
    VarArrayPut(range, Variant(count - 1), {1, 0});
    Variant ids;
    Variant texts;
    OleCheck(byID->Get_IDs(range, ids));
    OleCheck(byID->Get_Items(range, texts));
    // Both arrays were read over the same range, so index i gives an identifier and its text.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t index = -1;
        OleCheck(target.Add(static_cast<std::uint32_t>(VarArrayGet(ids, {i}).AsInt64()),
                            VarArrayGet(texts, {i}),
                            index));
    }
}

} // namespace

TVelmorServer::TVelmorServer(WideString folder)
    : FFileName(IncludeTrailingBackslashW(folder) + kResourceFileName)
{}

TVelmorServer::~TVelmorServer() = default;

HRESULT TVelmorServer::CreateEmptyResourceFile()
{
    return SafeCall([&] {
        // An existing file stays as it is; opening it with fmCreate would empty it.
        if (RegularFileExists(FFileName)) {
            return;
        }
        const TOwned<TIFFStream> iff =
            CreateOwned<TIFFStream>(new TJxFileStream(FFileName, fmCreate), true, false);
        AddResourceRoot(*iff);
    });
}

TComPtr<IIDItems> TVelmorServer::RootGroup()
{
    // A live root is handed out again, so the file is not opened a second time.
    if (FRootVar) {
        return Query<IIDItems>(FRootVar);
    }
    FIFF.reset();
    if (!RegularFileExists(FFileName)) {
        return nullptr;
    }
    try {
        FIFF = CreateOwned<TIFFStream>(
            new TJxFileStream(FFileName, fmOpenRead | fmShareDenyWrite), true, false);
        PChunkItem first = FIFF->Root()->pDeeper;
        if (!first || first->sID != kIFFRiffID || first->sTypeID != kResourceFormID) {
            FIFF.reset();
            return nullptr;
        }
        TIFFGroupItems *group = CreateObject<TIFFGroupItems>(this, FIFF.get(), first);
        TComPtr<IIDItems> root(group);
        // The identity is recorded last, so a failure on the way leaves no root recorded and the
        // handler below drops the stream.
        FRootVar = group->Self();
        return root;
    } catch (...) {
        FIFF.reset();
        return nullptr;
    }
}

HRESULT TVelmorServer::GetRootGroup(TComPtr<IIDItems> &root)
{
    root = nullptr;
    return SafeCall([&] { root = RootGroup(); });
}

HRESULT TVelmorServer::GetTextItems(const Variant &ids, TComPtr<IItems> &items)
{
    items = nullptr;
    return SafeCall([&] {
        // This reference keeps the root alive, and with it the open stream, until the merging is
        // done.
        const TComPtr<IIDItems> root = RootGroup();
        if (!root) {
            return;
        }
        if (!VarIsArray(ids) || VarArrayDimCount(ids) != 1) {
            InvalidArgument();
        }
        for (std::size_t k = 0; k < FCombiIDs.size(); ++k) {
            if (SameRequest(FCombiIDs[k], ids)) {
                // A null entry stands for a request whose first element was no text collection; it
                // is answered with null again without being resolved.
                items = FCombiRefs[k] ? Query<IItems>(FCombiRefs[k]) : nullptr;
                return;
            }
        }
        const std::int32_t low = VarArrayLowBound(ids, 1);
        const std::int32_t high = VarArrayHighBound(ids, 1);
        if (high < low) {
            InvalidArgument();
        }
        // An error in the first element fails the whole request, while the loop below skips later
        // elements that fail.
        const TComPtr<IItems> first = Resolve(root, VarArrayGet(ids, {low}));
        TComPtr<IItems> result;
        IInterface *identity = nullptr;
        if (IsTextKind(KindOf(*first))) {
            TIDWideStringItems *combined = CreateObject<TIDWideStringItems>(this);
            const TComPtr<IIDItemsWrite> target(combined);
            identity = combined->Self();
            // Merging in request order gives earlier elements precedence: if the first holds 5 "A"
            // and the second 5 "B" and 6 "C", the result has 5 "A" and 6 "C".
            Merge(*first, *target);
            for (std::int32_t i = low + 1; i <= high; ++i) {
                try {
                    const TComPtr<IItems> next = Resolve(root, VarArrayGet(ids, {i}));
                    if (IsTextKind(KindOf(*next))) {
                        Merge(*next, *target);
                    }
                } catch (...) {
                    // An element that names no text collection adds nothing.
                }
            }
            result = Query<IItems>(target);
        }
        // The two lists grow together, because the same index pairs a request with its collection.
        FCombiIDs.push_back(ids);
        FCombiRefs.push_back(identity);
        items = result;
    });
}

HRESULT TVelmorServer::ReleaseContainedObject(IInterface *obj)
{
    // Once the root is forgotten and the stream closed, the next RootGroup opens the file anew.
    if (FRootVar && obj == FRootVar) {
        FRootVar = nullptr;
        FIFF.reset();
        return S_OK;
    }
    const auto found = std::find(FCombiRefs.begin(), FCombiRefs.end(), obj);
    // Null entries mark requests without a collection, so a null `obj` must not remove one.
    if (found != FCombiRefs.end() && obj) {
        // The position is worked out from `found`, which the erase from FCombiRefs invalidates, so
        // the request goes first.
        FCombiIDs.erase(FCombiIDs.begin() + (found - FCombiRefs.begin()));
        FCombiRefs.erase(found);
    }
    return S_OK;
}

} // namespace kelvara
