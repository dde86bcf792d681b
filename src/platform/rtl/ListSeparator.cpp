/*
 * Picks the separator for lists of numbers: an override held in one global wins, otherwise each
 * call derives it from FormatSettings.
 */
#include "platform/rtl/ListSeparator.h"

#include "platform/rtl/NumberFormat.h"

#include <utility>

namespace kelvara {
namespace {

char16_t gSeparator = 0;

} // namespace

char16_t ListSeparator() noexcept
{
    if (gSeparator != 0) {
        return gSeparator;
    }
    return FormatSettings.DecimalSeparator == u',' ? u';' : u',';
}

char16_t SetListSeparator(char16_t separator) noexcept
{
    return std::exchange(gSeparator, separator);
}

} // namespace kelvara
