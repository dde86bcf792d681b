#pragma once

#include "display/lines/SourceScaleRanges.h"
#include "display/lines/TSourceSinkScale.h"
#include "foundation/UIEnumerations.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QMenu;

namespace kelvara {

class TJxPropertyPopupMenu;

// Asked before a scale moves on its own; a handler clears the flag to forbid it.
using TCanChangeEvent = TDelegate<void(TObject *sender, bool &bChangingAllowed)>;

// The base (X) axis of a time or frequency graph: a horizontal scale below the graph that
// takes its range from its sources (UpdateRange of the time and frequency scales) and
// follows the current position of a streaming source (one offering ICurrentPosition):
// automatically the first such source, a chosen one, or none. Its popup menu offers the
// following, the axis type (frequency) and the text format (time). A scale ends when its
// last source is removed. Owned by its Qt parent (the graph's bottom scale container);
// main thread.
class TSourceScale : public TSourceSinkScale
{
public:
    double SampleStepCount() const noexcept { return FSampleStepCount; }
    TDomain Domain() const noexcept { return FDomain; }
    TComPtr<ISource> PositionSource() const { return FPositionSource; }
    bool AutoFollowSource() const noexcept { return FAutoFollowSource; }
    void SetAutoFollowSource(bool value);

    // Follows `source`; one not in the list or without ICurrentPosition counts as none.
    void SetPositionSource(ISource *source);
    // Follows the n-th source offering ICurrentPosition (from 0); kept pending until that
    // many exist. Negative: nothing chosen.
    void FollowPositionSource(std::int32_t n);

    TJXAction *FollowSourceAction() const noexcept { return actFollowSource; }
    TJXAction *FollowAutoAction() const noexcept { return actFollowAuto; }
    TJXAction *FollowNothingAction() const noexcept { return actFollowNothing; }
    const std::vector<TJXAction *> &FollowSourceItems() const noexcept
    {
        return actFollowSourceItems;
    }
    TJXAction *AxisTypeAction(TAxisType type) const
    {
        return FAcAxisTypes[static_cast<std::size_t>(type)];
    }
    // tfScaled .. tfDegrees.
    TJXAction *TextFormatAction(TTextFormat format) const
    {
        return FAcTextFormats[static_cast<std::size_t>(format) - FirstMenuFormat];
    }

    // The click menu: the measurement time of the instruments of the channels shown (time), or
    // their sample frequency as a frequency range of half its value (frequency). Its model
    // shows nothing when no source leads to such an instrument property.
    TJxPropertyPopupMenu &MeasurementTimePopupMenu() const noexcept
    {
        return *FMeasurementTimePopupMenu;
    }
    QMenu *MeasurementTimeMenu() const noexcept { return FMeasurementTimeMenu; }
    void UpdateMeasurementTimeMenu();
    // A click on the scale: the visible-range dialog for a frequency scale showing the EMI
    // block, else the click menu at the mouse when it shows a property.
    void Click();

    TCanChangeEvent OnGetAutoChangingAllowed;
    TNotifyEvent OnSampleStepCountChanged;
    TNotifyEvent OnTextFormatChanged;

    void SetOnGetAngleAt(TGetAngleAt value) override;
    void AxisTypeChanged() override;
    void TextFormatChanged() override;
    void BuildPopupMenu() override;
    void SourcesChanged(TObject *sender) override;
    void Add(ISource *source) override;
    void Remove(ISource *source) override;
    std::int32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options) override;
    std::int32_t SaveToIFFStream(TIFFStream *iff,
                                 PChunkItem &chunk,
                                 bool &bParentChunk,
                                 std::uint32_t options) override;

protected:
    // `rangeChanges`: the source changes after which the scale computes its range again
    // (UpdateRange) before it follows the position.
    TSourceScale(TDomain domain, std::uint32_t rangeChanges, QWidget *parent);
    ~TSourceScale() override;

    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;

    void StoreSampleStepCount(double value) noexcept { FSampleStepCount = value; }
    // Fires OnSampleStepCountChanged when SampleStepCount differs from `previous`.
    void NotifySampleStepCount(double previous);
    // What the sources tell a base scale of this domain, in list order.
    std::vector<TSourceExtent> SourceExtents() const;
    // Asks OnGetAutoChangingAllowed (true when unassigned).
    bool AutoChangingAllowed();

private:
    static constexpr std::size_t FirstMenuFormat = static_cast<std::size_t>(TTextFormat::tfScaled);

    void CreateSourceActions();
    void FollowExecute(TJXAction &action);
    void UpdateFollowChecks(std::int32_t index);
    void FreeFollowSourceItems();
    void BuildFollowSourceItems();
    // Moves the visible part with the followed source's position on new data.
    void FollowPosition(std::uint32_t changes);
    // Index of `source` in the list, or -1.
    std::int32_t PositionSourceOrdinal() const;

    const TDomain FDomain;
    const std::uint32_t FRangeChanges;
    TComPtr<ISource> FPositionSource;
    std::int32_t FPositionSourceIndexToSet = -1;
    double FSampleStepCount = 0;
    bool FAutoFollowSource = true;
    double FPreviousFollowSourcePosition = 0;
    QMenu *FFollowSourceMenu = nullptr;
    TJXAction *actFollowSource = nullptr;
    TJXAction *actFollowAuto = nullptr;
    TJXAction *actFollowNothing = nullptr;
    std::vector<TJXAction *> actFollowSourceItems;
    TJXAction *FAcAxisType = nullptr;
    std::array<TJXAction *, 2> FAcAxisTypes{};
    TJXAction *FAcTextFormat = nullptr;
    std::array<TJXAction *, 4> FAcTextFormats{};
    std::unique_ptr<TJxPropertyPopupMenu> FMeasurementTimePopupMenu;
    QMenu *FMeasurementTimeMenu = nullptr;
    bool FClickPressed = false;
};

} // namespace kelvara
