/*
 * Checks a settings page through a subclass that writes its steps and events as letters into one
 * string, so a single comparison covers both what happened and in which order. Load, save and
 * reset run with and without an ini, and once with a load that throws. Wheel handling is tested
 * twice: first as the pure function PageWheelScroll over a table, then with wheel events sent to a
 * shown page, where the scroll bars must move by the same rule.
 */
#include "ui/base/TSettingsFrame.h"

#include "platform/rtl/TMemIniFile.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A page that logs its load, save and reset steps and the events it fires; its value
// "Level" defaults to 5.
class TLoggingPage : public TSettingsFrame
{
public:
    explicit TLoggingPage(QWidget *owner = nullptr)
        : TSettingsFrame(owner)
    {
        // The letter is a template argument, so one method body serves five events that all pass
        // nothing but the sender. A sender other than the page itself shows up as "?" in the log.
        OnApply = TNotifyEvent(this, &TLoggingPage::Event<'A'>);
        OnSave = TNotifyEvent(this, &TLoggingPage::Event<'S'>);
        OnModifiedChanged = TNotifyEvent(this, &TLoggingPage::Event<'M'>);
        OnValidChanged = TNotifyEvent(this, &TLoggingPage::Event<'V'>);
        OnCanApplyChanged = TNotifyEvent(this, &TLoggingPage::Event<'C'>);
    }
    std::string Log;
    std::int32_t Level = 0;
    bool FailLoad = false;

protected:
    template <char C>
    void Event(TObject *sender)
    {
        Log += sender == this ? C : '?';
    }
    // Logs before it may throw, so a failed load still leaves its letter. Lower case means the
    // load runs as part of a reset, and "0" marks a null ini, for which Level keeps its value.
    void DoLoad(TMemIniFile *ini) override
    {
        Log += IsResetting() ? "l" : "L";
        Log += ini ? "" : "0";
        if (FailLoad) {
            throw std::runtime_error("load");
        }
        if (ini) {
            Level = ini->ReadInteger(u"Page", u"Level", 5);
        }
    }
    void DoSave(TMemIniFile *ini) override { Log += ini ? "W" : "W0"; }
    void DoReset() override { Log += IsResetting() ? "r" : "R"; }
};

TEST(TSettingsFrameTest, StatesFireOnlyWhenTheyChange)
{
    TLoggingPage page;
    EXPECT_FALSE(page.GetModified());
    EXPECT_TRUE(page.GetValid());
    EXPECT_FALSE(page.GetCanApply());
    page.SetModified(true);
    page.SetModified(true);
    page.SetValid(false);
    page.SetValid(true);
    // CanApply is still false here, so this Apply adds only "A". The one after SetCanApply(true)
    // adds "A" and then "C", because applying switches CanApply off again.
    page.Apply();
    page.SetCanApply(true);
    page.Apply();
    EXPECT_EQ(page.Log, "MVVACAC") << "Apply fires before CanApply changes";
    EXPECT_TRUE(page.GetModified()) << "only pages set it back";
}

TEST(TSettingsFrameTest, LoadSaveAndResetUseTheRightIni)
{
    TLoggingPage page;
    page.Load(nullptr);
    page.Save(nullptr);
    EXPECT_EQ(page.Log, "L0W0S") << "a page without IniFile passes nil on";

    TMemIniFile ini;
    ini.WriteInteger(u"Page", u"Level", 9);
    page.IniFile = &ini;
    page.Log.clear();
    page.Load(nullptr);
    EXPECT_EQ(page.Level, 9);
    // Level falls from 9 to 5 although page.IniFile still holds 9: the reset loads from another
    // ini, which has no Level. DoReset follows once the resetting state has ended, hence "R" and
    // not "r".
    page.Reset();
    EXPECT_EQ(page.Level, 5) << "the defaults of an empty ini";
    EXPECT_EQ(page.Log, "LlR") << "IsResetting inside DoLoad only";

    page.FailLoad = true;
    page.Log.clear();
    // The exception must reach the caller, skip DoReset (no "R" in the log) and still clear the
    // resetting state, or later loads would pass for resets.
    EXPECT_THROW(page.Reset(), std::runtime_error);
    EXPECT_FALSE(page.IsResetting());
    EXPECT_EQ(page.Log, "l");
}

TEST(TSettingsFrameTest, PageFactoryMakesThePageOfItsClass)
{
    const TSettingsFrameClass pageClass = &NewSettingsFrame<TLoggingPage>;
    QWidget dialog;
    // The dialog becomes the parent and deletes the page, so the test must not.
    TSettingsFrame *page = pageClass(&dialog);
    EXPECT_NE(dynamic_cast<TLoggingPage *>(page), nullptr);
    EXPECT_EQ(page->parentWidget(), &dialog);
    EXPECT_EQ(page->Page()->font().family(), "Tahoma");
}

TEST(PageWheelScrollTest, WheelTable)
{
    struct TCase
    {
        bool Shift;
        std::int32_t Delta;
        bool HorizontalVisible;
        bool VerticalVisible;
        TPageWheelScroll Expected;
    };
    // Only the sign of Delta counts: -240 gives 3 lines, just as -120 does. Shift selects the
    // horizontal bar, and a turn whose bar is hidden stays unhandled with 0 lines, even if the
    // other bar is visible.
    const TCase cases[] = {
        {false, 120, false, true, {true, false, -3}},
        {false, -120, false, true, {true, false, 3}},
        {true, 120, true, false, {true, true, -3}},
        {true, -240, true, true, {true, true, 3}},
        {true, 120, false, true, {false, true, 0}},
        {false, 120, true, false, {false, false, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Shift) + " " + std::to_string(c.Delta));
        const TPageWheelScroll scroll =
            PageWheelScroll(c.Shift, c.Delta, c.HorizontalVisible, c.VerticalVisible, 3);
        EXPECT_EQ(scroll.Handled, c.Expected.Handled);
        EXPECT_EQ(scroll.Horizontal, c.Expected.Horizontal);
        EXPECT_EQ(scroll.Lines, c.Expected.Lines);
    }
}

TEST(TSettingsFrameTest, WheelScrollsThePage)
{
    TLoggingPage page;
    // Far larger than the 200 x 200 page, so both scroll bars get a range to move in.
    page.Page()->setMinimumSize(2000, 2000);
    page.resize(200, 200);
    page.show();
    QCoreApplication::processEvents();
    QScrollBar *vertical = page.verticalScrollBar();
    QScrollBar *horizontal = page.horizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible());
    const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(QPointF(10, 10),
                          QPointF(10, 10),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          modifiers,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(page.viewport(), &wheel);
    };
    turn(-120, Qt::NoModifier);
    const int lines = QApplication::wheelScrollLines();
    EXPECT_EQ(vertical->value(), lines * vertical->singleStep());
    // With Shift the same vertical delta must move the horizontal bar and leave the vertical one
    // where the first turn put it.
    turn(-120, Qt::ShiftModifier);
    EXPECT_EQ(horizontal->value(), lines * horizontal->singleStep());
    EXPECT_EQ(vertical->value(), lines * vertical->singleStep());
}

} // namespace
} // namespace kelvara
