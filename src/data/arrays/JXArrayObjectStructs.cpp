#include "data/arrays/JXArrayObjectStructs.h"

#include "data/arrays/JXVarTypeTranslate.h"

namespace kelvara {
namespace {

template <class C>
TComPtr<IArrayNew> CreateOfClass(std::int32_t nLength, std::int64_t nLow)
{
    return C::Create(nLength, nLow);
}

} // namespace

TArrayNewClass GetRecordArrayClass(const TTypeInfo *typeInfo) noexcept
{
    if (!typeInfo) {
        return nullptr;
    }
    if (typeInfo == TypeInfoOf<TCANMessage>) {
        return &CreateOfClass<TJXArrayCanMessage>;
    }
    if (typeInfo == TypeInfoOf<TI2CMessage>) {
        return &CreateOfClass<TJXArrayI2CMessage>;
    }
    if (typeInfo == TypeInfoOf<TSerialMessage>) {
        return &CreateOfClass<TJXArraySerialMessage>;
    }
    if (typeInfo == TypeInfoOf<TProfibusMessage>) {
        return &CreateOfClass<TJXArrayProfibusMessage>;
    }
    if (typeInfo == TypeInfoOf<TSPIMessage>) {
        return &CreateOfClass<TJXArraySPIMessage>;
    }
    return nullptr;
}

} // namespace kelvara
