/*
 * Checks how a fixed-pitch font is picked. The family filter is tried on a hand-written table, so
 * its result does not hang on installed fonts, and the complete choice then runs against the fonts
 * Qt finds.
 */
#include "platform/gui/MonospaceFont.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

TEST(MonospaceFontTest, CandidatesAreTheRealFixedPitchFamiliesScalableOnesFirst)
{
    // Mono Sans drops out on its first flag, the three generic names whatever their flags, and a
    // false second flag moves Fixed and Terminus behind the two scalable families.
    const std::vector<TFontFamilyFacts> families = {
        {u"Fixed", true, false},
        {u"Monospace", true, true},
        {u"Mono Sans", false, true},
        {u"Nimbus Mono PS [urw]", true, true},
        {u"SANS SERIF", true, true},
        {u"serif", true, true},
        {u"Terminus", true, false},
        {u"Zeta Mono", true, true},
    };
    EXPECT_EQ(
        MonospaceFamilyCandidates(families),
        (std::vector<WideString>{u"Nimbus Mono PS [urw]", u"Zeta Mono", u"Fixed", u"Terminus"}));
    EXPECT_TRUE(MonospaceFamilyCandidates({}).empty());
}

// Needs the proportional "DejaVu Sans" and the fixed-pitch "DejaVu Sans Mono", which the
// tests' font configuration provides.
TEST(MonospaceFontTest, AFontThatIsNotFixedPitchGivesWayToOneThatIsAtItsSize)
{
    struct Case
    {
        const char *Preferred;
        bool Kept;
    };
    for (const Case &c : {Case{"DejaVu Sans Mono", true}, Case{"DejaVu Sans", false}}) {
        SCOPED_TRACE(c.Preferred);
        const QFont preferred(QString::fromLatin1(c.Preferred), 13);
        const QFont font = MonospaceFont(preferred);
        const QFontInfo info(font);
        EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
        EXPECT_EQ(info.pointSize(), 13);
        // A preferred family that is already fixed-pitch must come back under its own name.
        EXPECT_EQ(font.family() == preferred.family(), c.Kept) << font.family().toStdString();
    }
    EXPECT_TRUE(QFontInfo(MonospaceFont()).fixedPitch());
}

} // namespace
} // namespace kelvara
