#include "signals/IObjectPicker.h"

namespace kelvara {

namespace {

IObjectPicker *gObjectPicker = nullptr;

} // namespace

void SetObjectPicker(IObjectPicker *picker) noexcept
{
    gObjectPicker = picker;
}

IObjectPicker *GetObjectPicker() noexcept
{
    return gObjectPicker;
}

std::vector<std::size_t> PickObjects(const WideString &caption,
                                     const std::vector<TComPtr<IJXObject>> &objects)
{
    std::vector<std::size_t> picked;
    if (gObjectPicker == nullptr) {
        return picked;
    }
    std::vector<bool> checked(objects.size(), false);
    if (!gObjectPicker->PickObjects(caption, objects, checked)) {
        return picked;
    }
    for (std::size_t i = 0; i < objects.size() && i < checked.size(); ++i) {
        if (checked[i]) {
            picked.push_back(i);
        }
    }
    return picked;
}

} // namespace kelvara
