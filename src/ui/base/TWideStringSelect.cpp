/*
 * Turns a table of strings into the entries of a selection dialog, and the position chosen there
 * back into a table row. The constructor builds the entries, sorts them and then looks up the
 * selection; after that only Select changes anything. Positions count entries in list order, while
 * Index and the preselected value count table rows.
 */
#include "ui/base/TWideStringSelect.h"

#include "ui/base/TDialogProvider.h"

#include <algorithm>

namespace kelvara {

TWideStringSelect::TWideStringSelect(WideString caption,
                                     const TWideStringTable &table,
                                     std::string fontName,
                                     std::int32_t preselected,
                                     bool sort,
                                     std::int32_t width,
                                     std::int32_t height)
    : FCaption(std::move(caption))
    , FFontName(std::move(fontName))
    , FPreselected(preselected)
    , FWidth(width)
    , FHeight(height)
{
    if (!table.empty()) {
        FColumns = table[0];
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::vector<WideString> &row = table[i];
        if (row.empty()) {
            continue;
        }
        // Texts beyond the last header are dropped: with 3 headers and a row of 5 strings, min(2,
        // 4) keeps 2. The test for an empty row above keeps row.size() - 1 from wrapping round.
        const std::size_t textCount =
            std::min(FColumns.empty() ? 0 : FColumns.size() - 1, row.size() - 1);
        FEntries.push_back(
            {static_cast<std::int32_t>(i),
             row[0],
             {row.begin() + 1, row.begin() + 1 + static_cast<std::ptrdiff_t>(textCount)}});
    }
    if (sort) {
        // Stable, so entries with equal captions stay in table order.
        std::stable_sort(FEntries.begin(), FEntries.end(), [](const TEntry &a, const TEntry &b) {
            return a.Caption < b.Caption;
        });
    }
    // Has to follow the sort, which settles the positions. A preselected value that matches no
    // entry leaves FSelected at -1.
    for (std::size_t k = 0; k < FEntries.size(); ++k) {
        if (FEntries[k].Index == FPreselected) {
            FSelected = static_cast<std::int32_t>(k);
        }
    }
}

bool TWideStringSelect::IsPreselected(std::int32_t position) const noexcept
{
    return position >= 0 && static_cast<std::size_t>(position) < FEntries.size()
           && FEntries[static_cast<std::size_t>(position)].Index == FPreselected;
}

void TWideStringSelect::Select(std::int32_t position) noexcept
{
    // Any position outside the list clears the selection, so Result can index FEntries after
    // testing only for a negative value.
    FSelected =
        position >= 0 && static_cast<std::size_t>(position) < FEntries.size() ? position : -1;
}

bool TWideStringSelect::OKEnabled() const noexcept
{
    // Without a preselected row OK is enabled even when nothing is selected; Result then answers
    // -1.
    return FPreselected == -1 || (FSelected >= 0 && !IsPreselected(FSelected));
}

std::int32_t TWideStringSelect::Result(TModalResult result) const noexcept
{
    if (result != mrOk || FSelected < 0) {
        return -1;
    }
    return FEntries[static_cast<std::size_t>(FSelected)].Index;
}

std::int32_t ShowWideStringSelect(const WideString &caption,
                                  const TWideStringTable &table,
                                  const std::string &fontName,
                                  std::int32_t preselected,
                                  bool sort,
                                  std::int32_t width,
                                  std::int32_t height)
{
    TWideStringSelect select(caption, table, fontName, preselected, sort, width, height);
    return select.Result(Dialogs().ShowStringSelect(select));
}

} // namespace kelvara
