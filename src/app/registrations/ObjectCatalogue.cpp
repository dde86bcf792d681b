/*
 * Turns tables of class names into registrations at start-up. Rows, TranslatorRows and MethodRows
 * name classes as plain text, and a TObjectCatalogueBindings maps such names to class values.
 * ProgramObjectCatalogueBindings fills the maps and the inputs of the conditions;
 * RegisterObjectCatalogue then walks the tables, looks the names up with Bound and passes the hits
 * on to the registries. The tables fix the order and the bindings decide what is present. The
 * names are the sole link between the two sides, so a spelling that differs on one side leaves its
 * row out without an error.
 */
#include "app/registrations/ObjectCatalogue.h"

#include "chunkfiles/ProtectedSamples.h"
#include "common/FileSystemRoutines.h"
#include "common/SystemRoutines.h"
#include "data/arrays/JXRecords.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "display/meters/output/TSinkDLLWriter.h"
#include "display/meters/output/TSinkWavSnd.h"
#include "files/TCustomStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOMemHold.h"
#include "processing/blocks/TIORPM.h"
#include "processing/blocks/TIOSingleInput.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "processing/blocks/automotive/TSinkCompressionTest.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "protocols/decoders/TIOBaseSectionToIndex.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TIOJ1939.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/decoders/TIOSPI.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsSPI.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "protocols/elements/TSinkDataGrid.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kelvara {

namespace {

// First element of the menu path of every signal row; the group names below it become the second
// element when a row has one.
constexpr std::u16string_view Root = u"Velmor";
constexpr std::u16string_view Analyzer = u"Analyzer";
constexpr std::u16string_view Math = u"Math";
constexpr std::u16string_view Filter = u"Filter";
constexpr std::u16string_view Transformation = u"Transformation";
constexpr std::u16string_view Storage = u"Storage";

// Short names for the three signal kinds, so that a table row fits on one line. The menu model
// sorts its entries into groups by these same values.
constexpr std::uint32_t Source = SignalTypeSource;
constexpr std::uint32_t Sink = SignalTypeSink;
constexpr std::uint32_t Block = SignalTypeProcessing;
using TCondition = TCatalogueCondition;

// The position of a row matters, because rows are registered from top to bottom. TIOMemHold,
// TIOMemHold2 and TIOMemHold3 share caption 0x10016E and picture 71; the last two are creatable
// only, so the menus show that caption once while all three classes can still be created.
constexpr TCatalogueRow Rows[] = {
    {"TSourceSignalGenerator", Source, 0x100052, 94, {}},
    {"TIOGainOffset", Block, 0x10004C, 44, Math},
    {"TIOAddSubtract", Block, 0x1002CF, 23, Math},
    {"TIOMultiplyDivide", Block, 0x10004D, 61, Math},
    {"TIOSqrt", Block, 0x100248, 78, Math},
    {"TIOABS", Block, 0x10004E, 22, Math},
    {"TIODifferentiate", Block, 0x10004F, 36, Math},
    {"TIOIntegrate", Block, 0x100050, 48, Math},
    {"TIOLog", Block, 0x1002A2, 55, Math},
    {"TIOLowPass", Block, 0x100049, 42, Filter},
    {"TIOAverage", Block, 0x100047, 24, Filter},
    {"TIOMinimumMaximum", Block, 0x1001A4, 59, {}},
    {"TIOClipper", Block, 0x10020B, 53, {}},
    {"TIOResample", Block, 0x100233, 72, {}},
    {"TIODataCollector", Block, 0x10004A, 31, {}},
    {"TIOMemHold", Block, 0x10016E, 71, {}},
    {"TIOMemHold2", Block, 0x10016E, 71, {}, TCondition::ccAlways, /*bCreatableOnly=*/true},
    {"TIOMemHold3", Block, 0x10016E, 71, {}, TCondition::ccAlways, /*bCreatableOnly=*/true},
    {"TIOFFT", Block, 0x100048, 39, Analyzer},
    {"TIODutyCycle", Block, 0x1001DA, 37, Analyzer},
    {"TIORPM", Block, 0x1000AC, 69, Analyzer},
    {"TIOPulseDecoder", Block, 0x1002BE, 66, Analyzer},
    {"TIOCANDecoder", Block, 0x1001C4, 28, Analyzer},
    {"TIOJ1939", Block, 0x1002E3, 50, Analyzer},
    {"TIOCrankshaftAngle", Block, 0x100433, 29, {}},
    {"TIOEMI", Block, 0x100445, 38, {}},
    {"TIOSPI", Block, 0x100461, 74, {}},
    {"TIOBaseSectionToIndex", Block, 0x10032E, 25, Transformation},
    {"TSinkMeter", Sink, 0x1001B5, 91, {}},
    {"TSinkDataGrid", Sink, 0x1002AF, 89, {}},
    {"TSinkDiskWriter", Sink, 0x100229, 90, Storage, TCondition::ccStreamFormats},
    {"TSinkAutoDisk", Sink, 0x1000B8, 87, Storage},
    {"TSinkWavSnd", Sink, 0x100256, 92, {}},
    {"TSinkSerialAnalyzer", Sink, 0x100237, 76, Analyzer},
    {"TSinkI2CAnalyzer", Sink, 0x10018F, 47, Analyzer},
    {"TSinkCompressionTest", Sink, 0x1002AC, 88, Analyzer},
    {"TSinkDLLWriter", Sink, 0x100054, 9, {}, TCondition::ccPluginWriter},
};

// Builds a row keyed by element type. The zero GUID is a mere filler: with bRecord false,
// RegisterObjectCatalogue reads ElementType and leaves RecordGUID alone.
constexpr TCatalogueTranslatorRow Type(TJXVarType type, std::string_view className)
{
    return {className, false, type, TGUID{}};
}

// Builds a row keyed by the CAN message record. Here vtUndefined is the filler, since bRecord true
// makes RegisterObjectCatalogue use the GUID. The J1939 translators use this helper too, so they
// are registered for the same record type as the plain CAN ones.
constexpr TCatalogueTranslatorRow CAN(std::string_view className)
{
    return {className, true, vtUndefined, GUID_TCANMessage};
}

constexpr TCatalogueTranslatorRow SPI(std::string_view className)
{
    return {className, true, vtUndefined, GUID_TSPIMessage};
}

// A class may appear in several rows: TElementTranslatorNumeric is listed for nine element types
// and needs just one binding. The reverse holds as well, with 18 classes sharing the CAN record
// and four sharing the SPI record, so neither column is unique by itself.
constexpr TCatalogueTranslatorRow TranslatorRows[] = {
    Type(vtFloat32, "TElementTranslatorNumeric"),
    Type(vtFloat64, "TElementTranslatorNumeric"),
    Type(vtUInt8, "TElementTranslatorNumeric"),
    Type(vtUInt16, "TElementTranslatorNumeric"),
    Type(vtUInt32, "TElementTranslatorNumeric"),
    Type(vtInt8, "TElementTranslatorNumeric"),
    Type(vtInt16, "TElementTranslatorNumeric"),
    Type(vtInt32, "TElementTranslatorNumeric"),
    Type(vtInt64, "TElementTranslatorNumeric"),
    Type(vtBool16, "TElementTranslatorBool16"),
    CAN("TElementTranslatorCANID"),
    CAN("TElementTranslatorCANRTR"),
    CAN("TElementTranslatorCANIDE"),
    CAN("TElementTranslatorCANR1"),
    CAN("TElementTranslatorCANR0"),
    CAN("TElementTranslatorCANDLC"),
    CAN("TElementTranslatorCANData"),
    CAN("TElementTranslatorCANCRC"),
    CAN("TElementTranslatorCANCRCDelimiter"),
    CAN("TElementTranslatorCANAck"),
    CAN("TElementTranslatorCANFlags"),
    CAN("TElementTranslatorJ1939Priority"),
    CAN("TElementTranslatorJ1939PGN"),
    CAN("TElementTranslatorJ1939SourceAddress"),
    CAN("TElementTranslatorJ1939Reserved"),
    CAN("TElementTranslatorJ1939DataPage"),
    CAN("TElementTranslatorJ1939PDUFormat"),
    CAN("TElementTranslatorJ1939PDUSpecific"),
    SPI("TElementTranslatorSPIValueHex"),
    SPI("TElementTranslatorSPIValueDec"),
    SPI("TElementTranslatorSPIValueBin"),
    SPI("TElementTranslatorSPIValueAscii"),
};

// The name identifier of the averaging method, 0x100047, is also the caption of the TIOAverage row
// above, so a change to that text shows in both places.
constexpr TCatalogueMethodRow MethodRows[] = {
    {"TWorkerResamplingMethodConstant", 0x1001DB},
    {"TWorkerResamplingMethodLinear", 0x1000B0},
    {"TWorkerResamplingMethodAverage", 0x100047},
};

// Serves all three binding maps, whose mapped types differ. The result points into the map, so it
// is valid only while the map lives and the entry stays in it; null means that the name has no
// binding.
template <class TMap>
const typename TMap::mapped_type *Bound(const TMap &classes, std::string_view name)
{
    // The maps are declared with std::less<>, which lets find compare a string_view directly with
    // the keys instead of building a std::string for each lookup.
    const auto found = classes.find(name);
    return found != classes.end() ? &found->second : nullptr;
}

// Decides whether a row whose class is bound may register now. The stream-format answer was fixed
// when the bindings were made, whereas the plug-in library is looked for at the moment of this
// call.
bool ConditionHolds(const TCatalogueRow &row, const TObjectCatalogueBindings &bindings)
{
    using enum TCatalogueCondition;
    switch (row.Condition) {
    case ccAlways:
        return true;
    case ccStreamFormats:
        return bindings.bStreamFormats;
    case ccPluginWriter:
        return WriterLibraryPresent(bindings.ProgramFolder);
    }
    // Reached only by a value outside the three enumerators; it counts as a condition that does
    // not hold, so the row stays out. An enumerator added later needs a case of its own above, or
    // its rows will end here.
    return false;
}

} // namespace

std::span<const TCatalogueRow> ObjectCatalogueRows() noexcept
{
    return Rows;
}

std::span<const TCatalogueTranslatorRow> ElementTranslatorRows() noexcept
{
    return TranslatorRows;
}

std::span<const TCatalogueMethodRow> ResamplingMethodRows() noexcept
{
    return MethodRows;
}

// Gathers classes and conditions without registering any of them. The order of the signal and
// method entries has no effect on the menus, since the maps are only searched by name and the
// tables set the order. A name emplaced twice would keep its first class, because emplace leaves
// an existing key untouched.
TObjectCatalogueBindings ProgramObjectCatalogueBindings()
{
    TObjectCatalogueBindings bindings;
    bindings.Signals.emplace("TIOResample", SignalClassOf<TIOResample>());
    bindings.ResamplingMethods.emplace("TWorkerResamplingMethodConstant",
                                       ResamplingMethodClassOf<TWorkerResamplingMethodConstant>());
    bindings.ResamplingMethods.emplace("TWorkerResamplingMethodLinear",
                                       ResamplingMethodClassOf<TWorkerResamplingMethodLinear>());
    bindings.ResamplingMethods.emplace("TWorkerResamplingMethodAverage",
                                       ResamplingMethodClassOf<TWorkerResamplingMethodAverage>());
    bindings.Signals.emplace("TSinkDiskWriter", SignalClassOf<TSinkDiskWriter>());
    // A snapshot: a stream format registered after this line does not change the flag, and
    // TSinkDiskWriter is then left out. The formats therefore have to be registered before the
    // bindings are built.
    bindings.bStreamFormats = !StreamFormatClasses().empty();
    bindings.Signals.emplace("TIOGainOffset", SignalClassOf<TIOGainOffset>());
    bindings.Signals.emplace("TIOAddSubtract", SignalClassOf<TIOAddSubtract>());
    bindings.Signals.emplace("TIOMultiplyDivide", SignalClassOf<TIOMultiplyDivide>());
    bindings.Signals.emplace("TIOSqrt", SignalClassOf<TIOSqrt>());
    bindings.Signals.emplace("TIOABS", SignalClassOf<TIOABS>());
    bindings.Signals.emplace("TIODifferentiate", SignalClassOf<TIODifferentiate>());
    bindings.Signals.emplace("TIOIntegrate", SignalClassOf<TIOIntegrate>());
    bindings.Signals.emplace("TIOLog", SignalClassOf<TIOLog>());
    bindings.Signals.emplace("TIOLowPass", SignalClassOf<TIOLowPass>());
    bindings.Signals.emplace("TIOClipper", SignalClassOf<TIOClipper>());
    bindings.Signals.emplace("TSinkMeter", SignalClassOf<TSinkMeter>());
    bindings.Signals.emplace("TIODataCollector", SignalClassOf<TIODataCollector>());
    bindings.Signals.emplace("TIODutyCycle", SignalClassOf<TIODutyCycle>());
    bindings.Signals.emplace("TIORPM", SignalClassOf<TIORPM>());
    bindings.Signals.emplace("TSourceSignalGenerator", SignalClassOf<TSourceSignalGenerator>());
    bindings.Signals.emplace("TIOAverage", SignalClassOf<TIOAverage>());
    bindings.Signals.emplace("TIOMinimumMaximum", SignalClassOf<TIOMinimumMaximum>());
    bindings.Signals.emplace("TIOMemHold", SignalClassOf<TIOMemHold>());
    bindings.Signals.emplace("TIOMemHold2", SignalClassOf<TIOMemHold2>());
    bindings.Signals.emplace("TIOMemHold3", SignalClassOf<TIOMemHold3>());
    bindings.Signals.emplace("TIOFFT", SignalClassOf<TIOFFT>());
    bindings.Signals.emplace("TSinkCompressionTest", SignalClassOf<TSinkCompressionTest>());
    bindings.Signals.emplace("TSinkDataGrid", SignalClassOf<TSinkDataGrid>());
    bindings.Signals.emplace("TSinkWavSnd", SignalClassOf<TSinkWavSnd>());
    bindings.Signals.emplace("TSinkDLLWriter", SignalClassOf<TSinkDLLWriter>());
    bindings.Signals.emplace("TSinkAutoDisk", SignalClassOf<TSinkAutoDisk>());
    bindings.Signals.emplace("TIOCANDecoder", SignalClassOf<TIOCANDecoder>());
    bindings.Signals.emplace("TIOCrankshaftAngle", SignalClassOf<TIOCrankshaftAngle>());
    bindings.Signals.emplace("TIOPulseDecoder", SignalClassOf<TIOPulseDecoder>());
    bindings.Signals.emplace("TIOBaseSectionToIndex", SignalClassOf<TIOBaseSectionToIndex>());
    bindings.Signals.emplace("TIOSPI", SignalClassOf<TIOSPI>());
    bindings.Signals.emplace("TSinkSerialAnalyzer", SignalClassOf<TSinkSerialAnalyzer>());
    bindings.Signals.emplace("TSinkI2CAnalyzer", SignalClassOf<TSinkI2CAnalyzer>());
    bindings.Signals.emplace("TIOJ1939", SignalClassOf<TIOJ1939>());
    // std::pair is spelled out in each element because a braced list can be deduced here only if
    // all its elements have one and the same type. The literals decay to const char*, so names of
    // different lengths still give equal pair types.
    for (const auto &[name, translator] : {
             std::pair{"TElementTranslatorNumeric", ElementTranslatorClassOf<TElementTranslatorNumeric>()},
             std::pair{"TElementTranslatorBool16", ElementTranslatorClassOf<TElementTranslatorBool16>()},
             std::pair{"TElementTranslatorCANID", ElementTranslatorClassOf<TElementTranslatorCANID>()},
             std::pair{"TElementTranslatorCANRTR", ElementTranslatorClassOf<TElementTranslatorCANRTR>()},
             std::pair{"TElementTranslatorCANIDE", ElementTranslatorClassOf<TElementTranslatorCANIDE>()},
             std::pair{"TElementTranslatorCANR1", ElementTranslatorClassOf<TElementTranslatorCANR1>()},
             std::pair{"TElementTranslatorCANR0", ElementTranslatorClassOf<TElementTranslatorCANR0>()},
             std::pair{"TElementTranslatorCANDLC", ElementTranslatorClassOf<TElementTranslatorCANDLC>()},
             std::pair{"TElementTranslatorCANData", ElementTranslatorClassOf<TElementTranslatorCANData>()},
             std::pair{"TElementTranslatorCANCRC", ElementTranslatorClassOf<TElementTranslatorCANCRC>()},
             std::pair{"TElementTranslatorCANCRCDelimiter", ElementTranslatorClassOf<TElementTranslatorCANCRCDelimiter>()},
             std::pair{"TElementTranslatorCANAck", ElementTranslatorClassOf<TElementTranslatorCANAck>()},
             std::pair{"TElementTranslatorCANFlags", ElementTranslatorClassOf<TElementTranslatorCANFlags>()},
             std::pair{"TElementTranslatorJ1939Priority", ElementTranslatorClassOf<TElementTranslatorJ1939Priority>()},
             std::pair{"TElementTranslatorJ1939PGN", ElementTranslatorClassOf<TElementTranslatorJ1939PGN>()},
             std::pair{"TElementTranslatorJ1939SourceAddress", ElementTranslatorClassOf<TElementTranslatorJ1939SourceAddress>()},
             std::pair{"TElementTranslatorJ1939Reserved", ElementTranslatorClassOf<TElementTranslatorJ1939Reserved>()},
             std::pair{"TElementTranslatorJ1939DataPage", ElementTranslatorClassOf<TElementTranslatorJ1939DataPage>()},
             std::pair{"TElementTranslatorJ1939PDUFormat", ElementTranslatorClassOf<TElementTranslatorJ1939PDUFormat>()},
             std::pair{"TElementTranslatorJ1939PDUSpecific", ElementTranslatorClassOf<TElementTranslatorJ1939PDUSpecific>()},
             std::pair{"TElementTranslatorSPIValueHex", ElementTranslatorClassOf<TElementTranslatorSPIValueHex>()},
             std::pair{"TElementTranslatorSPIValueDec", ElementTranslatorClassOf<TElementTranslatorSPIValueDec>()},
             std::pair{"TElementTranslatorSPIValueBin", ElementTranslatorClassOf<TElementTranslatorSPIValueBin>()},
             std::pair{"TElementTranslatorSPIValueAscii", ElementTranslatorClassOf<TElementTranslatorSPIValueAscii>()}}) {
        bindings.Translators.emplace(name, translator);
    }
    const WideString program = GetModuleFileNameText();
    // The + 1 keeps the closing slash: for "/opt/kel/prog" the last slash is at index 8, so nine
    // characters are taken and the folder is "/opt/kel/".
    bindings.ProgramFolder = program.substr(0, program.rfind(u'/') + 1);
    return bindings;
}

// Works from the bindings it is given, so a caller can register a smaller set by filling in fewer
// names. It does not check for an earlier run; a second call would hand the same rows to the
// registries again.
void RegisterObjectCatalogue(const TObjectCatalogueBindings &bindings)
{
    for (const TCatalogueRow &row : Rows) {
        const TSignalClass *signalClass = Bound(bindings.Signals, row.ClassName);
        // The order of the two tests matters: a row without a class is dropped before its
        // condition is looked at, so the search for the plug-in library is not made for nothing.
        // Skipping a row leaves the relative order of the others as it was.
        if (signalClass == nullptr || !ConditionHolds(row, bindings)) {
            continue;
        }
        // An empty group must add no element, or the path would get a nameless level. TIOSqrt gets
        // {"Velmor", "Math"}, TSinkMeter just {"Velmor"}.
        std::vector<WideString> path{WideString(Root)};
        if (!row.Group.empty()) {
            path.emplace_back(row.Group);
        }
        // The caption goes before the type, the opposite of their order in TCatalogueRow. Both are
        // std::uint32_t, so swapping them would compile without complaint and register the row
        // under a wrong kind and text.
        RegisterSignalClass(
            *signalClass, row.dwCaptionID, row.dwType, row.nImageIndex, path, row.bCreatableOnly);
    }

    // Bound by reference so that the additions reach the shared registry; a copy would be filled
    // and then thrown away.
    TElementTranslatorClasses &translators = ElementTranslatorClasses();
    for (const TCatalogueTranslatorRow &row : TranslatorRows) {
        if (const TElementTranslatorClass *translator =
                Bound(bindings.Translators, row.ClassName)) {
            // Add is called with a different key type in each branch, a GUID for records and a
            // TJXVarType for plain elements. bRecord must pick the branch, because the other key
            // of the row holds just its filler.
            if (row.bRecord) {
                translators.Add(row.RecordGUID, *translator);
            } else {
                translators.Add(row.ElementType, *translator);
            }
        }
    }

    // Takes nothing from the bindings, so it runs even when they are empty.
    RegisterDataProtectionKinds();

    using enum TResampleCapability;
    for (const TCatalogueMethodRow &row : MethodRows) {
        if (const TWorkerResamplingMethodClass *method =
                Bound(bindings.ResamplingMethods, row.ClassName)) {
            // Each bound method is offered for both directions, rcDown and rcUp. A method that
            // suits one direction only would need a further column in TCatalogueMethodRow, as the
            // rows carry no capability.
            TWorkerResample::AvailableMethods().Add(*method, row.dwNameID, {rcDown, rcUp});
        }
    }
}

} // namespace kelvara
