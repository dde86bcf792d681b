#include "ui/base/ToolWindowStacking.h"

namespace kelvara {

TToolWindowKind ToolWindowKind(bool alwaysOnTop, bool showOnTaskBar) noexcept
{
    if (!alwaysOnTop) {
        // A utility window without owner would still be kept above every window of the
        // program: it gives up its missing task-bar button rather than its place.
        return TToolWindowKind::Free;
    }
    return showOnTaskBar ? TToolWindowKind::OwnedWithButton : TToolWindowKind::OwnedTool;
}

} // namespace kelvara
