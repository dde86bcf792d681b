// The one place where the typed array templates are instantiated.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXRecords.h"

#include <cstdint>

namespace kelvara {

// Explicit instantiation emits the member bodies from ArrayNew_p.h for T. That header defines this
// macro too, and the language accepts the second definition only while both bodies match token for
// token, so change them together.
#define KELVARA_STORED_ARRAY(T)                                                                    \
    template class TCustomArrayNewOf<T>;                                                           \
    template class TArrayNewEnumerator<T>;                                                         \
    template class TArrayNew<T>;                                                                   \
    template class TArrayNewAccessor<T>;                                                           \
    template class TArrayShift<T>;

// Each type listed needs an ElementTypeInfoOf entry, which the array constructor reads. Whether
// elements get manual reference counting is settled per type at compile time by HasCountedFields.
KELVARA_STORED_ARRAY(std::int8_t)
KELVARA_STORED_ARRAY(std::int16_t)
KELVARA_STORED_ARRAY(std::int32_t)
KELVARA_STORED_ARRAY(std::int64_t)
KELVARA_STORED_ARRAY(std::uint8_t)
KELVARA_STORED_ARRAY(std::uint16_t)
KELVARA_STORED_ARRAY(std::uint32_t)
KELVARA_STORED_ARRAY(std::uint64_t)
KELVARA_STORED_ARRAY(float)
KELVARA_STORED_ARRAY(double)
KELVARA_STORED_ARRAY(ByteBool)
KELVARA_STORED_ARRAY(WordBool)
KELVARA_STORED_ARRAY(TIndex32)
KELVARA_STORED_ARRAY(TIndex64)
KELVARA_STORED_ARRAY(TIndexFloat64)
KELVARA_STORED_ARRAY(TSection32)
KELVARA_STORED_ARRAY(TSection64)
KELVARA_STORED_ARRAY(TSectionFloat32)
KELVARA_STORED_ARRAY(TSectionFloat64)
KELVARA_STORED_ARRAY(TCANMessage)
KELVARA_STORED_ARRAY(TI2CMessage)
KELVARA_STORED_ARRAY(TSerialMessage)
KELVARA_STORED_ARRAY(TProfibusMessage)
KELVARA_STORED_ARRAY(TSPIMessage)
KELVARA_STORED_ARRAY(TComPtr<IJXData>)
KELVARA_STORED_ARRAY(TComPtr<IArrayNew>)
KELVARA_STORED_ARRAY(TComPtr<IInterface>)

template class TCustomArrayImplicit<float>;
// Float and double are the result types of the gain/offset views, which derive from this template.
// GetExplicitTyped fills a TArrayNew of the same type, so both also need their stored
// instantiations.
template class TCustomArrayImplicit<double>;

} // namespace kelvara
