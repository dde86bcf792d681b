/*
 * Keeps one process-wide pointer to the installed dialogs; installing swaps it and returns the
 * previous one, so a caller can restore it.
 */
#include "protocols/decoders/IJ1939Dialogs.h"

#include <utility>

namespace kelvara {
namespace {

IJ1939Dialogs *gDialogs = nullptr;

} // namespace

IJ1939Dialogs *SetJ1939Dialogs(IJ1939Dialogs *dialogs) noexcept
{
    return std::exchange(gDialogs, dialogs);
}

IJ1939Dialogs *J1939Dialogs() noexcept
{
    return gDialogs;
}

} // namespace kelvara
