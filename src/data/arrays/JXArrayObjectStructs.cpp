/*
 * Maps the description of a message record to a function that makes arrays of that record's named
 * class, so a caller can pick the class at run time and create arrays from it later.
 */
#include "data/arrays/JXArrayObjectStructs.h"

#include "data/arrays/JXVarTypeTranslate.h"

namespace kelvara {
namespace {

// Turns the typed pointer from C::Create into a TComPtr<IArrayNew>, so that all classes share the
// one signature TArrayNewClass needs.
template <class C>
TComPtr<IArrayNew> CreateOfClass(std::int32_t nLength, std::int64_t nLow)
{
    return C::Create(nLength, nLow);
}

} // namespace

TArrayNewClass GetRecordArrayClass(const TJXTypeInfo *typeInfo) noexcept
{
    if (!typeInfo) {
        return nullptr;
    }
    if (typeInfo == ElementTypeInfoOf<TCANMessage>) {
        return &CreateOfClass<TJXArrayCanMessage>;
    }
    if (typeInfo == ElementTypeInfoOf<TI2CMessage>) {
        return &CreateOfClass<TJXArrayI2CMessage>;
    }
    if (typeInfo == ElementTypeInfoOf<TSerialMessage>) {
        return &CreateOfClass<TJXArraySerialMessage>;
    }
    if (typeInfo == ElementTypeInfoOf<TProfibusMessage>) {
        return &CreateOfClass<TJXArrayProfibusMessage>;
    }
    if (typeInfo == ElementTypeInfoOf<TSPIMessage>) {
        return &CreateOfClass<TJXArraySPIMessage>;
    }
    return nullptr;
}

} // namespace kelvara
