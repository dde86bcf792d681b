/*
 * Supplies connector pictures for an instrument's channels, tinted in the channel colours.
 * SetInstrument points the weak reference at the instrument, subscribes to its channels and gives
 * the resource names to the base list. DoBeforeLoadEMF swaps the colour in the picture data before
 * the base handles it. Colour changes arrive in SourceChanged, which refreshes the one picture and
 * then tells OnPictureChanged.
 */
#include "ui/instrument/TEMFImageListChannels.h"

#include "foundation/TSourceEventsMultiSink.h"
#include "instruments/devices/TInstrumentRef.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/VectorPictures.h"

#include <string>
#include <vector>

namespace kelvara {

TEMFImageListChannels::TEMFImageListChannels(QObject *owner)
    : TEMFImageList(owner)
    , FInstrument(new TInstrumentRef)
    , FSourceEvents(std::make_unique<TSourceEventsMultiSink>())
{
    FInstrument->OnObjectHiding = TNotifyEvent(this, &TEMFImageListChannels::InstrumentHiding);
    FSourceEvents->OnSourceChanged = TChangedEvent(this, &TEMFImageListChannels::SourceChanged);
}

TEMFImageListChannels::~TEMFImageListChannels()
{
    // Both events are detached before their senders go, so neither can call into a half-destroyed
    // list. The instrument reference may outlive the list for a moment.
    FSourceEvents->OnSourceChanged = {};
    FSourceEvents->DisconnectAll();
    FInstrument->OnObjectHiding = {};
    FInstrument->Free();
}

void TEMFImageListChannels::SetInstrument(IInstrument *instrument)
{
    // Has to precede SetResourceNames, because DoBeforeLoadEMF reads the colours through this
    // reference.
    FInstrument->SetInstrument(instrument);
    // Drops the previous instrument's channels, whose changes would otherwise still arrive here.
    FSourceEvents->DisconnectAll();
    std::vector<std::string> names;
    if (instrument != nullptr) {
        for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
            const TComPtr<IChannel> channel = instrument->GetChannel(c);
            if (!channel) {
                continue;
            }
            names.emplace_back(channel->GetConnectorKind() == TConnectorKind::ckDualBanana
                                   ? "EMF_CONNECTORS_DUALBANANA"
                                   : "EMF_CONNECTORS_BNC");
            FSourceEvents->Connect(channel.Get());
        }
    }
    SetResourceNames(std::move(names));
}

void TEMFImageListChannels::DoBeforeLoadEMF(std::int32_t nIndex, TMemoryStream &emf)
{
    // With the instrument gone, or an index past its channels, the picture keeps its key colour.
    if (const TComPtr<IInstrument> instrument = FInstrument->GetInstrument();
        instrument && nIndex < instrument->GetChannelCount()) {
        if (const TComPtr<ISource> source = Query<ISource>(instrument->GetChannel(nIndex).Get())) {
            ReplaceSVGColor(emf,
                            RGBBytesOf(TImageGeneratorColoredResourceEMF::KeyColor),
                            static_cast<TColor>(source->GetColor()));
        }
    }
    TEMFImageList::DoBeforeLoadEMF(nIndex, emf);
}

// The destructor frees the very reference that is sending this event. No member may be touched
// after the delete.
void TEMFImageListChannels::InstrumentHiding(TObject *)
{
    // The reference waits for this notification to end before it goes.
    delete this;
}

void TEMFImageListChannels::SourceChanged(TObject *, IInterface *source, std::uint32_t changes)
{
    if ((changes & ChangeColor) == 0) {
        return;
    }
    const TComPtr<IInstrument> instrument = FInstrument->GetInstrument();
    if (!instrument) {
        return;
    }
    for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
        // One object can hand out different pointers for its different interfaces, so both sides
        // are reduced to their identity before they are compared.
        if (Identity(instrument->GetChannel(c).Get()).Get() == Identity(source).Get()) {
            // Redrawn before the event, so that a listener fetching the picture gets the new
            // colour.
            Refresh(c);
            if (OnPictureChanged) {
                OnPictureChanged(*this, c);
            }
            return;
        }
    }
}

} // namespace kelvara
