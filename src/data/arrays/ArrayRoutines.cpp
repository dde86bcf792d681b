#include "data/arrays/ArrayRoutines.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/IRecordInfo.h"

#include <cstring>

namespace kelvara {
namespace {

// Slots may lie at any byte offset (packed records), so they are read by copy.
void AddRefSlot(const unsigned char *slot) noexcept
{
    IInterface *reference = nullptr;
    std::memcpy(&reference, slot, sizeof reference);
    if (reference) {
        reference->_AddRef();
    }
}

} // namespace

void AddRefArrayElements(IArrayNew *array, std::int32_t pos, std::int32_t count)
{
    const std::int32_t length = array->GetLength();
    if (pos < 0 || pos >= length) {
        return;
    }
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
    const auto *first = static_cast<const unsigned char *>(accessor->GetDataPointer()) + pos * size;
    for (std::int32_t i = 0; i < count; ++i) {
        const unsigned char *element = first + i * size;
        if (!recordInfo) {
            AddRefSlot(element);
            continue;
        }
        for (const TRecordField &field : recordInfo->GetFields()) {
            if (field.Kind == TRecordFieldKind::rfkInterface) {
                AddRefSlot(element + field.Offset);
            }
        }
    }
}

} // namespace kelvara
