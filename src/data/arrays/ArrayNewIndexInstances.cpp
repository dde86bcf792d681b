// The typed array templates instantiated over index records.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

KELVARA_STORED_ARRAY(TIndex32)
KELVARA_STORED_ARRAY(TIndex64)
KELVARA_STORED_ARRAY(TIndexFloat32)
KELVARA_STORED_ARRAY(TIndexFloat64)

} // namespace kelvara
