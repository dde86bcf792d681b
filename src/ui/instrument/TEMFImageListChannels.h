#pragma once

#include "ui/base/TEMFImageList.h"

#include <functional>
#include <memory>

namespace kelvara {

class IInstrument;
class TInstrumentRef;
class TObject;
class TSourceEventsMultiSink;
class IInterface;

// The pictures of an instrument's channel name items: one per channel in channel order,
// the channel's input connector ("EMF_CONNECTORS_BNC", "EMF_CONNECTORS_DUALBANANA") with
// the key colour of the coloured vector pictures drawn in the channel's colour. A colour
// change of a channel draws its picture again. The list holds the instrument weakly and
// frees itself when the instrument goes, which takes it out of its image group. Main
// thread.
class TEMFImageListChannels : public TEMFImageList
{
public:
    explicit TEMFImageListChannels(QObject *owner = nullptr);
    ~TEMFImageListChannels() override;

    // One picture per channel of `instrument` (none for nil).
    void SetInstrument(IInstrument *instrument);

    // A channel's picture was drawn again in its new colour.
    std::function<void(TEMFImageListChannels &, std::int32_t index)> OnPictureChanged;

protected:
    void DoBeforeLoadEMF(std::int32_t nIndex, TMemoryStream &emf) override;

private:
    void InstrumentHiding(TObject *sender);
    void SourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);

    // Freed through Free, which waits for a notification under way.
    TInstrumentRef *FInstrument;
    std::unique_ptr<TSourceEventsMultiSink> FSourceEvents;
};

} // namespace kelvara
