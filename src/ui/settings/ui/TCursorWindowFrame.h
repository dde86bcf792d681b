#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/ui/TPageValue.h"

class QCheckBox;

namespace kelvara {

// The cursor-window page: whether cursor readouts choose their number of digits themselves
// ([CursorWindow] "AutoDigitCount"). Modified says the box differs from the last load,
// CanApply from what was applied last. Apply passes the choice to every open cursor window;
// Cancel shows the loaded choice and applies it. Main thread.
class TCursorWindowFrame : public TSettingsFrame
{
public:
    explicit TCursorWindowFrame(QWidget *owner = nullptr);

    void Apply() override;
    void Cancel() override;

    QCheckBox *chkAutoDigitCount = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    // Sets Modified and CanApply from the check box.
    void DoReset() override;

private:
    void ShowChoice(bool value);

    TPageValue<bool> FAutoDigitCount{true, true};
};

} // namespace kelvara
