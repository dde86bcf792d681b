#pragma once

#include "platform/rtl/WideString.h"

#include <QString>

namespace kelvara {

// Texts handed between the program (UTF-16 WideString) and Qt.
inline QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline WideString FromQString(const QString &text)
{
    return text.toStdU16String();
}

} // namespace kelvara
