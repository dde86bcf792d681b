/*
 * Tests the real Qt window of the compression sink, from its creation when the sink joins the
 * active signals to its removal when the user closes it. The fixture registers the window type and
 * adds one sink; the tests then find the form among the top-level widgets and check rows, colours,
 * layout and toolbar.
 */
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "processing/blocks/automotive/EngineTestSignal.h"
#include "processing/blocks/automotive/TSinkCompressionTest.h"
#include "processing/blocks/automotive/ui/TCompressionTestWindow.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class CompressionTestWindowTest : public ::testing::Test
{
protected:
    CompressionTestWindowTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        // Registration must come before the sink is added below, because joining the active
        // signals is what creates the form.
        RegisterCompressionTestWindows();
        Sink = CreateObject<TSinkCompressionTest>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Sink));
        GetActiveSignals().Add(static_cast<ISink *>(Sink));
    }
    ~CompressionTestWindowTest() override
    {
        (void)Ref->DisconnectSources();
        Ref = nullptr;
        FreeActiveSignals();
        Sources.clear();
        // No event loop runs in the test, so widgets waiting for deferred deletion are destroyed
        // here, before the registrations and texts they may use are withdrawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterCompressionTestWindows();
        UnregisterRangeVariantType();
        DoneUnitTexts();
    }

    // The window the sink shows.
    TCompressionTestWindow *Form() const
    {
        // Takes the first matching widget, so it relies on one form existing at a time. It gives
        // nullptr once the form has been deleted.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TCompressionTestWindow *>(widget)) {
                return form;
            }
        }
        return nullptr;
    }

    TSinkCompressionTest *Sink = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
};

TEST_F(CompressionTestWindowTest, ConnectingShowsThreeRowsOfBars)
{
    TCompressionTestWindow *form = Form();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    // The form already exists but is hidden; data arriving is what shows it.
    ASSERT_GE(Sink->ConnectSource(test::EngineSource(Sources, 3.5, {10, 8, 10, 10})), 0);
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle().toStdU16String(), Sink->WindowCaption());
    ASSERT_EQ(form->RowCount(), 3);
    EXPECT_EQ(form->GetRow(3), nullptr);
    EXPECT_EQ(form->GetRow(0)->Caption(), u"Amplitude");
    EXPECT_EQ(form->GetRow(2)->Caption(), u"Compression");
    EXPECT_EQ(form->GetRow(1)->BarColor(), 0x800080U);
    EXPECT_EQ(form->GetRow(2)->BarColorWarning(), 0x0080FFU);
    EXPECT_EQ(form->GetRow(2)->BarColorError(), 0x0000FFU);
    EXPECT_EQ(form->GetRow(0)->BarColorError(), 0x800000U);
    const TBarRowPicture compression = form->GetRow(2)->Picture();
    ASSERT_EQ(compression.Bars.size(), 4U);
    EXPECT_NEAR(form->GetRow(0)->Values().Values[1], 80, 2);
    // Rows stand below the toolbar and share the height; the first takes the rest.
    const std::int32_t dock = form->ToolBar().height();
    // The division by three rounds down, and the first row absorbs the remainder. A height of 370
    // below the toolbar would give 124, 123 and 123, with the last row ending at the bottom edge.
    EXPECT_EQ(form->GetRow(0)->y(), dock);
    EXPECT_EQ(form->GetRow(2)->y() + form->GetRow(2)->height(), form->height());
    EXPECT_EQ(form->GetRow(1)->height(), (form->height() - dock) / 3);
    // The toolbar offers the always-on-top and help commands.
    const QList<QAction *> actions = form->ToolBar().actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0], &form->AlwaysOnTopAction());
    EXPECT_EQ(actions[1], &form->HelpAction());
    EXPECT_FALSE(actions[0]->icon().isNull());
    // Paints at once instead of queueing, so the drawing code runs within the test.
    form->repaint();
}

TEST_F(CompressionTestWindowTest, ClosingTheWindowRemovesTheSink)
{
    ASSERT_GE(Sink->ConnectSource(test::EngineSource(Sources, 3, {10})), 0);
    ASSERT_NE(Form(), nullptr);
    Form()->close();
    // Closing only queues the deletion, so the form is still found until the queue is flushed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form(), nullptr);
    // Sink is still a valid pointer here, because Ref holds it although the list has dropped it.
    EXPECT_FALSE(GetActiveSignals().IsInList(static_cast<ISink *>(Sink)));
}

} // namespace
} // namespace kelvara
