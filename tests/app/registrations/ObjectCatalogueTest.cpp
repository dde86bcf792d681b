/*
 * Tests how a set of bindings turns the catalogue's rows into registered signals, element
 * translators and resampling methods, and what the main window adds to that. A row's class comes
 * from the bindings, while its kind, caption, picture and path come from the catalogue. Some tests
 * bind small fakes to control exactly which rows appear; others use the program's real bindings.
 * The registries outlive a single test, so the fixture empties them afterwards, and tests that
 * register twice clear the signals in between.
 */
#include "app/registrations/ObjectCatalogue.h"

#include "CatalogueFakes.h"
#include "app/registrations/MainWindowRegistrations.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TKeyCipherInfo.h"
#include "common/RangeVariant.h"
#include "data/arrays/JXRecords.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOClipper2.h"
#include "processing/workers/TIOGainOffset2.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "support/TemporaryFolder.h"
#include "ui/schemes/ToolbarLayouts.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

class ObjectCatalogueTest : public ::testing::Test
{
protected:
    // Runs after each test, passed or failed. A registry left filled would change the counts and
    // positions that the next test expects.
    ~ObjectCatalogueTest() override
    {
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        FreeToolbarLayouts();
        // The root handlers may refer to an object local to a test, such as the counter in the
        // last one. Replacing them with empty handlers keeps later streams from calling into an
        // object that is gone.
        TIFFStream::SetDefaultRootHandlers({}, {});
    }

    // Binds six fakes. With nothing else set, just four of them are registered: the disk writer
    // also needs the stream formats, and the DLL writer needs its library in the program folder.
    static TObjectCatalogueBindings Bindings()
    {
        TObjectCatalogueBindings bindings;
        bindings.Signals = {
            {"TSourceSignalGenerator", SignalClassOf<catalogue_test::TSourceSignalGenerator>()},
            {"TIOGainOffset", SignalClassOf<catalogue_test::TIOGainOffset>()},
            {"TIOFFT", SignalClassOf<catalogue_test::TIOFFT>()},
            {"TSinkMeter", SignalClassOf<catalogue_test::TSinkMeter>()},
            {"TSinkDiskWriter", SignalClassOf<catalogue_test::TSinkDiskWriter>()},
            {"TSinkDLLWriter", SignalClassOf<catalogue_test::TSinkDLLWriter>()}};
        return bindings;
    }
    // The identifiers in table order, for tests that compare the whole sequence at once.
    static std::vector<TGUID> RegisteredClasses()
    {
        std::vector<TGUID> guids;
        for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
            guids.push_back(info.ClassType.ClassGUID);
        }
        return guids;
    }
};

TEST_F(ObjectCatalogueTest, BoundRowsRegisterInTableOrderWithTheirKindCaptionPictureAndPath)
{
    RegisterObjectCatalogue(Bindings());

    const std::vector<TRegisterLocalSignalInfo> &table = SignalRegistrationTable();
    ASSERT_EQ(table.size(), 4u); // no stream format, no plug-in writer
    // One expected table row. Tags is the path, from the outer level inwards: Velmor, then Math.
    struct TExpected
    {
        TGUID ClassGUID;
        std::uint32_t dwType;
        std::uint32_t dwNameID;
        std::int32_t nImageIndex;
        std::vector<WideString> Tags;
    };
    const TExpected expected[] = {
        {catalogue_test::TSourceSignalGenerator::ClassGUID(),
         SignalTypeSource,
         0x100052,
         94,
         {u"Velmor"}},
        {catalogue_test::TIOGainOffset::ClassGUID(),
         SignalTypeProcessing,
         0x10004C,
         44,
         {u"Velmor", u"Math"}},
        {catalogue_test::TIOFFT::ClassGUID(),
         SignalTypeProcessing,
         0x100048,
         39,
         {u"Velmor", u"Analyzer"}},
        {catalogue_test::TSinkMeter::ClassGUID(), SignalTypeSink, 0x1001B5, 91, {u"Velmor"}},
    };
    // The rows come in the catalogue's order: the source, then the processing blocks, then the
    // sink.
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].ClassType.ClassGUID, expected[i].ClassGUID);
        EXPECT_EQ(table[i].dwType, expected[i].dwType);
        EXPECT_EQ(table[i].dwNameID, expected[i].dwNameID);
        EXPECT_EQ(table[i].nImageIndex, expected[i].nImageIndex);
        EXPECT_EQ(table[i].Tags, expected[i].Tags);
    }
    // Data-protection kind 2 is known.
    EXPECT_EQ(KeyCipherInfo().KeyCipherIDsORed() & 2, 2u);
    // The registry takes them in that order.
    RegisterAvailableSignals();
    ASSERT_EQ(GetAvailableSignals().Count(), 4);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(GetAvailableSignals().Signals(i).ClassGUID, expected[i].ClassGUID) << i;
    }

    // Clears the first registration, so the table that follows comes from the second one alone.
    FreeAvailableSignals();
    TObjectCatalogueBindings withFormats = Bindings();
    // With stream formats on, the disk writer joins as a fifth row after the meter. The DLL writer
    // still stays out.
    withFormats.bStreamFormats = true;
    RegisterObjectCatalogue(withFormats);
    EXPECT_EQ(RegisteredClasses(),
              (std::vector<TGUID>{catalogue_test::TSourceSignalGenerator::ClassGUID(),
                                  catalogue_test::TIOGainOffset::ClassGUID(),
                                  catalogue_test::TIOFFT::ClassGUID(),
                                  catalogue_test::TSinkMeter::ClassGUID(),
                                  catalogue_test::TSinkDiskWriter::ClassGUID()}));
}

// The generator preview's own gain/offset and clipping blocks share their class identifiers
// with the older blocks; the registry makes the older ones.
TEST_F(ObjectCatalogueTest, PreviewBlocksAreNeverMadeFromTheRegistry)
{
    // The older clipper made under the shared identifier keeps its limits as a range.
    RegisterRangeVariantType();
    // Undoes the variant type registration when the test ends. It is separate from the fixture's
    // clean-up, which does not cover this type.
    struct TUnregister
    {
        ~TUnregister() { UnregisterRangeVariantType(); }
    } unregister;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        // Other rows are skipped without creating an object, as only the two shared identifiers
        // are in question.
        if (info.ClassType.ClassGUID != TIOGainOffset2::ClassGUID()
            && info.ClassType.ClassGUID != TIOClipper2::ClassGUID()) {
            continue;
        }
        // The identifier cannot tell the older block from the preview block, as both carry the
        // same one. So an object is made and its actual type is tested.
        const TComPtr<ISignal> signal = info.ClassType.Create();
        EXPECT_FALSE(dynamic_cast<TIOGainOffset2 *>(signal.Get()));
        EXPECT_FALSE(dynamic_cast<TIOClipper2 *>(signal.Get()));
    }
}

TEST_F(ObjectCatalogueTest, ThePluginWriterIsFoundBesideTheProgramOnly)
{
    testing::TTemporaryFolder current;
    testing::TTemporaryFolder program;
    // The library file lies in the folder that is about to become the current one, while the
    // program folder stays empty. The content does not matter here: the row appears for a file
    // holding a single letter.
    testing::TTemporaryFolder::WriteFile(current / "libkelvara-writer.so", "x");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(current.Path());
    // Declared after the two temporary folders, so it is destroyed before them, and the process
    // has left the folder by the time that folder's object goes.
    struct TRestore
    {
        std::filesystem::path Folder;
        ~TRestore() { std::filesystem::current_path(Folder); }
    } restore{saved};

    TObjectCatalogueBindings bindings = Bindings();
    bindings.ProgramFolder = Utf8ToWide(program.Path().string());
    RegisterObjectCatalogue(bindings);
    // The library is in the current folder but not in the program folder, so the count stays at
    // the four rows of the plain bindings.
    EXPECT_EQ(SignalRegistrationTable().size(), 4u);

    FreeAvailableSignals();
    // The same file counts as soon as its folder is named as the program folder. The writer's row
    // is the fifth and comes last.
    bindings.ProgramFolder = Utf8ToWide(current.Path().string());
    RegisterObjectCatalogue(bindings);
    ASSERT_EQ(SignalRegistrationTable().size(), 5u);
    EXPECT_EQ(SignalRegistrationTable().back().ClassType.ClassGUID,
              catalogue_test::TSinkDLLWriter::ClassGUID());
    EXPECT_EQ(SignalRegistrationTable().back().nImageIndex, 9);
}

TEST_F(ObjectCatalogueTest, BoundTranslatorsAndMethodsRegisterUnderTheirRows)
{
    // The translator and method classes in this test carry an identifier and a null creation
    // function. They can be registered and compared, but no object may be made from them.
    const TElementTranslatorClass numeric{TGUID::FromText("{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A10}"),
                                          nullptr};
    const TElementTranslatorClass canID{TGUID::FromText("{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A11}"),
                                        nullptr};
    const TElementTranslatorClass canRTR{TGUID::FromText("{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A12}"),
                                         nullptr};
    const TWorkerResamplingMethodClass linear{
        TGUID::FromText("{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A13}"), nullptr};
    // No signals are bound here, so the test covers the translator and method rows on their own.
    TObjectCatalogueBindings bindings;
    bindings.Translators = {{"TElementTranslatorNumeric", numeric},
                            {"TElementTranslatorCANID", canID},
                            {"TElementTranslatorCANRTR", canRTR}};
    bindings.ResamplingMethods = {{"TWorkerResamplingMethodLinear", linear}};
    RegisterObjectCatalogue(bindings);

    const TElementTranslatorClasses &translators = ElementTranslatorClasses();
    // A single binding by class name reaches all rows of that class: the numeric translator
    // appears under nine element types.
    for (const TJXVarType type :
         {vtFloat32, vtFloat64, vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64}) {
        ASSERT_EQ(translators.GetTranslatorClasses(type).size(), 1u) << int(type);
        EXPECT_EQ(translators.GetTranslatorClasses(type)[0].ClassGUID, numeric.ClassGUID);
    }
    EXPECT_TRUE(translators.GetTranslatorClasses(vtUInt64).empty());
    EXPECT_TRUE(translators.GetTranslatorClasses(vtBool8).empty());
    const TCustomElementTranslatorClassDynArray &can =
        translators.GetTranslatorClasses(GUID_TCANMessage);
    // Just the two bound rows of the CAN record arrive, in catalogue order. Rows whose class has
    // no binding are left out without an error.
    ASSERT_EQ(can.size(), 2u);
    EXPECT_EQ(can[0].ClassGUID, canID.ClassGUID);
    EXPECT_EQ(can[1].ClassGUID, canRTR.ClassGUID);

    ASSERT_EQ(TWorkerResample::AvailableMethods().GetCount(), 1);
    const TCustomWorkerResamplingMethodListItem *method =
        TWorkerResample::AvailableMethods().GetItems(0);
    EXPECT_EQ(method->ClassType.ClassGUID, linear.ClassGUID);
    // The binding gave nothing but the class, so the caption identifier and the capabilities must
    // come from the catalogue row.
    EXPECT_EQ(method->dwNameID, 0x1000B0u);
    using enum TResampleCapability;
    EXPECT_EQ(method->Capabilities, (TResampleCapabilities{rcDown, rcUp}));
}

TEST_F(ObjectCatalogueTest, TheProgramsBindingsAddTheResamplingBlockAndMergeTheMethods)
{
    // Both registrations run, as the workers' own one and the catalogue share the same list of
    // methods. A method known to both must appear once, hence the exact count of three below.
    RegisterProcessingWorkers();
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());

    const auto &table = SignalRegistrationTable();
    // The block is searched for by identifier, so the test does not depend on its position among
    // the program's rows.
    const auto block = std::find_if(table.begin(), table.end(), [](const auto &info) {
        return info.ClassType.ClassGUID == TIOResample::ClassGUID();
    });
    ASSERT_NE(block, table.end());
    EXPECT_EQ(block->dwNameID, 0x100233u);
    EXPECT_EQ(block->dwType, SignalTypeProcessing);
    EXPECT_EQ(block->nImageIndex, 72);

    const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    const TGUID classes[] = {TWorkerResamplingMethodConstant::ClassGUID(),
                             TWorkerResamplingMethodLinear::ClassGUID(),
                             TWorkerResamplingMethodAverage::ClassGUID()};
    ASSERT_EQ(methods.GetCount(), 3);
    // The order is fixed too: constant, linear, average. Each of them can reduce as well as raise
    // the sample rate.
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(methods.GetItems(i)->ClassType.ClassGUID, classes[i]);
        using enum TResampleCapability;
        EXPECT_EQ(methods.GetItems(i)->Capabilities, (TResampleCapabilities{rcDown, rcUp}));
    }
}

// Receives the two root events in separate counters, so a call to the wrong handler would show.
// The handlers hold its address, so it must live as long as they can still be called.
class TRootCounter
{
public:
    void NewRoot(TObject *) { ++NewRoots; }
    void Opened(TObject *) { ++OpenedRoots; }
    int NewRoots = 0;
    int OpenedRoots = 0;
};

TEST_F(ObjectCatalogueTest, TheMainWindowUnitInstallsRootHandlersAndTheBuiltInLayouts)
{
    TRootCounter counter;
    RegisterMainWindowUnit(TNotifyEvent(&counter, &TRootCounter::NewRoot),
                           TNotifyEvent(&counter, &TRootCounter::Opened));

    TMemoryStream stream;
    // Creating a chunk directly under the root, here a RIFF of type DESK, is what makes the stream
    // report a new root. The stream is freed by hand before the counter is read.
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    (void)iff->AddStdChunkIn(
        iff->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("DESK"));
    iff->Free();
    EXPECT_EQ(counter.NewRoots, 1);

    using TNames = std::vector<WideString>;
    // The two toolbars have lists of their own: both hold five layouts and differ in the fourth,
    // Single for the instrument and Extra for the channel.
    TNames instrument, channel;
    EXPECT_EQ(GetToolbarSchemes(u"Instrument", instrument), 5);
    EXPECT_EQ(instrument, (TNames{u"Default", u"Default 2", u"Advanced", u"Single", u"Classic"}));
    EXPECT_EQ(GetToolbarSchemes(u"Channel", channel), 5);
    EXPECT_EQ(channel, (TNames{u"Default", u"Default 2", u"Advanced", u"Extra", u"Classic"}));

    // Nothing has been stored in this ini file, so the layouts read from it are the built-in ones.
    const TMemIniFile ini;
    const WideString instrumentDefault = ReadToolbarLayout(ini, u"Instrument", u"Default");
    // An unknown layout name falls back to the Default layout instead of giving an empty text.
    EXPECT_EQ(ReadToolbarLayout(ini, u"Instrument", u"Unknown"), instrumentDefault);
    const std::u16string_view start =
        u"TActionScopeStart,TActionScopeOneShot,CustomizerUniqueSeparator10199716178,";
    // Compares just the beginning, so the rest of the layout may change without touching this
    // test.
    EXPECT_EQ(instrumentDefault.substr(0, start.size()), start);
}

} // namespace
} // namespace kelvara
