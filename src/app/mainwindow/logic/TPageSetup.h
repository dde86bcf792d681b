#pragma once

#include "foundation/TObject.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };

// The four margins of a page-setup dialog, in hundredths of a millimetre.
struct TPageSetupDialogValues
{
    std::int32_t MarginLeft = 0;
    std::int32_t MarginTop = 0;
    std::int32_t MarginRight = 0;
    std::int32_t MarginBottom = 0;
};

// The page settings the main window prints and previews its graphs with: margins in
// hundredths of a millimetre (2540 per inch; 25 mm when created) and the orientation
// (portrait when created). Kept in the settings file as published state (StorePageSetup).
// Owned by whoever made it; main thread.
class TPageSetup : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t MarginLeft = 2500;
    std::int32_t MarginTop = 2500;
    std::int32_t MarginRight = 2500;
    std::int32_t MarginBottom = 2500;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;

    // Copies the four margins, never the orientation, from another page setup or from a
    // dialog's values; any other object raises EConvertError ("Cannot assign a ...").
    void Assign(const TObject &source);
    void Assign(const TPageSetupDialogValues &source);
    // The same in the other direction.
    void AssignTo(TObject &dest) const;
    void AssignTo(TPageSetupDialogValues &dest) const;
};

// [Printing] "Page setup": the page setup as the hexadecimal text of its published state.
inline constexpr std::u16string_view PrintingSection = u"Printing";
inline constexpr std::u16string_view PageSetupKey = u"Page setup";

// The stored page setup; nil when the key is missing or empty. A damaged text gives what
// could be read over the defaults of a new page setup; it never raises.
std::unique_ptr<TPageSetup> ReadStoredPageSetup(const TMemIniFile &ini);
// The stored page setup, or the defaults in landscape when none is stored; never nil.
std::unique_ptr<TPageSetup> StoredPageSetupOrDefault(const TMemIniFile &ini);
void StorePageSetup(TMemIniFile &ini, const TPageSetup &setup);

// The part of `page` (device pixels) inside the margins at the given dots per inch, each
// margin rounded to pixels (halves to even).
TRect PrintableRect(const TRect &page,
                    std::int32_t dpiX,
                    std::int32_t dpiY,
                    const TPageSetup &setup);
// The same for a page in hundredths of a millimetre.
TRect PrintableRectHiMetric(const TRect &page, const TPageSetup &setup);
// Whether a rectangle leaves room to draw in: a positive width and height.
bool HasPrintableRoom(const TRect &r) noexcept;

// One page of a print: the graph drawn on it (0-based) and whether a new page follows.
struct TPrintPage
{
    std::int32_t Graph;
    bool NewPageAfter;
    bool operator==(const TPrintPage &) const = default;
};

// Pages `from` … `to` (1-based, inclusive), graph p - 1 on page p, a new page between pages
// and none after the last; empty when `to` < `from`.
std::vector<TPrintPage> PrintPlan(std::int32_t from, std::int32_t to);

// The PDF file a print proposes where no printer is installed: in `folder`, the name of the
// desktop file `desktopFileName` (its folder and last extension dropped) with ".pdf", or
// "Kelvara.pdf" while no desktop file is named.
WideString ProposedPrintFileName(std::u16string_view desktopFileName, std::u16string_view folder);

} // namespace kelvara
