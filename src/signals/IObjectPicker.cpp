/*
 * Keeps the installed object picker in a shared slot and turns the ticks it sets into ascending
 * positions.
 */
#include "signals/IObjectPicker.h"

#include "signals/InstalledService.h"

namespace kelvara {

void SetObjectPicker(IObjectPicker *picker) noexcept
{
    InstalledService<IObjectPicker>() = picker;
}

IObjectPicker *GetObjectPicker() noexcept
{
    return InstalledService<IObjectPicker>();
}

std::vector<std::size_t> PickObjects(const WideString &caption,
                                     const std::vector<TComPtr<IJXObject>> &objects)
{
    std::vector<std::size_t> picked;
    IObjectPicker *picker = GetObjectPicker();
    if (picker == nullptr) {
        return picked;
    }
    std::vector<bool> checked(objects.size(), false);
    // False discards ticks already set; the result is empty, as without a picker.
    if (!picker->PickObjects(caption, objects, checked)) {
        return picked;
    }
    // Both sizes bound the loop in case the picker resized checked; true, false, true gives 0 and
    // 2.
    for (std::size_t i = 0; i < objects.size() && i < checked.size(); ++i) {
        if (checked[i]) {
            picked.push_back(i);
        }
    }
    return picked;
}

} // namespace kelvara
