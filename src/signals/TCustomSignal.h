#pragma once

#include "chunkfiles/TJxObjectEx.h"
#include "foundation/ISignal.h"
#include "foundation/TObjectRef.h"
#include "foundation/TOwned.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelvara {

class TSourceEventsSrc;

// Base of every object of the signal graph (sources, sinks, processing objects, containers,
// outputs): identity by class GUID, a weak link to the object that contains it, copying
// through its own chunks, its end on request (Delete), and the change notification that
// carries every event of the graph. Changes are reported as 32-bit flags (SignalFlags.h);
// while held they are ORed and the last release delivers them in one OnChanged.
//
// Made by CreateObject: the set-up runs AfterClone first, then CreateSubObjects. Ends
// through Delete (the hide notification) or its last reference. Main thread only.
class TCustomSignal : public TInterfaced<TJxObjectEx, ISignal>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{97A51DD8-8F9F-480F-B55B-8727CAA58E6C}")

    explicit TCustomSignal(IInterface *controller = nullptr);
    ~TCustomSignal() override;

    bool GetIsChanging() override;
    TComPtr<IInterface> GetContainer() override;
    // Raises the connection error when the container has no hide notification.
    void SetContainer(IInterface *value) override;
    std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                  PChunkItem &aChunk,
                                  bool &bParentChunk,
                                  std::uint32_t dwOptions) override;
    void ReservedSignalHook() override {}
    std::string GetTraceName() const override;
    TComPtr<ISignal> Clone(bool bData) override;
    std::uint32_t GetPendingChanges() override;

    virtual void Changing();
    void Changed(std::uint32_t dwChanges) override;
    void HoldChanges(bool bFireChanging) override;
    void ReleaseChanges() override;
    // Also hold the interface items, whose changed notices replay at the last release.
    virtual void HoldAllChanges(bool bFireChanging);
    virtual void ReleaseAllChanges();
    // Ends the object for every holder.
    virtual void Delete();
    // A clone that lives on through its holders.
    void Duplicate();
    void ShowHelp();

    // Only a different text is stored; it is reported as a name change.
    void SetName(const WideString &value) override;
    void SetAlias(const WideString &value) override;
    // Offers the help action while the context is non-zero and a help file exists.
    void SetHelpContext(std::int32_t value) override;

    std::uint32_t LastLoadResult() const noexcept { return FLastLoadResult; }
    // Holder of the window layer's actions of this object; the core leaves it empty.
    TObject *ActionHolder() const noexcept { return FActionHolder.get(); }
    void SetActionHolder(std::unique_ptr<TObject> holder) noexcept;

protected:
    void AfterConstruction() override;
    void CreateSubObjects() override;
    // The first step of the set-up: subclasses make what their windows need.
    virtual void AfterClone() {}
    // A new, set-up object of the most derived class, for Clone; every class that can be
    // created from a file overrides it.
    virtual TCustomSignal *NewInstance() const = 0;
    // How the object lists show the class: name and description from the user-interface text
    // table, the help context and the picture's index.
    void SetCatalogueEntry(std::uint32_t nameID,
                           std::uint32_t descriptionID,
                           std::int32_t helpContext,
                           std::int32_t imageIndex);

    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    // The auto-created flag and the alias; name and number come from the set-up.
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    TSourceEventsSrc &SourceEvents() noexcept { return *FSourceEvents; }
    // Debug builds report a connection or change off the thread that made the first signal.
    static void CheckMainThread() noexcept;

private:
    std::unique_ptr<TSourceEventsSrc> FSourceEvents;
    TOwned<TObjectRef> FContainer;
    std::uint32_t FLastLoadResult = 0;
    std::unique_ptr<TObject> FActionHolder;
};

// Adds interfaces derived from ISignal (ISink, ISource) to a signal class and routes their
// ISignal methods to the class's own, as TInterfaced does for IInterface.
template <class Base, class... Interfaces>
class TSignalInterfaced : public TInterfaced<Base, Interfaces...>
{
public:
    using TInterfaced<Base, Interfaces...>::TInterfaced;

    bool GetIsChanging() override { return Base::GetIsChanging(); }
    TComPtr<IInterface> GetContainer() override { return Base::GetContainer(); }
    void SetContainer(IInterface *value) override { Base::SetContainer(value); }
    std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override
    {
        return Base::LoadFromIFFStream(aIFF, aChunk, dwOptions);
    }
    std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                  PChunkItem &aChunk,
                                  bool &bParentChunk,
                                  std::uint32_t dwOptions) override
    {
        return Base::SaveToIFFStream(aIFF, aChunk, bParentChunk, dwOptions);
    }
    void ReservedSignalHook() override { Base::ReservedSignalHook(); }
    TGUID GetClassGUID() const noexcept override { return Base::GetClassGUID(); }
    std::string GetTraceName() const override { return Base::GetTraceName(); }
    TComPtr<ISignal> Clone(bool bData) override { return Base::Clone(bData); }
    std::uint32_t GetPendingChanges() override { return Base::GetPendingChanges(); }
    void Changed(std::uint32_t dwChanges) override { Base::Changed(dwChanges); }
    void HoldChanges(bool bFireChanging) override { Base::HoldChanges(bFireChanging); }
    void ReleaseChanges() override { Base::ReleaseChanges(); }
};

} // namespace kelvara
