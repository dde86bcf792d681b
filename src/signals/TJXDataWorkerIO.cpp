#include "signals/TJXDataWorkerIO.h"

namespace kelvara {

void TJXDataWorkerIO::InvalidateCache()
{
    FInStream = false;
}

} // namespace kelvara
