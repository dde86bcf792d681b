#pragma once

#include "foundation/IJXObject.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

// Lets the user check some of a list of objects (the objects' names and pictures are
// shown). Installed by the window layer; without it the dialog actions do nothing.
class IObjectPicker
{
public:
    // True when the user confirmed; `checked` then holds one flag per object.
    virtual bool PickObjects(const WideString &caption,
                             const std::vector<TComPtr<IJXObject>> &objects,
                             std::vector<bool> &checked) = 0;

protected:
    ~IObjectPicker() = default;
};

// Borrowed; nil removes the picker. Main thread.
void SetObjectPicker(IObjectPicker *picker) noexcept;
IObjectPicker *GetObjectPicker() noexcept;

// Positions of the objects the user checked, in list order; none without a picker or when
// the user cancels.
std::vector<std::size_t> PickObjects(const WideString &caption,
                                     const std::vector<TComPtr<IJXObject>> &objects);

// The partners the user checked, each with its IJXObject shown.
template <class I>
std::vector<TComPtr<I>> PickPartners(const WideString &caption,
                                     const std::vector<TComPtr<I>> &partners)
{
    std::vector<TComPtr<IJXObject>> objects;
    for (const auto &partner : partners) {
        objects.push_back(Query<IJXObject>(partner.Get()));
    }
    std::vector<TComPtr<I>> picked;
    for (const std::size_t index : PickObjects(caption, objects)) {
        picked.push_back(partners[index]);
    }
    return picked;
}

} // namespace kelvara
