#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/ui/TPageValue.h"

#include <cstdint>
#include <optional>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace kelvara {

// A page of the settings window with the icon size and the text size of a family of
// toolbars, kept in [Toolbars] under keys made of the family's prefix. It keeps the sizes
// loaded (for Cancel and the modified state) and those applied last (for the Apply
// button), which the page's owner reads when the page applies (CurrentIconSize,
// CurrentTextSize). An icon-size text that is no usable size (8 to 256 pixels) is neither
// applied nor saved; the page is never invalid. Cancel shows the loaded sizes and applies
// them. Main thread.
class TToolbarSizeFrame : public TSettingsFrame
{
public:
    TToolbarSizeFrame(QWidget *owner, std::u16string_view typePrefix, std::int32_t helpContext);

    std::int32_t CurrentIconSize() const noexcept { return FIconSize.Current; }
    std::int32_t CurrentTextSize() const noexcept { return FTextSize.Current; }

    void Apply() override;
    void Cancel() override;

    // A change of any control, and Reset: the modified and can-apply states follow.
    void CheckModifiedAndCanApply();

    QLabel *lblIconSize = nullptr;
    QComboBox *cbIconSize = nullptr;
    QLabel *lblTextSize = nullptr;
    QSpinBox *seTextSize = nullptr;

protected:
    // The shown sizes differ from the loaded ones, from the applied ones.
    virtual bool IsSizeModified() const;
    virtual bool IsSizeChanged() const;
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    void DoReset() override { CheckModifiedAndCanApply(); }

    std::optional<std::int32_t> ShownIconSize() const;
    std::u16string_view TypePrefix() const noexcept { return FTypePrefix; }

private:
    std::u16string_view FTypePrefix;
    TPageValue<std::int32_t> FIconSize{16, 16};
    TPageValue<std::int32_t> FTextSize{100, 100};
};

// The sizes of the instrument docks' toolbars, and whether the quick-setup toolbar shows.
// Saving sets the program-wide instrument text size.
class TToolbarSizeInstrumentFrame : public TToolbarSizeFrame
{
public:
    explicit TToolbarSizeInstrumentFrame(QWidget *owner = nullptr);

    bool CurrentShowQuickSetup() const noexcept { return FShowQuickSetup.Current; }

    void Apply() override;
    void Cancel() override;

    QCheckBox *chkShowQuickSetup = nullptr;

protected:
    bool IsSizeModified() const override;
    bool IsSizeChanged() const override;
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    TPageValue<bool> FShowQuickSetup{true, true};
};

// The sizes of the generator window's toolbars. Saving sets the program-wide generator text
// size.
class TToolbarSizeGeneratorFrame : public TToolbarSizeFrame
{
public:
    explicit TToolbarSizeGeneratorFrame(QWidget *owner = nullptr);

protected:
    void DoSave(TMemIniFile *ini) override;
};

// The icon sizes of the two toolbar image groups (InstrumentToolbarImageLists,
// GeneratorToolbarImageLists): w x w pixels.
void SetInstrumentToolbarIconSize(std::int32_t w);
void SetGeneratorToolbarIconSize(std::int32_t w);
// Start-up, once the image groups exist: both families' stored icon sizes (24 for none or a
// size the program does not take) and the generator text size (ReadGeneratorToolbarTextSize;
// the instrument text size has its own ReadInstrumentToolbarTextSize).
void ReadToolbarSizes();

} // namespace kelvara
