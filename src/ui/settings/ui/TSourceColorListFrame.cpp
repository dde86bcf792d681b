/*
 * Passes the source colours to the shared colour list page and captions its rows with a table text
 * and a number from one: row 0 ends in "1".
 */
#include "ui/settings/ui/TSourceColorListFrame.h"

#include "common/TextTable.h"

#include <string>

namespace kelvara {

namespace {

constexpr std::uint32_t SourceTextID = 0x10003D;

} // namespace

TSourceColorListFrame::TSourceColorListFrame(QWidget *owner)
    : TColorListFrame(
        owner, QStringLiteral("TSourceColorListFrame"), /*helpContext=*/790, SourceColorList())
{}

WideString TSourceColorListFrame::ColorCaption(std::int32_t row) const
{
    return UITexts.GetItem(SourceTextID) + u" " + Utf8ToWide(std::to_string(row + 1));
}

} // namespace kelvara
