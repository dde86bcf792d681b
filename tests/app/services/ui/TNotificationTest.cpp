/*
 * Runs notification bars through their life: links are added, Show hands the bar to the installed
 * presenter, and closing destroys it later through Qt's deferred deletion. The presenter is
 * global, so the fixture installs one per test where needed and clears it afterwards. Bars that
 * are shown live on the heap, since the window or the deferred deletion destroys them; bars that
 * are just inspected stay on the stack. Link clicks are imitated by emitting the label's signal,
 * and opened addresses are read back from the recording shell.
 */
#include "app/services/ui/TNotification.h"

#include "support/RecordingShellService.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

void DeleteClosedBars()
{
    // No event loop runs here, and processEvents() alone does not carry out such deletions, so
    // they are sent explicitly. The null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TNotificationTest : public ::testing::Test
{
protected:
    ~TNotificationTest() override
    {
        // The presenter captures this fixture and its layout, so it must go before FWindow does.
        // Closed bars are then deleted while their parent window still exists.
        SetNotificationPresenter({});
        DeleteClosedBars();
    }

    // A window that stacks the shown bars at its top, newest first.
    void PresentInWindow()
    {
        FWindow.resize(600, 300);
        auto *layout = new QVBoxLayout(&FWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The stretch stays behind the bars, which are inserted at index 0, and takes the spare
        // height so that they keep to the top.
        layout->addStretch();
        SetNotificationPresenter([this, layout](TCustomNotification &bar) {
            // From here the window owns the bar, so a bar that a test never closes is deleted with
            // it.
            bar.setParent(&FWindow);
            layout->insertWidget(0, &bar);
        });
        FWindow.show();
    }

    QWidget FWindow;
    testing::TShellServiceScope FShell;
};

TEST_F(TNotificationTest, URLLinksStandRightAlignedBeforeTheCloseAndTheTextWrapsInTheRest)
{
    PresentInWindow();
    auto *bar = new TNotification(
        u"A new version of the program is ready to be installed. It brings faster graphs and "
        u"more measurements, and it mends a few faults.");
    bar->AddLink(u"Download", u"https://example.org/download");
    bar->AddLink(u"What's new", u"https://example.org/new?a=1&b=2");
    bar->Show();
    bar->resize(600, bar->height());
    QApplication::processEvents();

    ASSERT_EQ(bar->LinkLabels().size(), 2u);
    QLabel *first = bar->LinkLabels()[0];
    const QLabel *second = bar->LinkLabels()[1];
    const QLabel *close = bar->CloseImage();
    // The same gaps as in the pure layout: 2 pixels after the close picture and after each link, 4
    // between the text and the leftmost link. The real widths depend on the font, so the checks
    // are relative.
    EXPECT_EQ(close->x(), bar->width() - close->width() - 2);
    EXPECT_EQ(first->x(), close->x() - first->width() - 2);
    EXPECT_EQ(second->x(), first->x() - second->width() - 2);
    EXPECT_EQ(bar->TextLabel()->width(), second->x() - 4);
    // More than one font height shows that the text was wrapped.
    EXPECT_GT(bar->TextLabel()->height(), bar->TextLabel()->fontMetrics().height());
    EXPECT_EQ(bar->height(), bar->TextLabel()->height() + 4);
    // The address and the caption are both escaped, as the label reads them as rich text: &
    // becomes &amp; and the apostrophe &#39;.
    EXPECT_EQ(second->text(),
              QStringLiteral("<a href=\"https://example.org/new?a=1&amp;b=2\">What&#39;s new</a>"));

    emit first->linkActivated(QStringLiteral("https://example.org/download"));
    EXPECT_EQ(FShell.Service().Requests,
              std::vector<std::string>{"open https://example.org/download"});
}

TEST_F(TNotificationTest, OnlyWebURLsBecomeLinksAndTextsAreEscaped)
{
    TNotification bar(u"<b>offer</b>");
    bar.AddLink(u"<i>run</i>", u"javascript:alert(1)");
    bar.AddLink(u"page", u"https://example.org/\"><script>");
    EXPECT_EQ(bar.TextLabel()->textFormat(), Qt::PlainText);
    // The refused address still leaves a label in its place, holding the escaped caption without
    // an anchor, so the next link keeps index 1.
    EXPECT_EQ(bar.LinkLabels()[0]->text(), QStringLiteral("&lt;i&gt;run&lt;/i&gt;"));
    // The quote and the angle brackets are escaped, so the address cannot end the href attribute
    // early.
    EXPECT_EQ(bar.LinkLabels()[1]->text(),
              QStringLiteral("<a href=\"https://example.org/&quot;&gt;&lt;script&gt;\">page</a>"));
}

TEST_F(TNotificationTest, EventLinksPassTheirDataWithTheNotificationAsSender)
{
    TNotification bar(u"Offer");
    std::vector<std::pair<TNotification *, Variant>> calls;
    const auto record = [&calls](TNotification &sender, const Variant &data) {
        calls.emplace_back(&sender, data);
    };
    bar.AddLink(u"Ignore", record);
    bar.AddLink(u"Later", record, Variant(std::int32_t{42}));
    EXPECT_EQ(bar.LinkLabels()[0]->text(), QStringLiteral("<a href=\"#\">Ignore</a>"));
    // The links are activated in reverse order, so the first call recorded must carry the second
    // link's 42. The link added without data then delivers a Variant that reads as 0.
    emit bar.LinkLabels()[1]->linkActivated(QStringLiteral("#"));
    emit bar.LinkLabels()[0]->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, &bar);
    EXPECT_EQ(calls[0].second.AsInteger(), 42);
    EXPECT_EQ(calls[1].second.AsInteger(), 0);
    EXPECT_TRUE(FShell.Service().Requests.empty());
}

TEST_F(TNotificationTest, WithoutAPresenterShowDestroysTheBar)
{
    // QPointer turns null when its object is destroyed, which makes the deletion observable
    // without touching freed memory.
    QPointer<TNotification> bar = new TNotification(u"Offer");
    bar->Show();
    DeleteClosedBars();
    EXPECT_TRUE(bar.isNull());
}

TEST_F(TNotificationTest, TheNewestBarStandsOnTopAndTextChangesLayTheBarOut)
{
    PresentInWindow();
    auto *older = new TNotification(u"Older");
    older->Show();
    auto *newer = new TNotification(u"Newer");
    newer->Show();
    QApplication::processEvents();
    EXPECT_LT(newer->y(), older->y());
    EXPECT_EQ(newer->y(), 0);

    const int oneLine = newer->height();
    // 400 + 1 + 400 = 801 characters, with the space as a place to break. No events are processed
    // before the height is read, so SetText itself must lay the bar out again.
    newer->SetText(WideString(400, u'w') + u" " + WideString(400, u'w'));
    EXPECT_EQ(newer->Text().size(), 801u);
    EXPECT_GT(newer->height(), oneLine);
}

TEST_F(TNotificationTest, AHandlerThatClosesTheBarRunsToItsEndBeforeTheBarGoes)
{
    PresentInWindow();
    QPointer<TNotification> bar = new TNotification(u"Offer");
    bool finished = false;
    // The link's callback and its data are stored with the bar. If Close deleted the bar at once,
    // the rest of this handler would use destroyed objects.
    bar->AddLink(
        u"Ignore",
        [&finished](TNotification &sender, const Variant &data) {
            sender.Close();
            // Still alive: touch the bar and the stored data after Close.
            sender.SetText(u"closing");
            finished = data.AsInteger() == 7 && sender.Text() == u"closing";
        },
        Variant(std::int32_t{7}));
    bar->Show();
    emit bar->LinkLabels()[0]->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(finished);
    ASSERT_FALSE(bar.isNull());
    DeleteClosedBars();
    EXPECT_TRUE(bar.isNull());
}

TEST_F(TNotificationTest, ClickingTheClosePictureClosesTheBar)
{
    PresentInWindow();
    QPointer<TNotification> bar = new TNotification(u"Offer");
    bar->Show();
    QMouseEvent release(QEvent::MouseButtonRelease,
                        QPointF(2, 2),
                        QPointF(2, 2),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    // The release goes straight to the picture's label, and no press has to come before it.
    QApplication::sendEvent(bar->CloseImage(), &release);
    ASSERT_FALSE(bar.isNull());
    DeleteClosedBars();
    EXPECT_TRUE(bar.isNull());
}

} // namespace
} // namespace kelvara
