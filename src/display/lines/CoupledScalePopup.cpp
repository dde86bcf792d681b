/*
 * Works in one run: it counts the references, adds the entries of single lines, then those
 * standing for several lines, and last reduces the reference list to a submenu or a single tag.
 */
#include "display/lines/CoupledScalePopup.h"

#include <algorithm>

namespace kelvara {

TPopupLineMenus PopupLineMenus(const std::vector<TPopupLine> &lines)
{
    TPopupLineMenus menus;
    const auto count = static_cast<std::int32_t>(lines.size());
    const bool several = count > 1;
    menus.extractEnabled = several;
    menus.deleteEnabled = several;
    menus.lineVisibleSubmenu = several;
    menus.lineVisibleChecked = !several && count == 1 && lines[0].visible;

    std::int32_t references = 0;
    bool allVisible = true;
    bool allReferencesVisible = true;
    for (const TPopupLine &line : lines) {
        allVisible = allVisible && line.visible;
        if (line.reference) {
            ++references;
            allReferencesVisible = allReferencesVisible && line.visible;
        }
    }
    const bool someNotReference = references < count;

    // A lone line gets no show, extract or delete entries, but if it is not a reference it still
    // enters refLine, from which refTag is taken below.
    if (several || (count == 1 && !lines[0].reference)) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (several) {
                menus.lineVisible.push_back({.tag = i, .checked = lines[i].visible});
                menus.extractLine.push_back({.tag = i});
                menus.deleteLine.push_back({.tag = i});
            }
            if (!lines[i].reference)
                menus.refLine.push_back({.tag = i});
        }
    }
    const TPopupEntry separator{.separator = true};
    if (count > 2) {
        menus.extractLine.push_back(separator);
        menus.extractLine.push_back({.tag = -1, .textId = TextAllLines});
        menus.lineVisible.push_back(separator);
        menus.lineVisible.push_back({.tag = -1, .textId = TextAllLines, .checked = allVisible});
    }
    // Two references and another line mean count > 2, so lineVisible and extractLine already have
    // their separators, while deleteLine needs its own. A normal line and two references give
    // deleteLine the tags 0, 1, 2, a separator and -2.
    if (someNotReference && references > 1) {
        menus.lineVisible.push_back(
            {.tag = -2, .textId = TextAllReferences, .checked = allReferencesVisible});
        menus.extractLine.push_back({.tag = -2, .textId = TextAllReferences});
        menus.deleteLine.push_back(separator);
        menus.deleteLine.push_back({.tag = -2, .textId = TextAllReferences});
    }

    menus.refEnabled = !menus.refLine.empty();
    if (menus.refLine.size() > 1) {
        menus.refSubmenu = true;
        menus.refLine.push_back(separator);
        menus.refLine.push_back({.tag = -1, .textId = TextAllLines});
    } else {
        // A plain entry that copies its one line.
        menus.refTag = menus.refLine.empty() ? 0 : menus.refLine.front().tag;
        menus.refLine.clear();
    }
    return menus;
}

} // namespace kelvara
