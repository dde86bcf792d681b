/*
 * Runs the connection test for one showing of the window. The constructor switches the instrument
 * to testing all channels, fills the view with caption, tiles and present states, and hooks a
 * change handler on each channel that has a test. From then on a channel's notice is matched to
 * its tile by position in FChannels. The destructor undoes the steps: first the setting, then the
 * handlers, then the hide notice.
 */
#include "ui/instrument/core/TConnectionTestSession.h"

#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"
#include "ui/instrument/core/ConnectionTestRules.h"

#include <algorithm>

namespace kelvara {

namespace {

// Alias or short name with the instrument's number in brackets.
constexpr TNameFlags InstrumentCaptionName = TNameFlags::FromBits(3);
// Alias or short name with number, without the instrument's name.
constexpr TNameFlags ChannelCaptionName = TNameFlags::FromBits(11);

} // namespace

TConnectionTestSession::TConnectionTestSession(IInstrumentConnectionTest &test,
                                               IConnectionTestView &view)
    : FView(view)
    , FConnectionTest(&test)
{
    // A controller that is no IInstrument leaves this nil; the caption then has no name part and
    // the window gets no tiles.
    const TComPtr<IInstrument> instrument = Query<IInstrument>(test.GetController());
    FInstrumentRef = CreateOwned<TInstrumentRef>(nullptr, /*keepAlive=*/true);
    FInstrumentRef->OnObjectHiding = TNotifyEvent(this, &TConnectionTestSession::InstrumentHiding);
    try {
        FInstrumentRef->SetInstrument(instrument.Get());
    } catch (const Exception &) {
        // An instrument without hide points never announces its end.
    }

    // Read before the switch below, or the destructor would put back true whatever the setting was
    // before.
    FAllChannelsBackup = test.GetTestAllChannels();
    test.SetTestAllChannels(true);

    WideString caption = UITexts.GetItem(ConnectionTestTextID);
    if (instrument) {
        caption += u" - " + instrument->GetName(0, InstrumentCaptionName);
    }
    view.SetWindowCaption(caption);
    const int count = instrument ? instrument->GetChannelCount() : 0;
    view.SetChannelCount(count);
    // A negative count would turn into a huge size in the cast, so it counts as 0. The slots exist
    // before the loop, which fills them by index.
    FChannels.resize(static_cast<std::size_t>(std::max(count, 0)));
    const TSettingsChangeHandler handler(this,
                                         &TConnectionTestSession::ChannelConnectionTestChanged);
    for (int i = 0; i < count; ++i) {
        const TComPtr<IChannel> channel = instrument->GetChannel(i);
        if (const TComPtr<IJXObject> named = Query<IJXObject>(channel)) {
            view.SetChannelCaption(i, named->GetName(0, ChannelCaptionName));
        }
        TComPtr<IChannelConnectionTest> channelTest = Query<IChannelConnectionTest>(channel);
        view.SetChannelEnabled(i, channelTest != nullptr);
        if (channelTest) {
            view.SetChannelConnected(i, channelTest->GetConnectionState());
            channelTest->AddChangeHandler(handler);
            FChannels[static_cast<std::size_t>(i)] = std::move(channelTest);
        }
    }
}

TConnectionTestSession::~TConnectionTestSession()
{
    FConnectionTest->SetTestAllChannels(FAllChannelsBackup);
    // Built from the same object and method as in the constructor, so it stands for the handler
    // added there.
    const TSettingsChangeHandler handler(this,
                                         &TConnectionTestSession::ChannelConnectionTestChanged);
    for (const TComPtr<IChannelConnectionTest> &channelTest : FChannels) {
        if (channelTest) {
            channelTest->RemoveChangeHandler(handler);
        }
    }
    FInstrumentRef->OnObjectHiding = TNotifyEvent();
}

void TConnectionTestSession::InstrumentHiding(TObject *)
{
    FInstrumentHidden = true;
    FView.InstrumentGone();
}

void TConnectionTestSession::ChannelConnectionTestChanged(IInterface *sender, TSettingMask changes)
{
    if (!changes.Contains(contest_channel_index::Connected)) {
        return;
    }
    const TComPtr<IChannelConnectionTest> channelTest = Query<IChannelConnectionTest>(sender);
    for (std::size_t i = 0; i < FChannels.size(); ++i) {
        // The nil test comes first because slots without a test are nil too and would match a
        // failed query.
        if (channelTest && FChannels[i].Get() == channelTest.Get()) {
            FView.SetChannelConnected(static_cast<int>(i), channelTest->GetConnectionState());
        }
    }
}

} // namespace kelvara
