#include "common/UnitTexts.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "display/meters/ui/TMeterCaption.h"
#include "display/meters/ui/TMeterColumn.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "ui/base/TOwnForm.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class MeterDemoChannelTest : public test::DemoScopeFixture
{
protected:
    MeterDemoChannelTest()
    {
        InitUnitTexts();
        RegisterMeterWindows();
    }
    ~MeterDemoChannelTest() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterMeterWindows();
        DoneUnitTexts();
    }
};

TEST_F(MeterDemoChannelTest, ADemonstrationChannelOpensOneFormWithTwoTilesUnderItsCaption)
{
    MakeScope(u"[Scope]\r\nChannelCount=2\r\n");
    TSinkMeter *meter = CreateObject<TSinkMeter>();
    Sinks.emplace_back(static_cast<ISink *>(meter));
    ISource *channel = Query<ISource>(Scope->ChannelObject(0)->Self()).Get();
    ASSERT_EQ(meter->ConnectSource(channel), 0);
    TMeterWindowForm *window = MeterWindowForm(*meter);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Form(), nullptr);
    EXPECT_TRUE(window->Form()->isVisible());
    ASSERT_EQ(window->ColumnWidgets().size(), 1u);
    const TMeterColumn &column = *window->ColumnWidgets()[0];
    EXPECT_FALSE(column.Caption().Caption().empty());
    EXPECT_GE(column.Caption().minimumWidth(), 16 + 12);
    ASSERT_EQ(column.Tiles().size(), 2u);
    EXPECT_EQ(column.Tiles()[0]->DisplayType(), 0u);
    EXPECT_EQ(column.Tiles()[1]->DisplayType(), 0u);
    (void)meter->DisconnectSources();
    EXPECT_EQ(MeterWindowForm(*meter), nullptr);
}

} // namespace
} // namespace kelvara
