// The typed array templates instantiated over Booleans.

#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/JXRecords.h"

namespace kelvara {

KELVARA_STORED_ARRAY(ByteBool)
KELVARA_STORED_ARRAY(WordBool)

} // namespace kelvara
