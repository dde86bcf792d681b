/*
 * Resets the stream state and, while no stream runs, masks only the continues flag out of a
 * block's flags.
 */
#include "signals/TJXDataWorkerIO.h"

#include "data/objects/JXDataCreation.h"

namespace kelvara {

void TJXDataWorkerIO::InvalidateCache()
{
    FInStream = false;
}

std::uint32_t TJXDataWorkerIO::StreamFlags(IJXData *data) const
{
    const std::uint32_t flags = data->GetFlags();
    return FInStream ? flags : flags & ~DataFlagContinues;
}

} // namespace kelvara
