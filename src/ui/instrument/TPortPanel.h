#pragma once

#include <QWidget>

#include <cstdint>

namespace kelvara {

class TMaskSelector;

// Up to three source selectors drawn like the inputs of logic gates: the OR selector, the
// AND selector below it, and, when both exist, a combining selector with one box per group
// that switches the group on or off (a group switched off is greyed out). RequiredWidth and
// RequiredHeight give the client size the panel needs.
class TPortPanel : public QWidget
{
public:
    // Bit 0 of `dwOptions` asks for the OR selector, bit 1 for the AND selector.
    TPortPanel(QWidget *owner,
               std::int64_t nSources,
               std::int64_t nSourceOR,
               std::int64_t nSourceAND,
               std::uint32_t dwOptions);

    TMaskSelector *OrMask() const noexcept { return FOrMask; }
    TMaskSelector *AndMask() const noexcept { return FAndMask; }
    TMaskSelector *LastOrMask() const noexcept { return FLastOrMask; }
    int RequiredWidth() const noexcept { return FRequiredWidth; }
    int RequiredHeight() const noexcept { return FRequiredHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void LastOrMaskChange();

    TMaskSelector *FOrMask = nullptr;
    TMaskSelector *FAndMask = nullptr;
    TMaskSelector *FLastOrMask = nullptr;
    int FRequiredWidth = 0;
    int FRequiredHeight = 0;
};

} // namespace kelvara
