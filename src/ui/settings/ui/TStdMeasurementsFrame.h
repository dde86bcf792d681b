#pragma once

#include "foundation/UIEnumerations.h"
#include "ui/base/TSettingsFrame.h"
#include "ui/settings/ui/TPageValue.h"

#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

namespace kelvara {

// What a standard-measurement page edits: the ini section of the set, its default, the
// measurements it neither offers nor writes, and the program-wide default that Apply sets.
struct TStdMeasurementsKind
{
    std::u16string_view IniSection;
    TStdMeasurements Default;
    TStdMeasurements NotAllowed;
    std::int32_t HelpContext = 0;
    void (*SetProgramDefault)(TStdMeasurements) noexcept = nullptr;
};

// The settings page of the standard measurements a new window starts with: one checkable
// row per offered measurement in ordinal order. The page is modified while the edited set
// differs from the loaded one, and can apply while it differs from the applied one. Apply
// makes the edited set the program-wide default; Cancel applies the loaded set again.
// Main thread.
class TStdMeasurementsFrame : public TSettingsFrame
{
public:
    void Apply() override;
    void Cancel() override;

    // The set being edited.
    TStdMeasurements Measurements() const noexcept { return FMeasurements; }

    QTreeWidget *lvMeasurements = nullptr;

protected:
    TStdMeasurementsFrame(QWidget *owner, const TStdMeasurementsKind &kind);

    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    void DoReset() override;

private:
    void ShowMeasurements();
    void lvMeasurementsChange(QTreeWidgetItem *item);

    TStdMeasurementsKind FKind;
    TPageValue<TStdMeasurements> FLoadedMeasurements;
    TStdMeasurements FMeasurements;
    bool FShowing = false;
};

// New meters: RMS and mean unless stored; the cursor measurements are not offered.
class TMeterStdMeasurementsFrame : public TStdMeasurementsFrame
{
public:
    explicit TMeterStdMeasurementsFrame(QWidget *owner = nullptr);
};

// New cursor readouts: every measurement is offered.
class TCursorWindowStdMeasurementsFrame : public TStdMeasurementsFrame
{
public:
    explicit TCursorWindowStdMeasurementsFrame(QWidget *owner = nullptr);
};

} // namespace kelvara
