/*
 * Adds an I2C analyser from the add-object menu, feeds it two channels of the demonstration
 * oscilloscope and checks that its window shows as many lines as its log holds. The window exists
 * before the oscilloscope does; the channels are connected next, and only then does the
 * measurement start. Closing the window at the end has to take the analyser out of the setup.
 */
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/ui/AnalyzerWindowTestSupport.h"
#include "protocols/decoders/ui/TI2CAnalyzerWindow.h"
#include "signals/TActiveSignals.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;

struct I2CAnalyzerDemoScopeTest : AnalyzerDemoScopeFixture
{
    static TI2CAnalyzerWindow *Form() { return TopLevelForm<TI2CAnalyzerWindow>(); }
};

TEST_F(I2CAnalyzerDemoScopeTest, AddObjectMenuOpensAnAnalyzerOnTwoDemoChannels)
{
    const TComPtr<ISignal> made = AddFromMenu<TSinkI2CAnalyzer>();
    auto *sink = dynamic_cast<TSinkI2CAnalyzer *>(made.Get());
    ASSERT_NE(sink, nullptr);
    TI2CAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());

    MakeScope(u"CS31");
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::DataSize, 5000), S_OK);
    for (std::int32_t c = 0; c < 2; ++c) {
        ASSERT_GE(sink->ConnectSource(Query<ISource>(Scope->ChannelObject(c)->Self()).Get()), 0);
    }
    // Records the blocks of channel 0, against which the separators are counted below.
    const TRecordingSink *blocks = Connect(0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    // The demonstration signals are hardly I2C traffic: most blocks decode nothing and write
    // nothing, not even their separators; each separator stands over a decoded line.
    Loop.AdvanceTime(1000);
    ASSERT_GE(blocks->Entries.size(), 3u);
    const std::deque<WideString> &lines = sink->Log().Lines();
    const auto separators = std::count(lines.begin(), lines.end(), WideString(u"=========="));
    EXPECT_LT(static_cast<std::size_t>(separators), blocks->Entries.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == u"==========") {
            EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1] != u"==========") << i;
        }
    }
    // The counts agree only for a log that is not empty, since splitting an empty text still gives
    // one entry.
    const QStringList shown = form->Memo().toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(static_cast<std::size_t>(shown.size()), lines.size());
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("SCL = "))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("SDA = "))) << shown[1].toStdString();

    // Closing the window removes the analyser from the setup.
    ASSERT_TRUE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
    form->close();
    // Delivers any pending deferred deletion before the list is checked; made still holds the
    // analyser, so sink stays usable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
}

} // namespace
} // namespace kelvara::test
