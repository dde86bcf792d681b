/*
 * Provides the shared base of the collections and the one routine that interprets index arguments.
 * A getter passes that routine a callback for a single key, and the routine decides how often to
 * call it and whether the answers come back alone or in an array. The base also ties a
 * collection's life to its container: loading follows construction, and the container is told at
 * the end.
 */
#include "chunkfiles/TJXItems.h"

#include "chunkfiles/TJXItems_p.h"
#include "common/OleCheck.h"

#include <limits>

namespace kelvara {

Variant AnswerIndexForms(const Variant &index,
                         TVarType listElementType,
                         TElementFailure listFailure,
                         const TIndexAnswer &answer,
                         const Variant &otherwise)
{
    if (VarIsOrdinal(index)) {
        return answer(index, /*inArray=*/false);
    }
    if (!VarIsArray(index)) {
        return otherwise;
    }
    switch (VarArrayDimCount(index)) {
    case 1: {
        const std::int32_t low = VarArrayLowBound(index, 1);
        // The caller's lower bound is removed: bounds 3..5 give a count of 3 and answers at 0..2.
        const std::int32_t count = VarArrayHighBound(index, 1) - low + 1;
        Variant result = VarArrayCreate({0, count - 1}, listElementType);
        for (std::int32_t k = 0; k < count; ++k) {
            Variant element;
            if (listFailure == TElementFailure::FailsCall) {
                element = answer(VarArrayGet(index, {low + k}), /*inArray=*/true);
            } else {
                try {
                    element = answer(VarArrayGet(index, {low + k}), /*inArray=*/true);
                } catch (const Exception &) {
                    // Skipping the store leaves position k as the array was created, so later
                    // answers keep their places.
                    continue;
                }
            }
            VarArrayPut(result, element, {k});
        }
        return result;
    }
    case 2: {
        const std::int64_t first = VarArrayGet(index, {0, 0}).AsInt64();
        const std::int64_t last = VarArrayGet(index, {1, 0}).AsInt64();
        // The answer array is indexed by 32-bit positions: a wider range is refused rather
        // than wrapped.
        std::int64_t span = 0;
        // First 5 and last 7 give span 2, hence answers 0..2; last one below first gives span -1
        // and no answers. The largest 32-bit value is refused as well, because `k <= span` would
        // then hold for every k and the counter would overflow.
        if (__builtin_sub_overflow(last, first, &span) || span < -1
            || span >= std::numeric_limits<std::int32_t>::max()) {
            throw ERangeError();
        }
        Variant result = VarArrayCreate({0, static_cast<std::int32_t>(span)}, VT_VARIANT);
        for (std::int32_t k = 0; k <= span; ++k) {
            VarArrayPut(result, answer(Variant(first + k), /*inArray=*/true), {k});
        }
        return result;
    }
    default:
        return otherwise;
    }
}

std::optional<WideString> TextOf(const Variant &value)
{
    try {
        return VarToStr(value);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

TJXItems::TJXItems(IObjectContainer *aContainer)
    : TJXItems(aContainer, TFourChars::FromText("aaaa"))
{}

TJXItems::TJXItems(IObjectContainer *aContainer, TFourChars itemType)
    : FContainer(aContainer)
    , FItemType(itemType)
{}

void TJXItems::AfterConstruction()
{
    TOwnInterfacedObjectDispatch::AfterConstruction();
    // LoadItems is virtual and would not reach a descendant's override from this class's
    // constructor, so it is called here.
    LoadItems();
}

void TJXItems::BeforeDestruction() noexcept
{
    TOwnInterfacedObjectDispatch::BeforeDestruction();
    if (FContainer) {
        // Nothing to do about a container that fails: this collection goes away anyway.
        (void)FContainer->ReleaseContainedObject(Self());
    }
}

HRESULT TJXItems::Get_Count(std::int32_t &count)
{
    count = Count();
    return S_OK;
}

HRESULT TJXItems::Get_Items(const Variant &index, Variant &value)
{
    value.Clear();
    return SafeCall([&] {
        value = AnswerIndexForms(
            index, VT_VARIANT, TElementFailure::FailsCall, [this](const Variant &key, bool) {
                return GetItem(key.AsInteger());
            });
    });
}

HRESULT TJXItems::Get_ItemType(WideString &kind)
{
    return SafeCall([&] {
        std::size_t length = 0;
        // The kind ends at its first zero character, or after the whole array when there is none.
        while (length < FItemType.Chars.size() && FItemType.Chars[length] != 0) {
            ++length;
        }
        kind = AnsiToWide(std::string_view(FItemType.Chars.data(), length));
    });
}

TGUID TJXItems::GetItemsIID() const
{
    return IItems::IID;
}

void TJXItems::Remove(std::int32_t index)
{
    // Checked first because erasing at a position outside the vector is undefined behaviour.
    if (!ValidIndex(index)) {
        throw EListError();
    }
    FList.erase(FList.begin() + index);
}

HRESULT TJXItems::Clear()
{
    // Empties the list without calling Remove, so a descendant's override of Remove does not run
    // for these entries.
    FList.clear();
    return S_OK;
}

} // namespace kelvara
