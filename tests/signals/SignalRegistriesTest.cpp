/*
 * Checks the registry that creates signals by class GUID or from a saved chunk, and the list that
 * tracks the signals in use. The fixture is the receiver of their events and records them in
 * Added, HandlerCalls and Log, and it saves signals into a chunk stream in memory for the registry
 * to load. Some tests make their own instance, others use the global ones; the destructor frees
 * those, so that no entry passes from one test to the next.
 */
#include "SignalTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

constexpr TFourChars ChunkClassID = TFourChars::FromText("CLID");

class SignalRegistriesTest : public ::testing::Test
{
public:
    SignalRegistriesTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // Make registers the type as well, but the registry creates a source without going through
        // Make.
        RegisterRangeVariantType();
    }
    ~SignalRegistriesTest() override
    {
        // The stream object goes first, while the memory stream it was given still exists. The
        // count is read last, after the global registries can no longer hold a signal.
        IFF->Free();
        FreeActiveSignals();
        FreeAvailableSignals();
        EXPECT_EQ(gAlive, 0);
    }

    // In a test body "this" is the subclass generated by TEST_F. The events need the class that
    // their member function pointers belong to, and this answers it.
    SignalRegistriesTest *Fixture() noexcept { return this; }

    PChunkItem Save(TCustomSignal *signal)
    {
        // Going in, chunk is the parent to save under, which the true flag states; coming back, it
        // is the container that was written.
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)signal->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }

    // The handlers are public because a test body, being in a derived class, may not form a
    // pointer to a protected member through the name of the base class.
    void SignalAdded(TObject *sender) { Added.push_back(sender); }
    TComPtr<ISignal> CreateUnknown(TObject *, TIFFStream *, PChunkItem, std::uint32_t)
    {
        // HandlerResult stays empty in these tests, so a null signal alone does not show whether
        // the handler was asked. The counter does.
        ++HandlerCalls;
        return HandlerResult;
    }
    // Log keeps plain pointers so that recording an event does not prolong the life of a signal. A
    // test that queries them later must hold its own reference.
    void Announced(TObject *, IInterface *object) { Log.push_back({'+', object}); }
    void Removed(TObject *, IInterface *object) { Log.push_back({'-', object}); }

    // Must stay declared before IFF: members are initialised in this order, and IFF is created
    // with the address of this stream.
    TMemoryStream Stream;
    TIFFStream *IFF;
    std::vector<TObject *> Added;
    int HandlerCalls = 0;
    TComPtr<ISignal> HandlerResult;
    std::vector<std::pair<char, IInterface *>> Log;
};

TEST_F(SignalRegistriesTest, TheFirstRegistrationOfAClassGUIDWinsAndIsAnnouncedOnce)
{
    TAvailableSignals *registry = CreateObject<TAvailableSignals>();
    // Keeps the registry alive for the test; the plain pointer beside it holds no reference.
    const TComPtr<IInterface> hold(registry->Self());
    registry->OnSignalAdded = TNotifyEvent(Fixture(), &SignalRegistriesTest::SignalAdded);
    // Both test sources carry the class GUID of their common base.
    registry->AddLocalSignal(SignalClassOf<TTestSource>(), u"Source", SignalTypeSource, 3);
    registry->AddLocalSignal(SignalClassOf<TBufferSource>(), u"Buffer", SignalTypeSource, 4);
    registry->AddLocalSignal(SignalClassOf<TTestSink>(), u"Sink", SignalTypeSink, 5);

    ASSERT_EQ(registry->Count(), 2);
    // Three registrations give two notifications, so the refused duplicate is not announced.
    EXPECT_EQ(Added, (std::vector<TObject *>{registry, registry}));
    EXPECT_EQ(registry->Signals(0).Name, u"Source");
    EXPECT_EQ(registry->Signals(0).nImageIndex, 3);
    EXPECT_EQ(registry->Signals(1).dwType, SignalTypeSink);

    const TComPtr<ISignal> source = registry->CreateSignal(TCustomSource::ClassGUID());
    ASSERT_TRUE(source);
    // TBufferSource derives from TTestSource, so a cast would accept either. Comparing typeid
    // proves that the first registered class was created.
    EXPECT_EQ(typeid(*dynamic_cast<TObject *>(source.Get())), typeid(TTestSource));
    EXPECT_EQ(registry->GetSignalClassName(TCustomSink::ClassGUID()), "TTestSink");

    // The GUID of the common base was not registered; the answers are a null signal and an empty
    // name, not an exception.
    const TGUID unknown = TCustomSignal::ClassGUID();
    EXPECT_FALSE(registry->CreateSignal(unknown));
    EXPECT_EQ(registry->GetSignalClassName(unknown), "");
}

TEST_F(SignalRegistriesTest, AnObjectChunkCreatesItsClassOrAsksTheHandlerOnlyForAnUnknownGUID)
{
    TAvailableSignals *registry = CreateObject<TAvailableSignals>();
    const TComPtr<IInterface> hold(registry->Self());
    registry->OnCreateSignalFromIFFStream =
        TOnCreateSignalFromIFFStream(Fixture(), &SignalRegistriesTest::CreateUnknown);
    TTestSink *sink = nullptr;
    const auto holdSink = Make<TTestSink, ISink>(sink);
    sink->SetAlias(u"Saved");
    PChunkItem chunk = Save(sink);

    // Unknown class: the handler decides.
    EXPECT_FALSE(registry->CreateSignalFromIFFStream(IFF, chunk, 0));
    EXPECT_EQ(HandlerCalls, 1);

    // Known class: created and loaded, the handler is not asked.
    registry->AddLocalSignal(SignalClassOf<TTestSink>(), u"Sink", SignalTypeSink, 0);
    const TComPtr<ISignal> loaded = registry->CreateSignalFromIFFStream(IFF, chunk, 0);
    ASSERT_TRUE(loaded);
    // The alias was set before saving, so finding it shows that the signal was loaded and not
    // merely created.
    EXPECT_EQ(dynamic_cast<TTestSink *>(loaded.Get())->GetAlias(), u"Saved");
    EXPECT_EQ(HandlerCalls, 1);

    // Without a whole class GUID there is nothing to ask for.
    const TGUID guid = TCustomSink::ClassGUID();
    // Replaces the 16-byte GUID with its first 8 bytes. Together with the missing chunk tested
    // next, the handler count has to stay at 1.
    TIFFHelper(IFF, chunk).Write(ChunkClassID, &guid, 8, /*replaceIfPresent=*/true);
    EXPECT_FALSE(registry->CreateSignalFromIFFStream(IFF, chunk, 0));
    IFF->RemoveChunkFrom(chunk, ChunkClassID);
    EXPECT_FALSE(registry->CreateSignalFromIFFStream(IFF, chunk, 0));
    EXPECT_EQ(HandlerCalls, 1);
}

TEST_F(SignalRegistriesTest, StartUpTurnsTheTableIntoEntriesCaptionedFromTheTextTable)
{
    // The text tables are global and are overwritten below, so they are saved here and put back at
    // the end.
    const TJXIDWideStrings savedUI = UITexts;
    const TJXIDWideStrings savedEnglish = EnglishTexts;
    test::FillTextTablesFromCatalogue();
    RegisterSignalClass(SignalClassOf<TTestSink>(), 0x1000D2, SignalTypeSink, 7, {u"Tags"});
    RegisterSignalClass(SignalClassOf<TTestSource>(), 0, SignalTypeSource, 8);
    RegisterSignalClass(SignalClassOf<TBufferSource>(), 0x1000D2, SignalTypeSource, 9);
    // Registering a class only fills the table. Entries appear once RegisterAvailableSignals has
    // run.
    EXPECT_TRUE(GetAvailableSignals().Count() == 0);

    RegisterAvailableSignals();

    const TAvailableSignals &registry = GetAvailableSignals();
    // The third class shares its GUID with the second and is dropped. The text number 0 of the
    // second gives an empty caption.
    ASSERT_EQ(registry.Count(), 2);
    EXPECT_EQ(registry.Signals(0).Name, u"Delete");
    EXPECT_EQ(registry.Signals(0).nImageIndex, 7);
    EXPECT_EQ(registry.Signals(1).Name, u"");
    EXPECT_EQ(registry.Signals(1).dwType, SignalTypeSource);

    // Frees the instance that the reference above names, so that must not be used from here on.
    // The next call of GetAvailableSignals answers a new, empty registry.
    FreeAvailableSignals();
    EXPECT_TRUE(SignalRegistrationTable().empty());
    EXPECT_EQ(GetAvailableSignals().Count(), 0);
    UITexts = savedUI;
    EnglishTexts = savedEnglish;
}

TEST_F(SignalRegistriesTest, TheListOfSignalsInUseFollowsTheLifeOfItsSignals)
{
    TActiveSignals *list = CreateObject<TActiveSignals>();
    const TComPtr<IInterface> hold(list->Self());
    list->OnSignalAdded = TNotifyIUnknown(Fixture(), &SignalRegistriesTest::Announced);
    list->OnSignalRemoved = TNotifyIUnknown(Fixture(), &SignalRegistriesTest::Removed);
    TTestSink *sink = nullptr;
    auto holdSink = Make<TTestSink, ISink>(sink);
    IInterface *sinkIdentity = sink->Self();

    list->Add(holdSink.Get());
    list->Add(holdSink.Get());
    list->Add(nullptr);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_TRUE(list->IsInList(holdSink.Get()));
    EXPECT_FALSE(list->GetSignal(1));
    EXPECT_FALSE(list->GetSignal(-1));
    // Three calls of Add led to one entry but two announcements, so an announcement does not prove
    // that the list has grown.
    ASSERT_EQ(Log.size(), 2u);

    // The signal leaves the list on Delete although holdSink still refers to it. That reference is
    // also what allows the logged pointer to be queried below.
    sink->Delete();
    EXPECT_EQ(list->GetCount(), 0);
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[2].first, '-');
    EXPECT_EQ(Query<IInterface>(Log[2].second).Get(), sinkIdentity);
    holdSink = nullptr;
}

TEST_F(SignalRegistriesTest, ClearEndsEverySignalInListOrder)
{
    TActiveSignals *list = CreateObject<TActiveSignals>();
    const TComPtr<IInterface> hold(list->Self());
    list->OnSignalRemoved = TNotifyIUnknown(Fixture(), &SignalRegistriesTest::Removed);
    // These references keep the sinks alive past Clear, so that the logged pointers can still be
    // queried for their identity.
    std::vector<TComPtr<ISink>> sinks;
    std::vector<IInterface *> identities;
    for (int i = 0; i < 3; ++i) {
        TTestSink *sink = nullptr;
        sinks.push_back(Make<TTestSink, ISink>(sink));
        identities.push_back(sink->Self());
        list->Add(sinks.back().Get());
    }

    list->Clear();

    EXPECT_EQ(list->GetCount(), 0);
    ASSERT_EQ(Log.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Query<IInterface>(Log[i].second).Get(), identities[i]) << i;
    }
}

TEST_F(SignalRegistriesTest, ACopyIsInUseOnlyWhenItsOriginalIs)
{
    TTestSink *inUse = nullptr;
    const auto holdInUse = Make<TTestSink, ISink>(inUse);
    TTestSink *loose = nullptr;
    const auto holdLoose = Make<TTestSink, ISink>(loose);
    // Clone is not handed a list, so this has to be the global one.
    GetActiveSignals().Add(holdInUse.Get());

    const TComPtr<ISignal> copyInUse = inUse->Clone(true);
    const TComPtr<ISignal> copyLoose = loose->Clone(true);

    EXPECT_TRUE(GetActiveSignals().IsInList(copyInUse.Get()));
    EXPECT_FALSE(GetActiveSignals().IsInList(copyLoose.Get()));
    // The original and its copy make two; the loose pair adds nothing.
    EXPECT_EQ(GetActiveSignals().GetCount(), 2);
}

} // namespace
} // namespace kelvara::signal_test
