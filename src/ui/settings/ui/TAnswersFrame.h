#pragma once

#include "platform/rtl/WideString.h"
#include "ui/base/TSettingsFrame.h"

#include <vector>

class QTreeWidget;
class QToolButton;

namespace kelvara {

// The page of the answers the user asked to keep for good (section "Answers"): one row per
// answer with a check box, the question's texts (one per line) and the answer. The user
// ticks rows (a click on the check-box column's header ticks all, or unticks all when any
// is ticked) and removes them, so that their questions are asked again. Removals stay in the
// page until OK saves it, which deletes exactly the removed keys: answers remembered while
// the window was open stay. The page is never modified, invalid or able to apply.
// Main thread.
class TAnswersFrame : public TSettingsFrame
{
public:
    explicit TAnswersFrame(QWidget *owner = nullptr);

    // The check-box column's header was clicked.
    void AnswerTreeHeaderClick(int column);
    // Removes the ticked rows, from the last to the first.
    void btRemoveClick();
    // The height of a row of one line.
    std::int32_t DefaultRowHeight() const noexcept { return FDefaultRowHeight; }

    QTreeWidget *AnswerTree = nullptr;
    QWidget *pnlButtons = nullptr;
    QToolButton *btRemove = nullptr;

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    // The section's lines as loaded, less the removed ones.
    std::vector<WideString> FAnswerSection;
    std::vector<WideString> FRemovedKeys;
    std::int32_t FDefaultRowHeight = 18;
};

} // namespace kelvara
