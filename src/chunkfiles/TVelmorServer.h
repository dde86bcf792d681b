#pragma once

#include "chunkfiles/IVelmorServer.h"
#include "common/IObjectContainer.h"
#include "foundation/TOwnInterfacedObjectDispatch.h"
#include "foundation/TOwned.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

class TIFFStream;

// The text server over the resource file "JXResources.JXR" of one folder. It opens the file
// read-only on the first GetRootGroup and keeps it open while the root group or any
// collection taken from it lives (each holds a reference to its container, and through it
// to the server); the root group's end closes it. Combined text collections are
// remembered by request while their users hold them, so an equal request answers the
// same collection. Created for one text operation and released again; main thread only.
class TVelmorServer
    : public TOwnInterfacedObjectDispatch<IVelmorServerInternal, IObjectContainer, IVelmorServer>
{
public:
    explicit TVelmorServer(WideString folder);
    ~TVelmorServer() override;

    HRESULT CreateEmptyResourceFile() override;
    HRESULT ReleaseContainedObject(IInterface *obj) override;
    HRESULT GetRootGroup(TComPtr<IIDItems> &root) override;
    HRESULT GetTextItems(const Variant &ids, TComPtr<IItems> &items) override;

    const WideString &FileName() const noexcept { return FFileName; }

private:
    TComPtr<IIDItems> RootGroup();

    WideString FFileName;
    TOwned<TIFFStream> FIFF;              // the open resource file
    IInterface *FRootVar = nullptr;       // identity of the live root group; not counted
    std::vector<IInterface *> FCombiRefs; // identities of the live combined collections
    std::vector<Variant> FCombiIDs;       // the request of each, parallel to FCombiRefs
};

} // namespace kelvara
