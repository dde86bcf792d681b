#pragma once

#include "signals/IObjectPicker.h"

namespace kelvara {

// The program's object picker: shows the objects in the object selection window, every one
// ticked at first, and hands back the ticks the user left when they confirm. Installed by
// the program's start-up routine. Stateless; main thread.
class TObjectPickerDialog final : public IObjectPicker
{
public:
    bool PickObjects(const WideString &caption,
                     const std::vector<TComPtr<IJXObject>> &objects,
                     std::vector<bool> &checked) override;
};

// The picker the start-up routine installs; lives as long as the program.
TObjectPickerDialog &ProgramObjectPicker() noexcept;

} // namespace kelvara
