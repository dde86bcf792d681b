#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

class TCustomScale;

// The colours of an axis scale: the scale's own set, or a free-standing set (no scale)
// such as the one the graph settings keep and assign to every scale of a graph. A change
// of a property repaints the bound scale and fires OnChange. Owned by its scale or by the
// settings that hold it; main thread.
class TScaleSettings : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS

    // Background black, texts white, line colours used.
    explicit TScaleSettings(TCustomScale *owner = nullptr);

    TColor BackGndColor() const noexcept { return FBackGndColor; }
    void SetBackGndColor(TColor value);
    // Labels, unit and tick lines when no line colour applies.
    TColor DefaultTextColor() const noexcept { return FDefaultTextColor; }
    void SetDefaultTextColor(TColor value);
    // Texts in DefaultTextColor even when the scale belongs to exactly one line.
    bool AlwaysUseDefaultColor() const noexcept { return FAlwaysUseDefaultColor; }
    void SetAlwaysUseDefaultColor(bool value);

    // The bound scale; nil for a free-standing set.
    TCustomScale *Scale() const noexcept { return FScale; }
    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FBackGndColor = clBlack;
    TColor FDefaultTextColor = clWhite;
    bool FAlwaysUseDefaultColor = false;
    TCustomScale *FScale;

    friend struct TScaleSettingsTable;
};

} // namespace kelvara
