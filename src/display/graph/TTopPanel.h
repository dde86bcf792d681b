#pragma once

#include "platform/gui/TPaintedControl.h"

#include <cstdint>
#include <functional>

namespace kelvara {

// The panel across the top of a graph; tells a change of its height (its width, when
// vertical) through OnSizeChanged.
class TTopPanel : public TPaintedControl
{
public:
    explicit TTopPanel(QWidget *parent = nullptr);

    bool Vertical() const noexcept { return FVertical; }
    void SetVertical(bool value) noexcept { FVertical = value; }
    std::function<void()> OnSizeChanged;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool FVertical = false;
    std::int32_t nOldWidth = 0;
    std::int32_t nOldHeight = 0;
};

} // namespace kelvara
