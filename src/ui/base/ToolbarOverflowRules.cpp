#include "ui/base/ToolbarOverflowRules.h"

namespace kelvara {

std::vector<std::size_t> OverflowItems(const std::vector<TToolbarItemState> &items)
{
    std::vector<std::size_t> list;
    // The last separator after the last item of the list; none before the first item.
    bool separatorDue = false;
    std::size_t separator = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TToolbarItemState &item = items[i];
        if (item.Separator) {
            if (!list.empty()) {
                separatorDue = true;
                separator = i;
            }
            continue;
        }
        if (!item.Shown || item.OnToolbar) {
            continue;
        }
        if (separatorDue) {
            list.push_back(separator);
            separatorDue = false;
        }
        list.push_back(i);
    }
    return list;
}

} // namespace kelvara
