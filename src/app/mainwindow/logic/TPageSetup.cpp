/*
 * Keeps the page margins and orientation used for printing and works out from them what goes on
 * paper. A setup is stored as one hex text in an ini file and read back from it, with a landscape
 * default when none is stored. The rectangle functions take the margins off a page, in device
 * pixels or in the margins' own unit, and may return crossed edges, so a caller needs
 * HasPrintableRoom before using the result. The remaining functions list the pages to print and
 * propose a PDF file name.
 */
#include "app/mainwindow/logic/TPageSetup.h"

#include "common/ComponentRoutines.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <cstdint>

namespace kelvara {

namespace {

constexpr std::string_view OrientationNames[] = {"poPortrait", "poLandscape"};
constexpr TTypeInfo TypeInfoPrinterOrientation =
    EnumerationTypeInfo("TPrinterOrientation", OrientationNames);

using P = TPageSetup;
constexpr TPublishedProperty PageSetupProperties[] = {
    PublishedProperty<&P::MarginLeft, &P::MarginLeft>("MarginLeft", TypeInfoInteger),
    PublishedProperty<&P::MarginTop, &P::MarginTop>("MarginTop", TypeInfoInteger),
    PublishedProperty<&P::MarginRight, &P::MarginRight>("MarginRight", TypeInfoInteger),
    PublishedProperty<&P::MarginBottom, &P::MarginBottom>("MarginBottom", TypeInfoInteger),
    PublishedProperty<&P::Orientation, &P::Orientation>("Orientation", TypeInfoPrinterOrientation),
};

// Being noreturn, this lets callers use the cast pointer straight after their null check.
[[noreturn]] void RaiseAssignError(const TObject &source, const TObject &dest)
{
    throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + dest.ClassName());
}

// A margin in device pixels; a margin too large for the integers gives no room at all.
std::int64_t MarginPixels(std::int32_t margin, std::int32_t dpi)
{
    // Margins count 2540 to the inch, so 1000 at 600 dpi gives 236 pixels. Multiplying as double
    // keeps a large margin from overflowing 32 bits.
    return Round(static_cast<double>(margin) * dpi / 2540.0);
}

std::int32_t Clamp32(std::int64_t v) noexcept
{
    // Saturating instead of wrapping keeps an oversized margin recognisable: the edges cross and
    // HasPrintableRoom refuses the rectangle.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

// constinit forces compile-time initialisation, so the table is ready before any dynamic
// initialiser runs.
constinit const TPublishedClass TPageSetup::Published{&TObject::Published, PageSetupProperties};

void TPageSetup::Assign(const TObject &source)
{
    // The type is checked before any field is written, so a failed assignment leaves this setup as
    // it was. Only the margins are copied; Orientation keeps its value.
    const auto *setup = dynamic_cast<const TPageSetup *>(&source);
    if (setup == nullptr) {
        RaiseAssignError(source, *this);
    }
    MarginLeft = setup->MarginLeft;
    MarginTop = setup->MarginTop;
    MarginRight = setup->MarginRight;
    MarginBottom = setup->MarginBottom;
}

void TPageSetup::Assign(const TPageSetupDialogValues &source)
{
    MarginLeft = source.MarginLeft;
    MarginTop = source.MarginTop;
    MarginRight = source.MarginRight;
    MarginBottom = source.MarginBottom;
}

void TPageSetup::AssignTo(TObject &dest) const
{
    auto *setup = dynamic_cast<TPageSetup *>(&dest);
    if (setup == nullptr) {
        RaiseAssignError(*this, dest);
    }
    setup->Assign(*this);
}

void TPageSetup::AssignTo(TPageSetupDialogValues &dest) const
{
    dest = {MarginLeft, MarginTop, MarginRight, MarginBottom};
}

std::unique_ptr<TPageSetup> ReadStoredPageSetup(const TMemIniFile &ini)
{
    const WideString hex = ini.ReadString(PrintingSection, PageSetupKey, u"");
    // Null means nothing is stored, which StoredPageSetupOrDefault relies on to choose its
    // default. A damaged text still returns an object, so it does not get the landscape default.
    if (hex.empty()) {
        return nullptr;
    }
    auto setup = std::make_unique<TPageSetup>();
    try {
        HexToComponent(hex, *setup);
    } catch (const Exception &) {
        // A damaged text keeps what could be read.
    }
    return setup;
}

std::unique_ptr<TPageSetup> StoredPageSetupOrDefault(const TMemIniFile &ini)
{
    std::unique_ptr<TPageSetup> setup = ReadStoredPageSetup(ini);
    if (setup == nullptr) {
        setup = std::make_unique<TPageSetup>();
        setup->Orientation = TPrinterOrientation::poLandscape;
    }
    return setup;
}

void StorePageSetup(TMemIniFile &ini, const TPageSetup &setup)
{
    ini.WriteString(PrintingSection, PageSetupKey, ComponentToHex(setup));
}

TRect PrintableRect(const TRect &page,
                    std::int32_t dpiX,
                    std::int32_t dpiY,
                    const TPageSetup &setup)
{
    return {Clamp32(page.Left + MarginPixels(setup.MarginLeft, dpiX)),
            Clamp32(page.Top + MarginPixels(setup.MarginTop, dpiY)),
            Clamp32(page.Right - MarginPixels(setup.MarginRight, dpiX)),
            Clamp32(page.Bottom - MarginPixels(setup.MarginBottom, dpiY))};
}

TRect PrintableRectHiMetric(const TRect &page, const TPageSetup &setup)
{
    // Widening one operand first makes the sum 64-bit, so it cannot overflow before the clamp.
    return {Clamp32(std::int64_t{page.Left} + setup.MarginLeft),
            Clamp32(std::int64_t{page.Top} + setup.MarginTop),
            Clamp32(std::int64_t{page.Right} - setup.MarginRight),
            Clamp32(std::int64_t{page.Bottom} - setup.MarginBottom)};
}

bool HasPrintableRoom(const TRect &r) noexcept
{
    // Strict comparisons also reject a rectangle of zero width or height.
    return r.Right > r.Left && r.Bottom > r.Top;
}

std::vector<TPrintPage> PrintPlan(std::int32_t from, std::int32_t to)
{
    std::vector<TPrintPage> pages;
    // Page numbers start at 1 but the stored index at 0, and the flag tells whether another page
    // follows. From 0 to 3 yields {0, true}, {1, true}, {2, false}; a range ending before it
    // starts yields no pages.
    for (std::int32_t p = std::max(from, 1); p <= to; ++p) {
        pages.push_back({p - 1, p < to});
    }
    return pages;
}

WideString ProposedPrintFileName(std::u16string_view desktopFileName, std::u16string_view folder)
{
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::u16string_view name = desktopFileName.substr(desktopFileName.find_last_of(u'/') + 1);
    // Only the last extension goes, and a leading dot is no extension: "a/scope.v2.dat" in folder
    // "out" becomes "out/scope.v2.pdf", while ".dat" stays whole.
    if (const std::size_t dot = name.find_last_of(u'.'); dot != 0 && dot != name.npos) {
        name = name.substr(0, dot);
    }
    WideString fileName(folder);
    if (!fileName.empty() && fileName.back() != u'/') {
        fileName += u'/';
    }
    fileName += name.empty() ? std::u16string_view(u"Kelvara") : name;
    return fileName + u".pdf";
}

} // namespace kelvara
