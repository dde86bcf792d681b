/*
 * Checks an image list that draws one connector picture per channel of a demonstration
 * oscilloscope. The test follows the list through its life: filling from the instrument, redrawing
 * after a colour change, and ending together with the instrument. A callback that runs before a
 * picture loads records the rendered indexes, which shows that a change to channel 1 leaves
 * picture 0 alone.
 */
#include "ui/instrument/TEMFImageListChannels.h"

#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/ISource.h"

#include <QImage>
#include <QPointer>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using TEMFImageListChannelsTest = test::DemoScopeFixture;

TEST_F(TEMFImageListChannelsTest, OneConnectorPerChannelInItsColourGoingWithTheInstrument)
{
    MakeScope(u"CS31");
    ASSERT_EQ(Scope->GetChannelCount(), 2);
    Channel(1).SetConnectorKind(TConnectorKind::ckDualBanana);
    // QPointer turns null when the list is destroyed, which is how the test can see the list end
    // without owning it.
    QPointer<TEMFImageListChannels> list = new TEMFImageListChannels;
    list->SetSize(24, 24);
    std::vector<std::int32_t> rendered;
    list->OnBeforeLoadEMF = [&](TEMFImageList &, std::int32_t index, TMemoryStream &) {
        rendered.push_back(index);
    };
    list->SetInstrument(Query<IInstrument>(ScopeHold.Get()).Get());
    EXPECT_EQ(list->ResourceNames(),
              (std::vector<std::string>{"EMF_CONNECTORS_BNC", "EMF_CONNECTORS_DUALBANANA"}));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_NE(list->Image(0), list->Image(1));

    // A colour change draws that channel's connector again, in the new colour.
    const QImage first = list->Image(0);
    const QImage second = list->Image(1);
    rendered.clear();
    const TComPtr<ISource> source = Query<ISource>(Scope->GetChannel(1).Get());
    // Picks whichever of the two colours the channel does not have now, so the call is a real
    // change.
    source->SetColor(source->GetColor() == 0x0000FF ? 0x00FF00 : 0x0000FF);
    EXPECT_EQ(rendered, std::vector<std::int32_t>{1});
    EXPECT_EQ(list->Image(0), first);
    EXPECT_NE(list->Image(1), second);

    // The instrument goes, and its list with it.
    Scope = nullptr;
    ScopeHold = nullptr;
    EXPECT_TRUE(list.isNull());
    // Does nothing when the list has ended as expected; after a failed expectation it frees the
    // list.
    delete list.data();
}

} // namespace
} // namespace kelvara
