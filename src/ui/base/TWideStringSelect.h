#pragma once

#include "platform/rtl/WideString.h"
#include "ui/base/DialogTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// Row 0 holds the column headers; every further row is one entry: its caption, then its
// texts in the following columns.
using TWideStringTable = std::vector<std::vector<WideString>>;

// The selection window's state without the window: the entries in list order, the
// selection and the rules for OK and double clicks. A preselected entry marks the current
// choice: it starts selected and indented, and OK (or a double click) needs another entry.
class TWideStringSelect
{
public:
    struct TEntry
    {
        std::int32_t Index; // the row in the table
        WideString Caption;
        std::vector<WideString> Texts; // for columns 1 onward, as far as the row has them
    };

    TWideStringSelect(WideString caption,
                      const TWideStringTable &table,
                      std::string fontName,
                      std::int32_t preselected,
                      bool sort,
                      std::int32_t width,
                      std::int32_t height);

    const WideString &Caption() const noexcept { return FCaption; }
    const std::string &FontName() const noexcept { return FFontName; }
    std::int32_t Width() const noexcept { return FWidth; }
    std::int32_t Height() const noexcept { return FHeight; }
    const std::vector<WideString> &Columns() const noexcept { return FColumns; }
    // Rows without elements are left out; sorted by caption when asked.
    const std::vector<TEntry> &Entries() const noexcept { return FEntries; }
    bool IsPreselected(std::int32_t position) const noexcept;

    // The selected entry's position in Entries, -1 when none.
    std::int32_t Selected() const noexcept { return FSelected; }
    void Select(std::int32_t position) noexcept;
    bool OKEnabled() const noexcept;
    // True when a double click on the selection closes the window with OK.
    bool DoubleClickCloses() const noexcept { return OKEnabled() && FSelected >= 0; }
    // The chosen row of the table after the window ended with `result`, or -1.
    std::int32_t Result(TModalResult result) const noexcept;

private:
    WideString FCaption;
    std::string FFontName;
    std::int32_t FPreselected;
    std::int32_t FWidth;
    std::int32_t FHeight;
    std::vector<WideString> FColumns;
    std::vector<TEntry> FEntries;
    std::int32_t FSelected = -1;
};

// Shows the table in a list and answers the table row of the chosen entry, or -1 when the
// user cancelled or chose none.
std::int32_t ShowWideStringSelect(const WideString &caption,
                                  const TWideStringTable &table,
                                  const std::string &fontName,
                                  std::int32_t preselected,
                                  bool sort,
                                  std::int32_t width,
                                  std::int32_t height);

} // namespace kelvara
