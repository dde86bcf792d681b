// The typed array templates instantiated over serial-link messages.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

KELVARA_STORED_ARRAY(TI2CMessage)
KELVARA_STORED_ARRAY(TSerialMessage)
KELVARA_STORED_ARRAY(TSPIMessage)

} // namespace kelvara
