/*
 * Builds a panel of up to three mask selectors and paints the lines that join them. The
 * constructor creates the selectors asked for, lays them out from their own sizes and keeps the
 * size the panel needs. Painting works out the same layout again from the selectors' current
 * sizes, and the combining selector enables or disables the other two.
 */
#include "ui/instrument/TPortPanel.h"

#include "common/TextTable.h"
#include "ui/instrument/TMaskSelector.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <QPainter>

#include <vector>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_And = 0x100098;
constexpr TColor clSkyBlue = 0xF0CAA6;

// An absent selector becomes an empty optional, which lets the layout tell it from one of zero
// size.
std::optional<TPanelRect> SizeOf(const TMaskSelector *selector)
{
    if (!selector) {
        return std::nullopt;
    }
    return TPanelRect{0, 0, selector->width(), selector->height()};
}

void PlaceSelector(TMaskSelector *selector, const std::optional<TPanelRect> &rect)
{
    if (selector && rect) {
        selector->move(rect->Left, rect->Top);
    }
}

std::vector<int> InputsOf(const TMaskSelector *selector)
{
    std::vector<int> inputs;
    // The pointer is tested in the loop condition, so an absent selector gives an empty list.
    for (std::int32_t i = 0; selector && i < selector->CheckCount(); ++i) {
        inputs.push_back(selector->GetInputHeights(i));
    }
    return inputs;
}

TPortPanelLayout
LayoutOf(const TMaskSelector *orMask, const TMaskSelector *andMask, const TMaskSelector *combine)
{
    // A missing combining selector is passed as an empty rectangle and not as an empty optional,
    // unlike the other two.
    return PortPanelLayout(
        SizeOf(orMask), SizeOf(andMask), combine ? *SizeOf(combine) : TPanelRect{});
}

} // namespace

TPortPanel::TPortPanel(QWidget *owner,
                       std::int64_t nSources,
                       std::int64_t nSourceOR,
                       std::int64_t nSourceAND,
                       std::uint32_t dwOptions)
    : QWidget(owner)
{
    const auto make =
        [this](std::int64_t sources, std::int64_t mask, bool labels, std::uint32_t text) {
            auto *selector = new TMaskSelector(this, sources, mask, labels);
            selector->SetColor(clSkyBlue);
            selector->SetText(UITexts.GetItem(text));
            return selector;
        };
    if ((dwOptions & 1U) != 0) {
        FOrMask = make(nSources, nSourceOR, true, JXID_Or);
    }
    if ((dwOptions & 2U) != 0) {
        FAndMask = make(nSources, nSourceAND, true, JXID_And);
    }
    // Created only when both groups exist, which is why LastOrMaskChange can use all three
    // pointers untested. The mask of 3 ticks both boxes, matching the two selectors, which start
    // enabled.
    if (FOrMask && FAndMask) {
        FLastOrMask = make(3, 3, false, JXID_Or);
        FLastOrMask->OnMaskChange = [this](TMaskSelector &) { LastOrMaskChange(); };
    }
    const TPortPanelLayout layout = LayoutOf(FOrMask, FAndMask, FLastOrMask);
    PlaceSelector(FOrMask, layout.OrRect);
    PlaceSelector(FAndMask, layout.AndRect);
    PlaceSelector(FLastOrMask, layout.CombineRect);
    FRequiredWidth = layout.RequiredWidth;
    FRequiredHeight = layout.RequiredHeight;
}

void TPortPanel::LastOrMaskChange()
{
    const std::int64_t mask = FLastOrMask->Mask();
    // A mask of 1 leaves the OR selector enabled and greys the AND selector, 2 does the reverse,
    // and 0 greys both.
    FOrMask->setEnabled((mask & 1) != 0);
    FAndMask->setEnabled((mask & 2) != 0);
}

void TPortPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    const TPortPanelLayout layout = LayoutOf(FOrMask, FAndMask, FLastOrMask);
    for (const TPanelLine &line :
         PortPanelLines(layout, InputsOf(FOrMask), InputsOf(FAndMask), InputsOf(FLastOrMask))) {
        painter.drawLine(line.X1, line.Y1, line.X2, line.Y2);
    }
}

} // namespace kelvara
