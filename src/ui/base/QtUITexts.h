#pragma once

#include <QString>

#include <cstdint>
#include <string>

class QWidget;

namespace kelvara {

// Texts of the program's text table (UITexts) as Qt widgets show them.

// The captions of the dialogs' OK and Cancel buttons.
inline constexpr std::uint32_t JXID_OK = 0x10001C;
inline constexpr std::uint32_t JXID_Cancel = 0x10001D;
// The extension of the program's setting files, without its dot.
inline constexpr std::uint32_t JXID_SettingsExtension = 0x100009;

// Text `id`.
QString UIText(std::uint32_t id);
// Text `id` followed by ":", as the label before a control shows it.
QString UILabelText(std::uint32_t id);

// Gives `widget` the font family `fontName` (UTF-8, as UIFontName holds the program's); an
// empty name leaves the font as it is.
void SetUIFontFamily(QWidget &widget, const std::string &fontName);

} // namespace kelvara
