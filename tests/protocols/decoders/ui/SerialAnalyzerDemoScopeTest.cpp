/*
 * Runs the serial analyzer end to end on a simulated oscilloscope: made from the menu, set to 9600
 * bit/s, connected to a demo channel and read back from its window's memo. The bit rate is set on
 * the defaults before the source is connected, so that the new line starts with it.
 */
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/AnalyzerWindowTestSupport.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"
#include "signals/TActiveSignals.h"

#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;
namespace ch = channel_index;

std::int64_t Hz(double f)
{
    return *FixedFromDouble(f, FixedFrequencyBits);
}
std::int64_t Volt(double v)
{
    return *FixedFromDouble(v, FixedRangeBits);
}

struct SerialAnalyzerDemoScopeTest : AnalyzerDemoScopeFixture
{
    static TSerialAnalyzerWindow *Form() { return TopLevelForm<TSerialAnalyzerWindow>(); }
};

TEST_F(SerialAnalyzerDemoScopeTest, AddObjectMenuOpensAnAnalyzerThatDecodesADemoChannel)
{
    const TComPtr<ISignal> made = AddFromMenu<TSinkSerialAnalyzer>();
    auto *sink = dynamic_cast<TSinkSerialAnalyzer *>(made.Get());
    ASSERT_NE(sink, nullptr);
    TSerialAnalyzerWindow *form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());

    // The defaults entry set to 9600 bit/s, then channel 1 connected.
    QComboBox &bitRate = form->Box(TSerialAnalyzerWindow::bxBitRate);
    bitRate.setCurrentIndex(7);
    // Qt emits activated only for a choice by the user, so setting the index alone would not reach
    // the analyzer.
    emit bitRate.activated(7);
    EXPECT_EQ(sink->DefaultConfig().BitRate, 9600);

    MakeScope(u"CS31");
    Channel(0).SetSignalTypeDemo(TDemoSignalKind::dkBlock);
    // Each half wave of 4800 Hz lasts one bit at 9600 bit/s. Start bit 0, the bits of 0x55 from
    // the lowest up and stop bit 1 make 0101010101, so the wave reads as an endless row of U.
    Channel(0).SetFrequencyDemo(4800);
    Channel(0).SetAmplitudeDemo(5);
    Channel(0).SetOffsetDemo(0);
    EXPECT_EQ(ChannelSettings(0).Put(ch::AutoRanging, 0), S_OK);
    (void)ChannelSettings(0).Put(ch::Range, Volt(8));
    ASSERT_EQ(Instrument().Put(ins::Mode, 1), S_OK);
    ASSERT_EQ(Instrument().Put(ins::SampleFrequency, Hz(1e6)), S_OK);
    // 10000 samples at 1 MHz last 10 ms, or 96 bits, with about 104 samples to a bit.
    ASSERT_EQ(Instrument().Put(ins::DataSize, 10000), S_OK);
    ASSERT_GE(sink->ConnectSource(Query<ISource>(Scope->ChannelObject(0)->Self()).Get()), 0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(1000);

    const QStringList lines = form->Memo().toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("@ 9600 8N1"))) << lines[0].toStdString();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].endsWith(QStringLiteral("0x55 U"))) << lines[i].toStdString();
    }

    // Closing the window removes the analyser from the setup.
    ASSERT_TRUE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
    form->close();
    // The deletion is only posted by closing, and no event loop runs here to deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(GetActiveSignals().IsInList(static_cast<ISink *>(sink)));
}

} // namespace
} // namespace kelvara::test
