/*
 * Turns entries of the program's text table into Qt strings and changes a widget's font family
 * while its other font settings stay as they were.
 */
#include "ui/base/QtUITexts.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"

#include <QWidget>

namespace kelvara {

QString UIText(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
}

QString UILabelText(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id) + u":");
}

void SetUIFontFamily(QWidget &widget, const std::string &fontName)
{
    if (!fontName.empty()) {
        QFont font = widget.font();
        font.setFamily(QString::fromStdString(fontName));
        widget.setFont(font);
    }
}

} // namespace kelvara
