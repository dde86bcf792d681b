/*
 * Checks that registering the program's object catalogue puts the expected classes, with their
 * menu tags and types, into the signal registration table, and that these classes can be made by
 * class identifier or by a menu click. Each test registers the range variant type first, then the
 * catalogue, then the available signals, and only after that reads the table, builds a menu model
 * or creates objects. The registries are global, so local guard objects undo the registration when
 * a test ends or an ASSERT leaves it early. Their order of declaration matters, because C++
 * destroys locals in reverse.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"

#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "display/meters/MeterClassIDs.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "display/meters/output/TSinkDLLWriter.h"
#include "display/meters/output/TSinkWavSnd.h"
#include "signals/TActiveSignals.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOMemHold.h"
#include "processing/blocks/TIORPM.h"
#include "processing/blocks/TIOSingleInput.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "support/CatalogueTexts.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <algorithm>

namespace kelvara {
namespace {

// Frees what the catalogue registered, also when a check fails.
struct TFreeRegistries
{
    ~TFreeRegistries()
    {
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
    }
};

// Compares the registration table with a list of expected rows, then creates an object for each of
// those rows from its class identifier alone. Some classes are also queried for an interface or
// cast to the concrete type, which shows that the identifier leads to that implementation.
TEST(ProgramCatalogueTest, TheProgramBindsTheOlderBlocksUnderTheirGroups)
{
    RegisterRangeVariantType();
    struct TUnregister
    {
        ~TUnregister() { UnregisterRangeVariantType(); }
    } unregister;
    // Declared after unregister and therefore destroyed before it: the registries are emptied
    // while the range variant type is still registered.
    const TFreeRegistries free;
    // The data collector reads its series folder from a settings file of the test's own.
    const testing::TTemporaryFolder folder;
    // The settings are finalized before the new file name is set. The guard below is declared
    // after folder, so they are finalized again before the folder object is destroyed.
    FinalizeAppIni();
    SetAppIniFileName(Utf8ToWide((folder / "Kelvara.ini").string()));
    struct TFinalize
    {
        ~TFinalize() { FinalizeAppIni(); }
    } finalize;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    struct TExpected
    {
        TGUID ClassGUID;
        std::vector<WideString> Tags;
        // Rows that leave this out expect a processing block; only the signal generator's row
        // overrides it.
        std::uint32_t dwType = SignalTypeProcessing;
    };
    const TExpected expected[] = {
        {TSourceSignalGenerator::ClassGUID(), {u"Velmor"}, SignalTypeSource},
        {TIOGainOffset::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOAddSubtract::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOMultiplyDivide::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOSqrt::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOABS::ClassGUID(), {u"Velmor", u"Math"}},
        {TIODifferentiate::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOIntegrate::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOLog::ClassGUID(), {u"Velmor", u"Math"}},
        {TIOLowPass::ClassGUID(), {u"Velmor", u"Filter"}},
        {TIOAverage::ClassGUID(), {u"Velmor", u"Filter"}},
        {TIOMinimumMaximum::ClassGUID(), {u"Velmor"}},
        {TIOClipper::ClassGUID(), {u"Velmor"}},
        {TIODataCollector::ClassGUID(), {u"Velmor"}},
        {TIOMemHold::ClassGUID(), {u"Velmor"}},
        {TIOFFT::ClassGUID(), {u"Velmor", u"Analyzer"}},
        {TIODutyCycle::ClassGUID(), {u"Velmor", u"Analyzer"}},
        {TIORPM::ClassGUID(), {u"Velmor", u"Analyzer"}},
    };
    // Walks the table once and moves on in expected only on a match, so other registrations may
    // lie in between but the relative order must hold. If TIOSqrt were registered before
    // TIOMultiplyDivide, next would be 3 when TIOSqrt passed, become 4 at TIOMultiplyDivide and
    // stay there, and the check after the loop would report 4 instead of 18.
    std::size_t next = 0;
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        if (next < std::size(expected) && info.ClassType.ClassGUID == expected[next].ClassGUID) {
            EXPECT_EQ(info.Tags, expected[next].Tags) << next;
            EXPECT_EQ(info.dwType, expected[next].dwType);
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(expected)) << "in catalogue order";
    for (const TExpected &row : expected) {
        const TComPtr<ISignal> block = GetAvailableSignals().CreateSignal(row.ClassGUID);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetClassGUID(), row.ClassGUID);
    }
    // The temporary pointer returned by CreateSignal keeps the object alive until the end of the
    // full expression, so the raw pointer from Get() is valid for the query but must not be
    // stored.
    EXPECT_TRUE(Query<ILog>(GetAvailableSignals().CreateSignal(CLSID_TIOLog).Get()));
    // The graph's offer of collectors finds them through the marker.
    EXPECT_TRUE(Query<IDataCollector>(
        GetAvailableSignals().CreateSignal(TIODataCollector::ClassGUID()).Get()));
    // The class identifiers shared with the preview blocks make the older blocks.
    EXPECT_TRUE(dynamic_cast<TIOGainOffset *>(
        GetAvailableSignals().CreateSignal(TIOGainOffset::ClassGUID()).Get()));
    EXPECT_TRUE(dynamic_cast<TIOClipper *>(
        GetAvailableSignals().CreateSignal(TIOClipper::ClassGUID()).Get()));
}

// Follows the meter from its table row through the sink menu to the object made by a click. The
// meter presets are created before the catalogue is registered and freed after the registries are
// emptied.
TEST(ProgramCatalogueTest, TheMeterIsOfferedAndMadeUnderItsClassIdentifier)
{
    RegisterRangeVariantType();
    CreateMeterSettingsPresets();
    struct TUnregister
    {
        ~TUnregister()
        {
            // The click leaves an entry in the active signals, which TFreeRegistries does not
            // clear, so it is done here. By then the local pointer to the meter has already been
            // released, as it was declared later.
            FreeActiveSignals();
            FreeMeterSettingsPresets();
            UnregisterRangeVariantType();
        }
    } unregister;
    const TFreeRegistries free;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    // The checks inside the loop run only for a matching row, so without this flag a missing meter
    // would pass unnoticed.
    bool listed = false;
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        if (info.ClassType.ClassGUID == CLSID_TSinkMeter) {
            listed = true;
            EXPECT_EQ(info.Tags, std::vector<WideString>{u"Velmor"});
            EXPECT_EQ(info.dwType, SignalTypeSink);
        }
    }
    EXPECT_TRUE(listed);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
    EXPECT_TRUE(std::any_of(sinks.begin(), sinks.end(), [](const TGUIDMenuEntry &entry) {
        return entry.GUID == CLSID_TSinkMeter;
    }));
    const TComPtr<ISignal> meter = model.ItemClick(CLSID_TSinkMeter);
    ASSERT_TRUE(meter);
    EXPECT_TRUE(dynamic_cast<TSinkMeter *>(meter.Get()));
    // Exactly one active signal shows that the click added the meter and that building the menu
    // entries added nothing.
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
}

// Registers the catalogue with a program folder of the test's own, once without and once with the
// writer library in it, and compares what the sink menu offers. A last registration with the
// unchanged bindings then creates the two output sinks that need no library.
TEST(ProgramCatalogueTest, TheOutputSinksAreOfferedAndThePluginWriterOnlyBesideItsLibrary)
{
    RegisterRangeVariantType();
    struct TUnregister
    {
        ~TUnregister()
        {
            FreeActiveSignals();
            UnregisterRangeVariantType();
        }
    } unregister;
    const testing::TTemporaryFolder folder;
    // The pass without the library has to come first: the file written in the second pass stays in
    // the folder until the test ends.
    for (const bool library : {false, true}) {
        // Scoped to one pass, so the registries are emptied before the next pass registers the
        // catalogue again.
        const TFreeRegistries free;
        if (library) {
            // An empty file is enough, because the test checks only whether the writer is offered
            // and never creates one.
            testing::TTemporaryFolder::WriteFile(folder / "libkelvara-writer.so", "");
        }
        TObjectCatalogueBindings bindings = ProgramObjectCatalogueBindings();
        // The program folder is handed over with its trailing separator.
        bindings.ProgramFolder = Utf8ToWide(folder.Path().string() + "/");
        RegisterObjectCatalogue(bindings);
        RegisterAvailableSignals();
        const TAvailableSignalsMenuModel model(GetAvailableSignals());
        std::vector<TGUID> offered;
        for (const TGUIDMenuEntry &entry : model.DropDownEntries(SignalTypeSink)) {
            offered.push_back(entry.GUID);
        }
        const auto has = [&offered](const TGUID &id) {
            return std::find(offered.begin(), offered.end(), id) != offered.end();
        };
        EXPECT_TRUE(has(TSinkWavSnd::ClassGUID()));
        EXPECT_TRUE(has(TSinkAutoDisk::ClassGUID()));
        EXPECT_EQ(has(TSinkDLLWriter::ClassGUID()), library);
    }
    const TFreeRegistries free;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    EXPECT_TRUE(dynamic_cast<TSinkWavSnd *>(GetAvailableSignals().CreateSignal(TSinkWavSnd::ClassGUID()).Get()));
    EXPECT_TRUE(
        dynamic_cast<TSinkAutoDisk *>(GetAvailableSignals().CreateSignal(TSinkAutoDisk::ClassGUID()).Get()));
}

// Tells apart what the menus offer and what can be created: a class missing from the menus must
// still be creatable by its identifier, as a stored graph needs it.
TEST(ProgramCatalogueTest, TheMenusOfferTheOneSourceHoldWhileGraphsCreateAllThree)
{
    // The text tables are global and are overwritten by the fill below. The copies are declared
    // before restore, which refers to them, so they still exist when its destructor assigns them
    // back.
    const TJXIDWideStrings savedUI(UITexts);
    const TJXIDWideStrings savedEnglish(EnglishTexts);
    test::FillTextTablesFromCatalogue();
    RegisterRangeVariantType();
    struct TRestore
    {
        const TJXIDWideStrings &UI;
        const TJXIDWideStrings &English;
        ~TRestore()
        {
            UnregisterRangeVariantType();
            UITexts = UI;
            EnglishTexts = English;
        }
    } restore{savedUI, savedEnglish};
    const TFreeRegistries free;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    const TAvailableSignalsMenuModel model(GetAvailableSignals());
    std::vector<TGUID> offered;
    // Gathers the entries of the three menu types in one list, so that the negative checks below
    // cover each of these menus and not just the processing one.
    for (const std::uint32_t type : {SignalTypeSource, SignalTypeSink, SignalTypeProcessing}) {
        for (const TGUIDMenuEntry &entry : model.DropDownEntries(static_cast<std::int32_t>(type))) {
            offered.push_back(entry.GUID);
        }
    }
    const auto isOffered = [&](const TGUID &id) {
        return std::find(offered.begin(), offered.end(), id) != offered.end();
    };
    for (const TGUID &id : {TSourceSignalGenerator::ClassGUID(),
                            TIOAverage::ClassGUID(),
                            TIOMinimumMaximum::ClassGUID(),
                            TIOMemHold::ClassGUID(),
                            TIOFFT::ClassGUID()}) {
        EXPECT_TRUE(isOffered(id));
    }
    EXPECT_FALSE(isOffered(CLSID_TIOMemHold2));
    EXPECT_FALSE(isOffered(CLSID_TIOMemHold3));
    // The two identifiers absent from the menus are created here along with the offered one, and
    // each object must answer to IMemHold.
    for (const TGUID &id : {CLSID_TIOMemHold, CLSID_TIOMemHold2, CLSID_TIOMemHold3}) {
        const TComPtr<ISignal> hold = GetAvailableSignals().CreateSignal(id);
        ASSERT_TRUE(hold);
        EXPECT_TRUE(Query<IMemHold>(hold.Get()));
    }
}

} // namespace
} // namespace kelvara
