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
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    auto separators = [&] {
        const std::deque<WideString> &lines = sink->Log().Lines();
        return std::count(lines.begin(), lines.end(), WideString(u"=========="));
    };
    Loop.AdvanceTime(500);
    const auto first = separators();
    EXPECT_GT(first, 0);
    Loop.AdvanceTime(500);
    EXPECT_GT(separators(), first);
    const QStringList shown = form->Memo().toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("SCL = "))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("SDA = "))) << shown[1].toStdString();

    // Closing the window removes the analyser from the setup.
    ASSERT_TRUE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
}

} // namespace
} // namespace kelvara::test
