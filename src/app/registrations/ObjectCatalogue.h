#pragma once

#include "platform/rtl/WideString.h"
#include "processing/workers/TCustomWorkerResamplingMethodList.h"
#include "protocols/elements/TCustomElementTranslator.h"
#include "signals/TAvailableSignals.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace kelvara {

// When a row of the catalogue registers, besides its class being in the build.
enum class TCatalogueCondition : std::uint8_t {
    ccAlways,
    ccStreamFormats, // a disk-writer stream format is registered
    ccPluginWriter,  // the plug-in writer's library lies beside the program
};

// One addable object of the catalogue: its class by name, kind (SignalTypeSource, ...),
// caption text, picture in the shared 16 x 16 list, and group below the root "Velmor"
// (empty: the root alone).
struct TCatalogueRow
{
    std::string_view ClassName;
    std::uint32_t dwType;
    std::uint32_t dwCaptionID;
    std::int32_t nImageIndex;
    std::u16string_view Group;
    TCatalogueCondition Condition = TCatalogueCondition::ccAlways;
    bool bCreatableOnly = false; // registered for graphs and files, not offered by the menus
};

// The 37 rows in registration order, which is also the order of the add-object menus (the
// creatable-only rows register classes the menus do not show).
std::span<const TCatalogueRow> ObjectCatalogueRows() noexcept;

// A translator class registered for an element type or a record type, by class name.
struct TCatalogueTranslatorRow
{
    std::string_view ClassName;
    bool bRecord;
    TJXVarType ElementType;
    TGUID RecordGUID;
};
std::span<const TCatalogueTranslatorRow> ElementTranslatorRows() noexcept;

// A resampling method by class name with the text identifier of its display name.
struct TCatalogueMethodRow
{
    std::string_view ClassName;
    std::uint32_t dwNameID;
};
std::span<const TCatalogueMethodRow> ResamplingMethodRows() noexcept;

// The classes of the build that the rows name, and the conditions of the catalogue. A row
// whose class is not bound is left out.
struct TObjectCatalogueBindings
{
    std::map<std::string, TSignalClass, std::less<>> Signals;
    std::map<std::string, TElementTranslatorClass, std::less<>> Translators;
    std::map<std::string, TWorkerResamplingMethodClass, std::less<>> ResamplingMethods;
    // At least one disk-writer stream format is registered.
    bool bStreamFormats = false;
    // The folder of the program file; the plug-in writer's library is looked for there only,
    // never in the current folder (which any start could plant a library in).
    WideString ProgramFolder;
};

// The bindings of this build: the classes that exist, the stream formats and the program's
// folder.
TObjectCatalogueBindings ProgramObjectCatalogueBindings();

// Start-up, once, after the registrations of the bound classes: appends the bound rows to
// the signal registration table (RegisterSignalClass), then registers the element
// translators, the key cipher of data-protection kind 2 and the resampling methods.
void RegisterObjectCatalogue(const TObjectCatalogueBindings &bindings);

} // namespace kelvara
