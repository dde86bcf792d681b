/*
 * Turns one field of a record element into grid text. The setters hold the record description and
 * the field name; GetString reads both on each call, fetches the field as a variant and picks the
 * text by its type: a variant array, an interface or a plain value.
 */
#include "protocols/elements/ElementTranslatorsRecord.h"

#include "common/FieldReplace.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXRecordFields.h"

namespace kelvara {
namespace {

constexpr std::int32_t ShownItems = 8;

WideString ArrayItemsText(const Variant &array)
{
    const std::int32_t low = VarArrayLowBound(array, 1);
    const std::int32_t high = VarArrayHighBound(array, 1);
    WideString text;
    for (std::int32_t i = low; i <= high && i - low < ShownItems; ++i) {
        if (i > low) {
            text += u' ';
        }
        text += VarToStr(VarArrayGet(array, {i}));
    }
    // Both bounds are inclusive: 0 to 7 is eight items and gets no dots, while 0 to 8 shows items
    // 0 to 7 and then the dots.
    if (high - low + 1 > ShownItems) {
        text += u" ...";
    }
    return text;
}

} // namespace

WideString TElementTranslatorRecord::GetString(PElementInfo aElementInfo)
{
    const Variant field = GetRecordField(FRecordInfo.Get(), aElementInfo->pElement, FFieldName);
    if (VarIsArray(field)) {
        return ArrayItemsText(field);
    }
    if (field.Type() == VT_UNKNOWN || field.Type() == VT_DISPATCH) {
        const TComPtr<IArrayNew> array = Query<IArrayNew>(field.AsInterface().Get());
        return array ? ArrayToHexText(array.Get()) : WideString();
    }
    return VarToStr(field);
}

void TElementTranslatorRecord::SetRecordInfo(IRecordInfo *value) noexcept
{
    if (FRecordInfo.Get() != value) {
        FRecordInfo = value;
    }
}

void TElementTranslatorRecord::SetFieldName(const WideString &value)
{
    if (Replace(FFieldName, value)) {
        SetCaption(value);
    }
}

} // namespace kelvara
