/*
 * Turns each incoming value into 32 bits before the list is touched, so a value that cannot be
 * converted ends as index -1 with the entries unchanged.
 */
#include "chunkfiles/TJXDWORDItems.h"

#include "common/OleCheck.h"

#include <optional>

namespace kelvara {

namespace {

std::optional<std::uint32_t> DWORDOf(const Variant &value)
{
    try {
        // The cast drops the upper half: -1 is stored as 4294967295, and GetItem's signed cast
        // gives -1 back.
        return static_cast<std::uint32_t>(value.AsInt64());
    } catch (const Exception &) {
        return std::nullopt;
    }
}

} // namespace

TJXDWORDItems::TJXDWORDItems(IObjectContainer *aContainer)
    : TJXItems(aContainer, TFourChars::FromText("DW  "))
{}

HRESULT TJXDWORDItems::Add(const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        const std::optional<std::uint32_t> dword = DWORDOf(value);
        if (!dword) {
            index = -1;
            return;
        }
        FList.push_back(*dword);
        index = Count() - 1;
    });
}

HRESULT TJXDWORDItems::Replace(const Variant &value, std::int32_t &index)
{
    return SafeCall([&] {
        const std::optional<std::uint32_t> dword = DWORDOf(value);
        // On entry `index` names the target and on return it reports the outcome, so it is checked
        // before the write and keeps its value on success.
        if (!dword || !ValidIndex(index)) {
            index = -1;
            return;
        }
        FList[static_cast<std::size_t>(index)] = *dword;
    });
}

Variant TJXDWORDItems::GetItem(std::int32_t index)
{
    if (!ValidIndex(index)) {
        return {};
    }
    return Variant(static_cast<std::int32_t>(FList[static_cast<std::size_t>(index)]));
}

} // namespace kelvara
