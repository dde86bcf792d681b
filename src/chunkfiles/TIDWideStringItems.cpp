/*
 * Pairs the identifier list of the base with a list of texts at the same indexes. Each change has
 * to reach both lists, or a lookup by identifier would answer another entry's text.
 */
#include "chunkfiles/TIDWideStringItems.h"

#include "chunkfiles/TJXItems_p.h"
#include "common/OleCheck.h"

#include <optional>

namespace kelvara {

TIDWideStringItems::TIDWideStringItems(IObjectContainer *aContainer)
    : TDispatchInterfaced(aContainer, TFourChars::FromText("DWUS"))
{}

HRESULT TIDWideStringItems::Add(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        index = -1;
        const std::optional<WideString> text = TextOf(value);
        // Tested before the base sees the identifier, so a refused value leaves no identifier
        // without a text.
        if (!text || text->empty()) {
            return;
        }
        OleCheck(TJXIDItems::Add(id, value, index));
        // A negative index means the base took no identifier, so no text may be added.
        if (index >= 0) {
            FItems.Add(*text);
        }
    });
}

HRESULT TIDWideStringItems::Replace(std::uint32_t id, const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        OleCheck(TJXIDItems::Replace(id, value, index));
        const std::optional<WideString> text = TextOf(value);
        if (!text) {
            index = -1;
        } else if (index >= 0) {
            if (text->empty()) {
                // An empty text is never stored: replacing entry 3 with one removes index 3 from
                // both lists and answers -2.
                Remove(index);
                index = -2;
            } else {
                FItems.Put(index, *text);
            }
        }
    });
}

HRESULT TIDWideStringItems::Clear()
{
    // Both lists, so that they stay parallel for later additions.
    FItems.Clear();
    return TJXIDItems::Clear();
}

Variant TIDWideStringItems::GetItem(std::int32_t index)
{
    return ValidIndex(index) ? Variant(FItems.Get(index)) : Variant();
}

void TIDWideStringItems::Remove(std::int32_t index)
{
    if (index < 0) {
        return;
    }
    TJXIDItems::Remove(index);
    FItems.Delete(index);
}

} // namespace kelvara
