#pragma once

#include "platform/com/TComPtr.h"

#include <cstdint>
#include <string>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// The interface of every object of the signal graph. The object foundation asks only
// whether the signal is in the middle of a change; the signal graph's further methods
// follow that one.
class ISignal : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{ED4A6710-484F-4C9B-AEDD-58D8C82DAE6B}");

    // True from the signal's OnChanging up to the OnChanged that closes it.
    virtual bool GetIsChanging() = 0;

    // The object that contains this one (a group, the processing object of an output);
    // nil for a top-level object and once the container has ended.
    virtual TComPtr<IInterface> GetContainer() = 0;
    // Refers to the container without counting it.
    virtual void SetContainer(IInterface *value) = 0;
    [[nodiscard]] virtual std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, TChunkItem *aChunk, std::uint32_t dwOptions) = 0;
    [[nodiscard]] virtual std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                                        TChunkItem *&aChunk,
                                                        bool &bParentChunk,
                                                        std::uint32_t dwOptions) = 0;
    virtual void ReservedSignalHook() = 0;
    virtual TGUID GetClassGUID() const noexcept = 0;
    // The class name without its first letter, as usage traces report the object.
    virtual std::string GetTraceName() const = 0;
    // A new object of the same class loaded from a copy of this one; bData false leaves
    // the sample data out.
    virtual TComPtr<ISignal> Clone(bool bData) = 0;
    // The change flags collected while changes are held.
    virtual std::uint32_t GetPendingChanges() = 0;
    // Reports changes (32-bit flags, ORed while held).
    virtual void Changed(std::uint32_t dwChanges) = 0;
    virtual void HoldChanges(bool bFireChanging) = 0;
    virtual void ReleaseChanges() = 0;

protected:
    ~ISignal() = default;
};

} // namespace kelvara
