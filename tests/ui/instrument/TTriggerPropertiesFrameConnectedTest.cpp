/*
 * Binds the trigger frame to a channel trigger of a demonstration scope and checks that edits
 * arrive in the scope and that hiding the scope releases the trigger. Input enters through the
 * inner frame's widgets, and the outcome is read back from the trigger's next settings. The
 * fixture supplies the scope and the global pictures, and it takes the frame down before the
 * pictures.
 */
#include "ui/instrument/TTriggerPropertiesFrameConnected.h"

#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "ui/base/TJxImageList.h"
#include "ui/instrument/TTriggerPropertiesFrame.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/core/MarkerTriggerFake.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::Fine;

class TriggerPropertiesFrameConnectedTest : public test::DemoScopeFixture
{
protected:
    TriggerPropertiesFrameConnectedTest()
    {
        // The member initialiser of FFrame has already run at this point, so the frame object is
        // created before this call and before the scope is made. A trigger is bound only later, in
        // the tests.
        InitializeGlobalImages();
        MakeScope(u"CS31");
    }
    ~TriggerPropertiesFrameConnectedTest() override
    {
        // Left to itself, the member would be destroyed after this body and so after the pictures
        // it uses. The reset puts it first.
        FFrame.reset();
        FreeTriggerKindImages();
        FinalizeGlobalImages();
    }
    TComPtr<IChannelTrigger> ChannelTrigger(std::int32_t c)
    {
        // Channels count from 0 here, so channel one is c = 0.
        return Query<IChannelTrigger>(Scope->GetChannel(c).Get());
    }
    std::int64_t NextTrigger(std::int32_t c, TSettingIndex index)
    {
        std::int64_t value = 0;
        // A negative result means failure. The check does not stop the test, and value then starts
        // from the 0 set above.
        EXPECT_GE(ChannelTrigger(c)->GetNext()->Get(index, value), 0);
        return value;
    }

    std::unique_ptr<TTriggerPropertiesFrameConnected> FFrame =
        std::make_unique<TTriggerPropertiesFrameConnected>();
};

TEST_F(TriggerPropertiesFrameConnectedTest, EditsOfChannelOnesTriggerReachTheDemonstrationScope)
{
    using enum TTriggerKind;
    const TComPtr<IChannelTrigger> trigger = ChannelTrigger(0);
    ASSERT_TRUE(trigger);
    FFrame->resize(900, 400);
    FFrame->show();
    FFrame->SetTrigger(trigger.Get());
    TTriggerPropertiesFrame &frame = FFrame->TriggerPropertiesFrame();

    // Every kind the demo offers, the present one selected.
    const TTriggerKinds kinds = trigger->GetNextTriggerSettings()->GetKinds();
    QListWidget *list = frame.KindList();
    int offered = 0;
    // Kinds are tested one by one over the values 0 to 14; for this scope 9 of them are in the
    // set, and the list must have as many rows.
    for (std::uint8_t k = 0; k < 15; ++k) {
        offered += kinds.Contains(static_cast<TTriggerKind>(k)) ? 1 : 0;
    }
    EXPECT_EQ(list->count(), offered);
    EXPECT_EQ(offered, 9);
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toInt(),
              static_cast<int>(trigger->GetNextTriggerSettings()->GetKind()));

    // 60 % typed: the next level setting holds 0.6 x 2^52, and the frame shows what it took.
    QLineEdit *edit = frame.ValueEdit(TTriggerValue::Level);
    edit->setText(QStringLiteral("60 %"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent returns only after the key has been handled, so the new level can be read straight
    // away.
    QApplication::sendEvent(edit, &enter);
    const std::int64_t level = NextTrigger(0, channel_trigger_index::Level);
    // The setting is an integer in units of 1 / Fine, so 0.6 is met only to within rounding.
    EXPECT_NEAR(static_cast<double>(level) / Fine, 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(frame.Properties().Level(), trigger->GetNextTriggerSettings()->GetLevel());

    // The falling edge chosen in the list becomes the next kind.
    for (int row = 0; row < list->count(); ++row) {
        // The row is found by the kind stored in its user data, so the test does not depend on the
        // list's order.
        if (list->item(row)->data(Qt::UserRole).toInt() == static_cast<int>(tkFallingEdge)) {
            list->setCurrentRow(row);
        }
    }
    EXPECT_EQ(trigger->GetNextTriggerSettings()->GetKind(), tkFallingEdge);
    EXPECT_NE(FFrame->HelpContext(), 0);
}

TEST_F(TriggerPropertiesFrameConnectedTest, ClosingTheInstrumentUnbindsTheFrame)
{
    int hidings = 0;
    FFrame->OnTriggerHiding = [&hidings] { ++hidings; };
    FFrame->SetTrigger(ChannelTrigger(1).Get());
    // Without this check the null test at the end would also pass if the trigger had never been
    // bound.
    ASSERT_NE(FFrame->Trigger(), nullptr);
    Query<IHide>(ScopeHold)->Hide();
    EXPECT_EQ(hidings, 1);
    EXPECT_EQ(FFrame->Trigger(), nullptr);
}

} // namespace
} // namespace kelvara
