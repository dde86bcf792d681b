/*
 * Checks how a hint becomes the single line of the status bar.
 */
#include "app/mainwindow/logic/StatusHint.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Only the first bar separates the short part, later ones stay in the text. Each CR LF pair
// becomes a comma and a space, even at the end.
TEST(StatusHintTest, LongPartOnOneLine)
{
    const struct
    {
        const char16_t *Hint;
        const char16_t *Shown;
    } cases[] = {
        {u"Open a file", u"Open a file"},
        {u"Open|Opens a setting file", u"Opens a setting file"},
        {u"First line\r\nSecond line", u"First line, Second line"},
        {u"Short|a\r\nb|c\r\n", u"a, b|c, "},
        // A lone line feed or carriage return stays.
        {u"a\nb\rc", u"a\nb\rc"},
        {u"", u""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StatusBarHintText(c.Hint), c.Shown) << WideToUtf8(c.Hint);
    }
}

} // namespace
} // namespace kelvara
