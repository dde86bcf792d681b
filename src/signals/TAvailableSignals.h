#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/ISignal.h"
#include "foundation/TDelegate.h"
#include "foundation/TOwnInterfacedObject.h"
#include "signals/TCustomSignal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// A class of signal object that the registry can create: its class GUID and a maker of a new,
// set-up object without a controller.
struct TSignalClass
{
    TGUID ClassGUID;
    TComPtr<ISignal> (*Create)() = nullptr;
};

template <class T>
TSignalClass SignalClassOf() noexcept
{
    return {T::ClassGUID(),
            [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<T>())); }};
}

// Kinds of registered object.
constexpr std::uint32_t SignalTypeSource = 1;
constexpr std::uint32_t SignalTypeSink = 2;
constexpr std::uint32_t SignalTypeProcessing = 3;

// One line of the registration table, turned into a registry entry at start-up.
struct TRegisterLocalSignalInfo
{
    TSignalClass ClassType;
    std::uint32_t dwNameID = 0; // text identifier of the caption; 0: sName is the caption
    WideString sName;
    std::uint32_t dwType = 0;
    std::int32_t nImageIndex = -1;
    std::vector<WideString> Tags;
    // Created by its class GUID only (by graphs, from files): the add-object menus do not
    // offer it, whatever its kind.
    bool bCreatableOnly = false;
};

// Appends a class to the registration table; the program's class catalogue calls it before
// RegisterAvailableSignals.
void RegisterSignalClass(const TSignalClass &aClassType,
                         std::uint32_t dwNameID,
                         std::uint32_t dwType,
                         std::int32_t nImageIndex,
                         std::vector<WideString> aTags = {},
                         bool bCreatableOnly = false);
const std::vector<TRegisterLocalSignalInfo> &SignalRegistrationTable() noexcept;

// One registered class.
struct TInternalSignalInfo
{
    TGUID ClassGUID;
    WideString Name;
    std::uint32_t dwType = 0;
    std::int32_t nLocationIndex = 0; // 0: a class of this program, the only kind made here
    TSignalClass ClassType;
    std::int32_t nImageIndex = -1;
    bool bCreatableOnly = false; // not offered by the add-object menus
};

// Creates and loads an object of a class the registry does not know; nil when it cannot.
using TOnCreateSignalFromIFFStream = TDelegate<TComPtr<ISignal>(
    TObject *sender, TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)>;

// The catalogue of signal classes that can be created by class GUID or from a saved object
// chunk. Entries are only appended, in registration order; the first registration of a GUID
// wins. The program's one registry comes from GetAvailableSignals; tests may make their own.
// Main thread only.
class TAvailableSignals : public TOwnInterfacedObject
{
public:
    KELVARA_CLASS_GUID("{4CDB11A0-9AC5-4D6D-86A8-C1B97D98C99B}")

    using TOwnInterfacedObject::TOwnInterfacedObject;

    // A new object of the registered local class; nil when the GUID is unknown.
    TComPtr<ISignal> CreateSignal(const TGUID &aClassGUID) const;
    // Creates the object that the container chunk `aChunk` names by its CLID field and loads
    // it; a class the registry does not know goes to OnCreateSignalFromIFFStream. Nil
    // without a usable CLID (the handler is then not asked).
    TComPtr<ISignal>
    CreateSignalFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    // The class name of the registered local class, told by a short-lived instance that is
    // ended (hidden) before the answer; empty otherwise.
    std::string GetSignalClassName(const TGUID &aClassGUID) const;
    void AddLocalSignal(const TSignalClass &aClassType,
                        const WideString &aName,
                        std::uint32_t aType,
                        std::int32_t aImageIndex,
                        const std::vector<WideString> &aTags = {},
                        bool bCreatableOnly = false);

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FSignals.size()); }
    const TInternalSignalInfo &Signals(std::int32_t index) const { return FSignals.at(index); }
    const TInternalSignalInfo *Find(const TGUID &aClassGUID) const noexcept;

    TNotifyEvent OnSignalAdded;
    TOnCreateSignalFromIFFStream OnCreateSignalFromIFFStream;

private:
    std::vector<TInternalSignalInfo> FSignals;
};

// The program's registry, made on first use.
TAvailableSignals &GetAvailableSignals();
// Start-up, after the text table is loaded: turns the registration table, in order, into
// registry entries captioned from the text table.
void RegisterAvailableSignals();
// Shut-down: frees the program's registry and empties the registration table.
void FreeAvailableSignals() noexcept;

} // namespace kelvara
