// The typed array templates instantiated over field-bus messages.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

KELVARA_STORED_ARRAY(TCANMessage)
KELVARA_STORED_ARRAY(TProfibusMessage)

} // namespace kelvara
