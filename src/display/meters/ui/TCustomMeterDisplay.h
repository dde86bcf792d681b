#pragma once

#include "display/meters/MeterDisplayLayout.h"
#include "display/meters/TCustomMeterDisplayModel.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/gui/TPaintedControl.h"

#include <QPointer>

#include <memory>

class QMenu;

namespace kelvara {

class TJXAction;

// A framed meter tile in a meter column: the measurement's caption at the top left and,
// below it, the readout or the needle. What it shows and decides is its model; the tile
// measures its minimum size, scales its drawing when the layout makes it larger, passes drops
// on its inner control to its own drag handling and adds its entries to the meter's popup
// menu. Owned by its Qt parent (the meter column); main thread.
class TCustomMeterDisplay : public TPaintedControl, public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    ~TCustomMeterDisplay() override;

    TCustomMeterDisplayModel &Model() const noexcept { return *FModel; }
    // Whether the tile shows a model it does not own (a meter's display).
    bool BorrowsModel() const noexcept { return !FOwnedModel; }
    TCustomMeterDisplaySettings &Settings() const noexcept { return FModel->Settings(); }
    std::uint32_t DisplayType() const noexcept { return FModel->DisplayType(); }
    void SetValue(double value) { FModel->SetValue(value); }
    double Value() const { return FModel->Value(); }
    void SetMinMaxValue(double minValue, double maxValue)
    {
        FModel->SetMinMaxValue(minValue, maxValue);
    }

    // Appends the display's entries, with their check marks set, to `menu`.
    virtual void FillPopupMenu(QMenu &menu) = 0;
    // Measures the minimum size again; fires OnMinSizeChanged when it changed.
    virtual void UpdateMinSize() = 0;
    // Width and height of a text in the tile's font, bold, 10 points.
    TPoint MeasureText(std::u16string_view text) const;

    TNotifyEvent OnMinSizeChanged;

    // The colour submenu's parent and its two choices: the source's colour or the user's.
    TJXAction *actColor = nullptr, *actColorSource = nullptr, *actColorCustom = nullptr;

protected:
    explicit TCustomMeterDisplay(std::unique_ptr<TCustomMeterDisplayModel> model, QWidget *parent);
    // Shows `model`, which its owner keeps alive longer than the tile.
    TCustomMeterDisplay(TCustomMeterDisplayModel &model, QWidget *parent);
    // The scale of the drawing: how much larger than its minimum the tile is.
    float Scale() const noexcept;
    // Sets the minimum size and tells the owner when it changed.
    void SetMinSize(TPoint size);
    // Frame, background and caption in the effective colour at scale `a`.
    void PaintFrame(TCanvas &canvas, const TTileGeometry &geometry);
    // A font of `points` points in the user-interface font.
    static TFont TileFont(std::int32_t points, TColor color);
    // Width and height of a text in the tile's font at `points` points.
    static TPoint TextExtent(std::int32_t points, std::u16string_view text);
    // Drags over and drops on `inner` act as if on the tile.
    void ForwardDrags(TPaintedControl &inner);
    // Runs the colour dialog with the display's colour preset.
    void EditColor();
    // Texts of the entries both tiles have.
    static constexpr std::uint32_t JXID_Colour = 0x100147;
    static constexpr std::uint32_t JXID_AsSource = 0x100275;
    static constexpr std::uint32_t JXID_CustomValue = 0x10009F;
    static WideString Text(std::uint32_t id);
    // An entry of the display's menu.
    TJXAction *NewEntry(const WideString &caption, std::int32_t tag, std::function<void()> run);
    // A submenu of `menu` named after `parent` holding radio entries.
    static void
    AddRadioGroup(QMenu &menu, TJXAction *parent, std::initializer_list<TJXAction *> entries);
    // Creates the colour entries; `custom` captions the user's choice.
    void NewColorEntries(const WideString &custom);
    // Checks the colour entry that applies and adds the colour submenu to `menu`.
    void AddColorGroup(QMenu &menu, bool colorSource, bool colorCustom);

private:
    void HookModel();

    std::unique_ptr<TCustomMeterDisplayModel> FOwnedModel;
    TCustomMeterDisplayModel *FModel;
};

} // namespace kelvara
