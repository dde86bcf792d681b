/*
 * Adjusts the reference counts of interface pointers stored inside array elements, so that raw
 * copies of elements can keep ownership balanced. Both public functions share one walk, which
 * clips the range, finds from the element type where pointers lie, and passes each slot's address
 * to an action fixed at compile time. Arrays of other element types are left untouched.
 */
#include "data/arrays/ArrayRoutines.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/IRecordInfo.h"

#include <cstring>

namespace kelvara {
namespace {

// Slots may lie at any byte offset (packed records), so they are read by copy.
void AddRefSlot(unsigned char *slot) noexcept
{
    IInterface *reference = nullptr;
    std::memcpy(&reference, slot, sizeof reference);
    if (reference) {
        reference->_AddRef();
    }
}

void ReleaseSlot(unsigned char *slot) noexcept
{
    IInterface *reference = nullptr;
    std::memcpy(&reference, slot, sizeof reference);
    if (reference) {
        // Emptied before the release, since _Release may run a destructor that reaches this slot
        // again and would find a dangling pointer.
        std::memset(slot, 0, sizeof reference);
        reference->_Release();
    }
}

template <void (*Action)(unsigned char *) noexcept>
void ForEachReferenceSlot(IArrayNew *array, std::int32_t pos, std::int32_t count)
{
    const std::int32_t length = array->GetLength();
    if (pos < 0 || pos >= length) {
        return;
    }
    // Comparing with length - pos avoids overflow in pos + count. With length 10 and pos 7, a
    // count of 5 or -1 becomes 3.
    if (count < 0 || count > length - pos) {
        count = length - pos;
    }
    const TJXVarType type = array->GetElementType();
    TComPtr<IRecordInfo> recordInfo;
    if (type == vtRecord) {
        recordInfo = array->GetRecordInfo();
        if (!recordInfo) {
            return;
        }
    } else if (type != vtIJXData && type != vtIJXArray && type != vtIUnknown) {
        return;
    }
    const std::size_t size = static_cast<std::size_t>(array->GetElementSize());
    TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
    auto *first = static_cast<unsigned char *>(accessor->GetDataPointer()) + pos * size;
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned char *element = first + i * size;
        // Null here means the element itself is the pointer, as records without info have already
        // returned.
        if (!recordInfo) {
            Action(element);
            continue;
        }
        for (const TRecordField &field : recordInfo->GetFields()) {
            if (field.Kind == TRecordFieldKind::rfkInterface) {
                Action(element + field.Offset);
            }
        }
    }
}

} // namespace

void AddRefArrayElements(IArrayNew *array, std::int32_t pos, std::int32_t count)
{
    ForEachReferenceSlot<AddRefSlot>(array, pos, count);
}

void ReleaseArrayElements(IArrayNew *array, std::int32_t pos, std::int32_t count)
{
    ForEachReferenceSlot<ReleaseSlot>(array, pos, count);
}

} // namespace kelvara
