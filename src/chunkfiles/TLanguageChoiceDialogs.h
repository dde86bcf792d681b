#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Rows of a list selection: row 0 the column headers, every further row one item (its
// caption, then the texts of the further columns).
using TWideStringRows = std::vector<std::vector<WideString>>;

// The two small dialogs through which the language choice reaches the user. The program
// installs its window implementation at start-up (SetLanguageChoiceDialogs), tests a fake;
// the core code knows only this class. Main thread.
class TLanguageChoiceDialogs
{
public:
    virtual ~TLanguageChoiceDialogs() = default;

    // A modal list selection with the given caption, rows, font (none when empty) and size
    // in pixels; `preselected` marks the row of the current choice (-1 for none), `sorted`
    // sorts the items by caption. Answers the index in `rows` of the chosen row, -1 when
    // the user cancelled.
    virtual std::int32_t ShowWideStringSelect(const WideString &caption,
                                              const TWideStringRows &rows,
                                              const AnsiString &fontName,
                                              std::int32_t preselected,
                                              bool sorted,
                                              std::int32_t width,
                                              std::int32_t height) = 0;
    // A modal information message with an OK button alone.
    virtual void ShowInformation(const WideString &message) = 0;
};

// Installs the dialogs; borrowed, nullptr removes them. Without dialogs the language choice
// shows nothing and chooses nothing.
void SetLanguageChoiceDialogs(TLanguageChoiceDialogs *dialogs) noexcept;
TLanguageChoiceDialogs *LanguageChoiceDialogs() noexcept;

} // namespace kelvara
