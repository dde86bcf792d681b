/*
 * Checks the edges of a list of wide strings: writing at and around the end, deleting with a bad
 * index, and searching with and without regard to case. Bad indexes are harmless throughout,
 * giving an empty string or no change instead of an error.
 */
#include "chunkfiles/TOwnWideStrings.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TOwnWideStrings, InsertAppendsAtCountOverwritesBelowAndIgnoresOutside)
{
    TOwnWideStrings list;
    list.Insert(0, u"a"); // at Count: append
    list.Insert(1, u"b");
    list.Insert(0, u"A");  // below Count: overwrite
    list.Insert(3, u"x");  // Count + 1: nothing
    list.Insert(-1, u"x"); // nothing
    // The ignored calls left two strings, so index 2 equals Count and this appends.
    list.Put(2, u"c");     // as Insert
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), u"A");
    EXPECT_EQ(list.Get(1), u"b");
    EXPECT_EQ(list.Get(2), u"c");
    EXPECT_EQ(list.Get(3), u"");
    EXPECT_EQ(list.Get(-1), u"");
}

TEST(TOwnWideStrings, DeleteOutsideTheListDoesNothing)
{
    TOwnWideStrings list;
    list.Add(u"a");
    list.Add(u"b");
    list.Delete(2);
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 2);
    list.Delete(0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0), u"b");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TOwnWideStrings, IndexOfIgnoresTheCaseOfAsciiLettersOnly)
{
    TOwnWideStrings list;
    list.Add(u"");
    list.Add(u"abc");
    list.Add(u"\u00C4x");
    list.Add(u"ABC");
    EXPECT_EQ(list.IndexOfIgnoreCase(u"ABC"), 1);
    EXPECT_EQ(list.IndexOf(u"ABC"), 3);
    // The two forms of the umlaut differ outside ASCII and do not match, whereas the next search
    // succeeds because just x and X differ.
    EXPECT_EQ(list.IndexOfIgnoreCase(u"\u00E4x"), -1);
    EXPECT_EQ(list.IndexOfIgnoreCase(u"\u00C4X"), 2);
    // An empty text is an ordinary value: it matches an empty entry, not the start of any string.
    EXPECT_EQ(list.IndexOfIgnoreCase(u""), 0);
    EXPECT_EQ(list.IndexOf(u"ab"), -1);
    TOwnWideStrings noEmpty;
    noEmpty.Add(u"a");
    EXPECT_EQ(noEmpty.IndexOfIgnoreCase(u""), -1);
}

} // namespace
} // namespace kelvara
