#include "ui/base/ToolWindowStacking.h"

namespace kelvara {

TToolWindowKind ToolWindowKind(bool alwaysOnTop, bool showOnTaskBar) noexcept
{
    if (!alwaysOnTop) {
        // A utility window without owner would still be kept above every window of the
        // program: a free window is asked to go without its button instead.
        return showOnTaskBar ? TToolWindowKind::Free : TToolWindowKind::FreeWithoutButton;
    }
    return showOnTaskBar ? TToolWindowKind::OwnedWithButton : TToolWindowKind::OwnedTool;
}

} // namespace kelvara
