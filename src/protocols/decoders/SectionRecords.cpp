/*
 * Supports the decoder workers at both ends of their work: reading and checking the input arrays,
 * and shaping the result. Sections of either width leave here as 64-bit records, so callers need
 * no second code path. Empty input still yields a proper, empty value rather than a null one.
 */
#include "protocols/decoders/SectionRecords.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"

#include <algorithm>

namespace kelvara {

std::vector<TSection64> ReadSections(IArrayNew *array, bool bIs32)
{
    const std::size_t n = static_cast<std::size_t>(array->GetLength());
    std::vector<TSection64> result(n);
    if (n == 0) {
        return result;
    }
    // The accessor has to outlive the copying below, since the data pointer is obtained from it.
    const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
    if (bIs32) {
        const auto *s = static_cast<const TSection32 *>(access->GetDataPointer());
        for (std::size_t i = 0; i < n; ++i) {
            result[i] = TSection64{s[i].nBegin, s[i].nEnd};
        }
    } else {
        const auto *s = static_cast<const TSection64 *>(access->GetDataPointer());
        std::copy(s, s + n, result.begin());
    }
    return result;
}

TJXVarType FrameInputType(IArrayNew *array)
{
    // A missing array is treated as vtUndefined and so fails the same test as a wrong type.
    const TJXVarType type = array ? array->GetElementType() : vtUndefined;
    if (type != vtBool16 && type != vtIJXArray) {
        throw EJXDUnsupportedInputDataType(type, nullptr);
    }
    return type;
}

TComPtr<IJXData> CreateEmptyDataOver(TJXVarType type, TJXVarType baseType)
{
    TComPtr<TJXCustomData> result = CreateCustomData(type, 0);
    result->SetBase(CreateCustomData(baseType, 0));
    return result;
}

TComPtr<IJXData> BuildFrameResult(IJXDataFactory &factory, bool bInStream)
{
    if (!bInStream) {
        // Clears this one flag and leaves the others; it must happen before Build, which makes the
        // data from the factory's state.
        factory.SetFlags(factory.GetFlags() & ~DataFlagContinues);
    }
    return factory.Build();
}

} // namespace kelvara
