#include "ui/base/MenuHotKeys.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(WithHotKeys, EachSiblingGetsAFreeCharacterOwnKeysFirst)
{
    struct Case
    {
        std::vector<WideString> in;
        std::vector<WideString> out;
    };
    for (const Case &c : std::vector<Case>{
             // First free letter, case ignored; digits count, punctuation does not.
             {{u"Show line", u"Sort", u"show all"}, {u"&Show line", u"S&ort", u"s&how all"}},
             {{u"1:1", u"1:2 (a)", u"1:4"}, {u"&1:1", u"1:&2 (a)", u"1:&4"}},
             // A caption's own key is reserved before the others choose.
             {{u"Delete", u"&Extract"}, {u"&Delete", u"&Extract"}},
             {{u"Edit", u"&Extract"}, {u"E&dit", u"&Extract"}},
             // "&&" is a plain "&", never a key; empty captions and exhausted ones stay.
             {{u"A && B", u"a", u"", u"b"}, {u"&A && B", u"a", u"", u"&b"}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.in.front()));
        EXPECT_EQ(WithHotKeys(c.in), c.out);
    }
}

} // namespace
} // namespace kelvara
