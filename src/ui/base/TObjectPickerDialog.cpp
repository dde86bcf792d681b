#include "ui/base/TObjectPickerDialog.h"

#include "foundation/IJXObject.h"
#include "ui/base/TObjectSelectFrm.h"

#include <algorithm>

namespace kelvara {

bool TObjectPickerDialog::PickObjects(const WideString &caption,
                                      const std::vector<TComPtr<IJXObject>> &objects,
                                      std::vector<bool> &checked)
{
    checked.assign(objects.size(), false);
    TObjectSelectFrm form;
    form.Caption = caption;
    // The rows of objects that are gone or nil are left out; each row remembers its object.
    std::vector<IInterface *> identities;
    for (const TComPtr<IJXObject> &object : objects) {
        identities.push_back(object ? Identity(object.Get()).Get() : nullptr);
        if (object) {
            form.Add(object.Get());
            form.SetChecked(static_cast<std::int32_t>(form.ListView().size()) - 1, true);
        }
    }
    if (form.ShowModal() != mrOk) {
        return false;
    }
    // A row may have left the list while the window was open: ticks go by identity.
    for (IInterface *identity : form.CheckedObjects()) {
        const auto at = std::find(identities.begin(), identities.end(), identity);
        if (at != identities.end()) {
            checked[static_cast<std::size_t>(at - identities.begin())] = true;
        }
    }
    return true;
}

TObjectPickerDialog &ProgramObjectPicker() noexcept
{
    static TObjectPickerDialog picker;
    return picker;
}

} // namespace kelvara
