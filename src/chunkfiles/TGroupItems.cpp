/*
 * Keeps identifiers in the base list and, parallel to it, uncounted pointers to the collections
 * handed out. GetItem fills a slot on demand and ReleaseContainedObject empties it when the
 * collection ends. A slot must never outlast its object, since GetItem queries whatever pointer it
 * finds there.
 */
#include "chunkfiles/TGroupItems.h"

#include "common/OleCheck.h"

#include <algorithm>

namespace kelvara {

TGroupItems::TGroupItems(IObjectContainer *aContainer)
    : TInterfaced(aContainer, TFourChars::FromText("GRP "))
{}

HRESULT TGroupItems::Add(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        const std::u16string_view text = value.TextView();
        if (!VarIsStr(value) || text.size() > 4) {
            index = -1;
            return;
        }
        // Goes to the virtual overload, so a derived group adds its own storage for texts as well.
        OleCheck(Add(id, TFourChars::FromText(WideToAnsi(text)), index));
    });
}

HRESULT TGroupItems::Add(std::uint32_t id, TFourChars, std::int32_t &index)
{
    return SafeCall([&] {
        OleCheck(TJXIDItems::Add(id, Variant(), index));
        if (index >= 0) {
            FWeakRefs.push_back(nullptr);
        }
    });
}

HRESULT TGroupItems::Replace(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        OleCheck(TJXIDItems::Replace(id, value, index));
        if (index < 0) {
            return;
        }
        bool empty = false;
        try {
            empty = VarToStr(value).empty();
        } catch (const Exception &) {
            return; // a value that is no text is ignored
        }
        if (empty) {
            // Remove is virtual, so a derived group also drops what it stores for the entry. The
            // index is changed to -2 only after that.
            Remove(index);
            index = -2;
        }
    });
}

HRESULT TGroupItems::Clear()
{
    FWeakRefs.clear();
    return TJXIDItems::Clear();
}

Variant TGroupItems::GetItem(std::int32_t index)
{
    if (!ValidIndex(index)) {
        return {};
    }
    TComPtr<IItems> items;
    if (IInterface *alive = FWeakRefs[static_cast<std::size_t>(index)]) {
        items = Query<IItems>(alive);
    } else {
        items = CreateItems(index);
        if (!items) {
            return {};
        }
        // Stores the identity pointer, the one ReleaseContainedObject compares with. The temporary
        // reference ends with this statement; `items` keeps the object alive until the variant
        // holds it.
        FWeakRefs[static_cast<std::size_t>(index)] = Query<IInterface>(items.Get()).Get();
    }
    return Variant::FromDispatch(TComPtr<IInterface>(items));
}

void TGroupItems::Remove(std::int32_t index)
{
    TJXIDItems::Remove(index);
    FWeakRefs.erase(FWeakRefs.begin() + index);
}

HRESULT TGroupItems::ReleaseContainedObject(IInterface *obj)
{
    const auto found = std::find(FWeakRefs.begin(), FWeakRefs.end(), obj);
    // An object whose entry was already removed is not found, and nothing changes.
    if (found != FWeakRefs.end() && obj) {
        *found = nullptr;
    }
    return S_OK;
}

TComPtr<IItems> TGroupItems::CreateItems(std::int32_t)
{
    return nullptr;
}

} // namespace kelvara
