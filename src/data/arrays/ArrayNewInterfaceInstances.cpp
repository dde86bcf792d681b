// The typed array templates instantiated over interface references.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/IJXData.h"

namespace kelvara {

KELVARA_STORED_ARRAY(TComPtr<IJXData>)
KELVARA_STORED_ARRAY(TComPtr<IArrayNew>)
KELVARA_STORED_ARRAY(TComPtr<IInterface>)

} // namespace kelvara
