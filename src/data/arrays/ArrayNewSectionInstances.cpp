// The typed array templates instantiated over section records.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

KELVARA_STORED_ARRAY(TSection32)
KELVARA_STORED_ARRAY(TSection64)
KELVARA_STORED_ARRAY(TSectionFloat32)
KELVARA_STORED_ARRAY(TSectionFloat64)

} // namespace kelvara
