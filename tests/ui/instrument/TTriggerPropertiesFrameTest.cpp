/*
 * Checks the trigger frame on its own, without an instrument: which boxes it shows for a kind, how
 * typed values, steps and double clicks change the properties, and which explanation picture and
 * captions go with them. The properties object belongs to the frame and is the shared state. Tests
 * either change it and look at the widgets, or work the widgets and read it back. Global pictures
 * must exist before a frame is made, and the frame must be gone before the pictures are freed,
 * which fixes the order of set-up and tear-down throughout.
 */
#include "ui/instrument/TTriggerPropertiesFrame.h"

#include "support/CatalogueTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"
#include "ui/instrument/TriggerKindImages.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// The program's pictures, before the frame takes its kind pictures.
struct TGlobalImagesInTest
{
    TGlobalImagesInTest() { InitializeGlobalImages(); }
    ~TGlobalImagesInTest() { FinalizeGlobalImages(); }
};

// The pictures are held by a base class because bases are constructed before members and destroyed
// after them. They are thus ready when the initialiser of FFrame runs and are still there while
// the destructor body frees the frame and its kind pictures.
class TriggerPropertiesFrameTest : public ::testing::Test, private TGlobalImagesInTest
{
protected:
    using enum TTriggerKind;
    TriggerPropertiesFrameTest()
    {
        FProps.OnChanged = [this] { ++FChanges; };
        // The settings are made as one update, so the frame does not have to follow half-finished
        // combinations.
        FProps.BeginUpdate();
        FProps.SetKinds({tkRisingEdge, tkFallingEdge, tkAnyEdge, tkEnterWindow, tkInWindow});
        FProps.SetHasLevel(true);
        FProps.SetHasLevel2(true);
        FProps.SetHasHysteresis(true);
        FProps.SetHasHysteresis2(true);
        FProps.SetKind(tkRisingEdge);
        FProps.EndUpdate();
        FFrame->resize(900, 400);
        FFrame->show();
        // The set-up itself may raise OnChanged, so counting starts afresh here.
        FChanges = 0;
    }
    ~TriggerPropertiesFrameTest() override
    {
        FFrame.reset();
        FreeTriggerKindImages();
    }

    // isVisible is true only if the parents are shown too, so this relies on the constructor
    // having shown the frame.
    bool Shown(TTriggerValue which) const { return FFrame->ValuePanel(which)->isVisible(); }

    static void DoubleClick(QWidget *widget, QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), widget->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static void PressReturn(QWidget *widget)
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    std::unique_ptr<TTriggerPropertiesFrame> FFrame = std::make_unique<TTriggerPropertiesFrame>();
    // This refers into the frame, so it must be declared after FFrame and must not be used once
    // the frame has been reset.
    TTriggerProperties &FProps = FFrame->Properties();
    int FChanges = 0;
};

TEST_F(TriggerPropertiesFrameTest, KindListAndPanelsFollowKindAndInput)
{
    using enum TTriggerKind;
    using enum TTriggerValue;
    QListWidget *list = FFrame->KindList();
    ASSERT_EQ(list->count(), 5);
    // List order: edges, then windows.
    EXPECT_EQ(list->item(2)->data(Qt::UserRole).toInt(), static_cast<int>(tkAnyEdge));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(list->item(0)->icon().isNull());

    struct TCase
    {
        TTriggerKind Kind;
        bool Level2, Hysteresis1, Hysteresis2;
    };
    // Every capability is switched on, so the kind alone decides here. An edge such as
    // tkRisingEdge needs no second level, tkInWindow needs both levels but no hysteresis, and
    // tkEnterWindow uses everything in the table.
    const TCase cases[] = {
        {tkRisingEdge, false, true, false},
        {tkInWindow, true, false, false},
        {tkAnyEdge, false, true, true},
        {tkEnterWindow, true, true, true},
    };
    for (const TCase &c : cases) {
        FProps.SetKind(c.Kind);
        EXPECT_TRUE(Shown(Level)) << int(c.Kind);
        EXPECT_EQ(Shown(Level2), c.Level2) << int(c.Kind);
        EXPECT_EQ(Shown(Hysteresis), c.Hysteresis1) << int(c.Kind);
        EXPECT_EQ(Shown(HysteresisLevel), c.Hysteresis1) << int(c.Kind);
        EXPECT_EQ(Shown(Hysteresis2), c.Hysteresis2) << int(c.Kind);
        // The lock button appears only when both hysteresis boxes do, which in this table means
        // tkAnyEdge and tkEnterWindow.
        EXPECT_EQ(FFrame->LockButton()->isVisible(), c.Hysteresis1 && c.Hysteresis2);
        EXPECT_FALSE(Shown(ConditionTime));
    }
    // The loop ends on tkEnterWindow, where this box and the lock were both visible, so it is the
    // lost capability that hides them.
    FProps.SetHasHysteresis2(false);
    EXPECT_FALSE(Shown(Hysteresis2));
    EXPECT_FALSE(FFrame->LockButton()->isVisible());
    // Choosing a row sets the kind.
    list->setCurrentRow(1);
    EXPECT_EQ(FProps.Kind(), tkFallingEdge);
}

TEST_F(TriggerPropertiesFrameTest, DoubleClickOnTheSymbolSelectsTheOppositeKind)
{
    using enum TTriggerKind;
    const TRect r = FFrame->SymbolRect();
    // The point is 2 to the right of and 10 below the symbol's corner, in the symbol box's own
    // coordinates. The change must reach both the properties and the list's current row.
    DoubleClick(FFrame->SymbolBox(), QPoint(r.Left + 2, r.Top + 10));
    EXPECT_EQ(FProps.Kind(), tkFallingEdge);
    EXPECT_EQ(FFrame->KindList()->currentRow(), 1);
    // Outside the symbol nothing changes.
    DoubleClick(FFrame->SymbolBox(), QPoint(r.Right + 10, r.Top));
    EXPECT_EQ(FProps.Kind(), tkFallingEdge);
}

TEST_F(TriggerPropertiesFrameTest, EnterInAnEditWritesAndKeepsTheFocus)
{
    using enum TTriggerValue;
    QLineEdit *edit = FFrame->ValueEdit(Level);
    FFrame->activateWindow();
    edit->setFocus();
    edit->setText(QStringLiteral("60 %"));
    PressReturn(edit);
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.6);
    EXPECT_EQ(FChanges, 1);
    // The edit is rewritten from the stored value, so the typed text comes back in the display
    // format with two decimals.
    EXPECT_EQ(edit->text(), QStringLiteral("60.00 %"));
    // Swallowed: the edit keeps the focus, no default button of a window sees the key.
    EXPECT_TRUE(edit->hasFocus() || QApplication::focusWidget() == nullptr);
    // Text that does not read puts the value back.
    edit->setText(QStringLiteral("abc"));
    PressReturn(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("60.00 %"));
    // Refused text must not count as a change, so the counter stays at 1 from the first entry.
    EXPECT_EQ(FChanges, 1);
    // The step buttons.
    FFrame->StepButton(Level, true)->click();
    // One step up from 0.6 adds 0.025, and the edit follows without any key being pressed.
    EXPECT_DOUBLE_EQ(FProps.Level(), 0.625);
    EXPECT_EQ(edit->text(), QStringLiteral("62.50 %"));
}

TEST_F(TriggerPropertiesFrameTest, ExplanationPicturesAndDescription)
{
    using enum TTriggerKind;
    using enum TTriggerValue;
    // Each suffix the frame's code can ask for must have a picture that loads.
    for (const std::string &suffix : TriggerExplanationSuffixes()) {
        EXPECT_FALSE(LoadVectorPicture("QOR_TRIGGEREXPLANATION_" + suffix).isNull()) << suffix;
    }
    // The picture area takes the picture's size; a set-up without a picture leaves it empty.
    const QImage rising = LoadVectorPicture("QOR_TRIGGEREXPLANATION_TK0_TC0");
    EXPECT_FALSE(FFrame->ExplanationPicture()->pixmap().isNull());
    // The fixture starts with tkRisingEdge, so the label's height is compared with that kind's
    // picture.
    EXPECT_EQ(FFrame->ExplanationPicture()->minimumHeight(), rising.height());
    FProps.SetKind(tkInWindow);
    // The condition is put into the offered set first and chosen afterwards.
    FProps.SetConditions({TTriggerCondition::tcOutside});
    FProps.SetCondition(TTriggerCondition::tcOutside);
    EXPECT_TRUE(FFrame->ExplanationPicture()->pixmap().isNull());
    // A digital input shows its own picture.
    FProps.BeginUpdate();
    FProps.SetKind(tkRisingEdge);
    FProps.SetConditions({});
    // An input without levels and hysteresis is what makes the set-up digital here. The kind is a
    // rising edge again, but the level box has to disappear.
    FProps.SetHasLevel(false);
    FProps.SetHasLevel2(false);
    FProps.SetHasHysteresis(false);
    FProps.SetHasHysteresis2(false);
    FProps.EndUpdate();
    EXPECT_FALSE(FFrame->ExplanationPicture()->pixmap().isNull());
    EXPECT_FALSE(Shown(Level));
}

// Every box the user can type a value into says what it sets: with a rising edge the
// hysteresis level lies below the level, with a falling edge above it, and both carry a
// caption of their own, beside their box, that no other shown box has.
TEST(TriggerPropertiesFrameLabels, EveryShownBoxCarriesItsOwnCaption)
{
    using enum TTriggerKind;
    using enum TTriggerValue;
    // Locals are destroyed in reverse order: first the frame in its inner block, then the texts
    // and kind pictures, and the global pictures last. This holds as well when an ASSERT leaves
    // the test early.
    TGlobalImagesInTest images;
    // The texts and trigger pictures go again however the test ends.
    struct TFilledTexts
    {
        TFilledTexts() { test::FillTextTablesFromCatalogue(); }
        ~TFilledTexts()
        {
            FreeTriggerKindImages();
            UITexts = TJXIDWideStrings();
            EnglishTexts = TJXIDWideStrings();
        }
    } const texts;
    {
        TTriggerPropertiesFrame frame;
        TTriggerProperties &props = frame.Properties();
        props.BeginUpdate();
        props.SetKinds({tkRisingEdge, tkFallingEdge, tkAnyEdge, tkEnterWindow});
        props.SetHasLevel(true);
        props.SetHasLevel2(true);
        props.SetHasHysteresis(true);
        props.SetHasHysteresis2(true);
        props.EndUpdate();
        frame.resize(900, 400);
        frame.show();
        for (const TTriggerKind kind : {tkRisingEdge, tkFallingEdge, tkAnyEdge, tkEnterWindow}) {
            props.SetKind(kind);
            // Changing the kind shows and hides boxes, and the layout may be redone only through
            // posted events. They are processed first so that the geometry read below is current.
            QApplication::processEvents();
            std::vector<QString> captions;
            for (const TTriggerValue which :
                 {Level, Level2, Hysteresis, Hysteresis2, HysteresisLevel, HysteresisLevel2}) {
                if (!frame.ValuePanel(which)->isVisible()) {
                    continue;
                }
                SCOPED_TRACE(::testing::Message()
                             << "kind " << int(kind) << ", box " << int(which));
                const QLabel *label = frame.ValueLabel(which);
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->isVisible());
                EXPECT_FALSE(label->text().trimmed().isEmpty());
                // The caption fits left of its box.
                const QLineEdit *edit = frame.ValueEdit(which);
                // Both rectangles are relative to the parent widget, so the edges can be compared
                // directly.
                EXPECT_LE(label->geometry().right(), edit->geometry().left());
                // A label narrower than its size hint would cut off the text.
                EXPECT_LE(label->sizeHint().width(), label->width());
                captions.push_back(label->text());
            }
            // A rising edge shows the fewest boxes of these kinds: Level, Hysteresis and
            // HysteresisLevel. The minimum also keeps the duplicate check from passing on an empty
            // list.
            EXPECT_GE(captions.size(), 3u);
            std::sort(captions.begin(), captions.end());
            // After sorting, equal captions are neighbours, so finding no equal pair means that
            // all are different. The list is new for each kind, so the same caption may appear
            // again under another kind.
            EXPECT_EQ(std::adjacent_find(captions.begin(), captions.end()), captions.end());
        }
    }
}

} // namespace
} // namespace kelvara
