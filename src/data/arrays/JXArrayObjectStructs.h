#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/TArrayNew.h"

namespace kelvara {

struct TJXTypeInfo;

// A stored record array under a class name of its own. It behaves exactly like TArrayNew<T>;
// its slices and the arrays made like it (NewRootOfSameClass) are of the same class.
template <class T, class Self>
class TArrayNewNamed : public TArrayNew<T>
{
public:
    static TComPtr<IArrayNewOf<T>> Create(std::int32_t nLength, std::int64_t nLow)
    {
        auto *array = new Self(nullptr);
        TComPtr<IArrayNewOf<T>> result(array);
        array->InitRoot(nLength, nLow);
        return result;
    }
    static TComPtr<IArrayNewOf<T>> Create(TDynArray<T> initial, std::int64_t nLow)
    {
        auto *array = new Self(nullptr, std::move(initial));
        TComPtr<IArrayNewOf<T>> result(array);
        array->InitRoot(TDynArray<T>(), nLow);
        return result;
    }

    std::string ClassName() const override { return Self::Name; }
    TComPtr<IArrayNew> NewRootOfSameClass(std::int32_t nLength, std::int64_t nLow) override
    {
        return Create(nLength, nLow);
    }

protected:
    using TArrayNew<T>::TArrayNew;

    TJxSliceTreeItem *CreateRelative() override { return new Self(this); }
};

#define KELVARA_NAMED_ARRAY(ClassName_, T)                                                         \
    class ClassName_ final : public TArrayNewNamed<T, ClassName_>                                  \
    {                                                                                              \
    public:                                                                                        \
        static constexpr const char *Name = #ClassName_;                                           \
        using TArrayNewNamed::TArrayNewNamed;                                                      \
    };

KELVARA_NAMED_ARRAY(TJXArraySection32, TSection32)
KELVARA_NAMED_ARRAY(TJXArraySection64, TSection64)
KELVARA_NAMED_ARRAY(TJXArrayIndex32, TIndex32)
KELVARA_NAMED_ARRAY(TJXArrayIndex64, TIndex64)
KELVARA_NAMED_ARRAY(TJXArrayCanMessage, TCANMessage)
KELVARA_NAMED_ARRAY(TJXArrayI2CMessage, TI2CMessage)
KELVARA_NAMED_ARRAY(TJXArraySerialMessage, TSerialMessage)
KELVARA_NAMED_ARRAY(TJXArrayProfibusMessage, TProfibusMessage)
KELVARA_NAMED_ARRAY(TJXArraySPIMessage, TSPIMessage)

#undef KELVARA_NAMED_ARRAY

// Makes a zeroed root of one array class.
using TArrayNewClass = TComPtr<IArrayNew> (*)(std::int32_t nLength, std::int64_t nLow);

// The named array class of a message record's description, tested in the order CAN, I2C,
// serial, Profibus, SPI by identity; nil for every other description and for nil.
TArrayNewClass GetRecordArrayClass(const TJXTypeInfo *typeInfo) noexcept;

} // namespace kelvara
