/*
 * Exercises an instrument that combines several demonstration oscilloscopes, along with the pure
 * value rules it relies on. The value tests call free functions directly; the others use one
 * fixture that makes the scopes, joins them and listens for events. Calls go into the combination
 * and are checked on the member scopes, or are made on a member and checked on the combination.
 * Time passes only when a test advances the manual loop, so measurements are waited for in
 * simulated milliseconds. Scopes and the combination are reached through raw pointers that stay
 * valid because the fixture holds references, and recorders must outlive the handlers bound to
 * them.
 */
#include "instruments/combi/TCombiHW.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TObjectRef.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "generator/model/GeneratorFakes.h"
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/TWrapperChannel.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/valid/TimeBase.h"
#include "signals/SignalFlags.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::test {
namespace {

namespace cv = combi_values;
namespace ins = instrument_index;
namespace tri = instrument_trigger_index;

// Frequencies are fixed-point integers with 24 fractional bits, so 1 Hz is 16777216. The 64-bit
// type is needed: 100 MHz already comes to about 1.7e15.
constexpr std::int64_t MHz = std::int64_t{1000000} << 24;
constexpr std::int64_t Hz = std::int64_t{1} << 24;
// Bit 63 is the sign bit once the mask is stored as a signed setting value, which is why later
// comparisons cast to std::int64_t.
constexpr std::uint64_t Coupled = std::uint64_t{1} << 63;

// --- The value rules ---

TEST(CombiValuesTest, SampleFrequencyTableSteps)
{
    struct TCase
    {
        std::int64_t Highest;
        // Only the first entries of the expected table; the rest is checked through its last value
        // and, for 100 MHz, its size.
        std::vector<std::int64_t> Start;
    };
    const TCase cases[] = {
        {100 * MHz, {100 * MHz, 50 * MHz, 25 * MHz, 10 * MHz, 5 * MHz, 2 * MHz, MHz}},
        {250 * MHz, {250 * MHz, 100 * MHz, 50 * MHz, 20 * MHz, 10 * MHz}},
        {500 * MHz, {500 * MHz, 250 * MHz, 100 * MHz, 50 * MHz, 20 * MHz}},
        {200 * MHz, {200 * MHz, 100 * MHz, 50 * MHz, 20 * MHz, 10 * MHz, 5 * MHz}},
        // Below the lowest step the table still holds the highest frequency.
        {60 * Hz, {60 * Hz}},
        {10 * Hz, {10 * Hz}},
    };
    for (const TCase &c : cases) {
        const std::vector<std::int64_t> table = cv::SampleFrequencyTable(c.Highest);
        // Must be an ASSERT: the next check advances an iterator by the length of Start, which
        // would run past the end of a shorter table.
        ASSERT_GE(table.size(), c.Start.size()) << c.Highest;
        EXPECT_EQ(std::vector<std::int64_t>(table.begin(), table.begin() + std::ssize(c.Start)), c.Start)
            << c.Highest;
        // The bound is 50 Hz unless the highest frequency is itself lower. For 10 Hz the table
        // holds just 10 Hz, so the bound drops to 10 Hz too.
        EXPECT_GE(table.back(), std::min(c.Highest, 50 * Hz)) << c.Highest;
    }
    // The count of 20 fits seven steps from 100 MHz to 1 MHz plus thirteen more in a 5-2-1 pattern
    // from 500 kHz down to 50 Hz.
    const std::vector<std::int64_t> table = cv::SampleFrequencyTable(100 * MHz);
    EXPECT_EQ(table.size(), 20u);
    EXPECT_EQ(table.back(), 50 * Hz);
}

TEST(CombiValuesTest, ResolutionsPositionsSourcesAndDigits)
{
    // 14 and 0 stand only in the first list and fall out. The result reads 8, 12, 16, so it does
    // not take over the order of the second list.
    const std::vector<std::vector<std::int64_t>> lists{{8, 12, 14, 0, 16}, {16, 8, 12}};
    EXPECT_EQ(cv::CommonResolutions(lists), (std::vector<std::int64_t>{8, 12, 16}));

    // An exact match at index i gives 2 * i and a value between two entries gives the odd number
    // between their positions: 50 is at index 1 and gives 2, 70 lies between 100 and 50 and gives
    // 1. Above the first entry the answer is -1, below the last it is 5 here.
    const std::vector<std::int64_t> table{100, 50, 20};
    for (const auto &[value, position] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {200, -1}, {100, 0}, {70, 1}, {50, 2}, {20, 4}, {10, 5}}) {
        EXPECT_EQ(cv::TablePosition(table, value), position) << value;
    }

    // Two members of two channels: the second one's channels are bits 2 and 3.
    EXPECT_EQ(cv::MemberSourcePart(0b1001, 0b1100, 2), 0b10 | Coupled);
    // The first member needs no shift: 0b0101 masked with 0b0011 leaves 0b01. Bit 2 belongs to the
    // other member and is dropped, and the coupled bit is added to the part.
    EXPECT_EQ(cv::MemberSourcePart(0b0101, 0b0011, 0), 0b01 | Coupled);
    // Bits 58 and 59 lie far above the channel bits and must not be shifted along with them when a
    // member's sources are moved to their place in the combination.
    const std::uint64_t ext1 = std::uint64_t{1} << 58;
    const std::uint64_t ext2 = std::uint64_t{1} << 59;
    // The way back: channel bits 0b11 move up by 2 to 0b1100 and the coupled bit is removed. The
    // last argument decides whether bit 58 is kept, as the next line shows with false.
    EXPECT_EQ(cv::MemberSourceMask(0b11 | ext1 | Coupled, 2, true), 0b1100 | ext1);
    EXPECT_EQ(cv::MemberSourceMask(0b11 | ext1, 2, false), 0b1100u);
    // The first member contributes 0b01 and bit 58. The second contributes 0b10 shifted by 2,
    // which is 0b1000, while its bit 59 is not taken over. Together that is 0b1001 with bit 58.
    std::uint64_t combined = cv::AddMemberSources(0, 0b01 | ext1 | Coupled, 0);
    combined = cv::AddMemberSources(combined, 0b10 | ext2, 2);
    EXPECT_EQ(combined, 0b1001 | ext1);

    // The cases sit on both sides of each change of length, and zero counts as one digit.
    for (const auto &[count, digits] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}}) {
        EXPECT_EQ(cv::DecimalDigits(count), digits) << count;
    }
}

// --- The combined instrument ---

// Handlers for the events the tests watch.
struct TRecorder
{
    // An empty std::function throws when called, so each callback has to be set before the event
    // that reaches it can fire.
    std::function<void(std::uint64_t)> OnSettings;
    std::function<void()> OnChanging;
    std::function<void(std::uint32_t)> OnChanged;
    bool Ended = false;

    void SettingsChanged(IInterface *, TSettingMask changes) { OnSettings(changes.Bits()); }
    void SourceChanging(TObject *, IInterface *) { OnChanging(); }
    void SourceChanged(TObject *, IInterface *, std::uint32_t changes) { OnChanged(changes); }
    void Hiding(TObject *) { Ended = true; }
};

// Demonstration oscilloscopes of models with a classic coupling, combined on the manual loop.
struct CombiHWTest : DemoScopeFixture
{
    // Keeps the scopes alive for the whole test, since the tests work with the raw pointers that
    // NewScope returns.
    std::vector<TComPtr<IInterface>> Holds;
    TCombiHW *Combi = nullptr;
    // Holds the reference behind the raw Combi pointer. Whoever replaces the combination must
    // replace both together.
    TComPtr<IInterface> CombiHold;
    std::vector<std::unique_ptr<TSourceEventsSingleSink>> Watchers;
    // Held by pointer so that a recorder keeps its address while the vector grows; the event
    // handlers store that address.
    std::vector<std::unique_ptr<TRecorder>> Recorders;

    CombiHWTest()
    {
        Combi = CreateObject<TCombiHW>();
        // The reference is taken right after creation, so the fixture keeps the object alive from
        // here on.
        CombiHold = Combi->Self();
    }
    ~CombiHWTest() override
    {
        // The sinks are disconnected first, then the combination and the scopes are released. The
        // recorders are members and are destroyed only after this body, so a late event still
        // finds its recorder.
        Unwatch();
        CombiHold = nullptr;
        Holds.clear();
    }

    TDemoHW *NewScope(const char16_t *model = u"CS31", std::uint32_t serial = 0)
    {
        TDemoHW *scope = CreateObject<TDemoHW>(WideString(model));
        Holds.push_back(scope->Self());
        // Zero means that the scope keeps the number it was created with. Any other value
        // overwrites it and must be set before the scope is added, as the number decides its place
        // among the members.
        if (serial != 0) {
            scope->DeviceInfo().DeviceBase.dwSerialNumber = serial;
        }
        return scope;
    }
    bool Join(const std::vector<TDemoHW *> &scopes)
    {
        // A fresh list is built on each call because AddMultiple empties the list it accepts. It
        // takes no list of one, so callers pass at least two scopes.
        std::vector<TComPtr<IInterface>> list;
        for (TDemoHW *scope : scopes) {
            list.push_back(scope->Self());
        }
        return Combi->AddMultiple(list);
    }
    TInstrumentSettings &Own(TSettingsGroup group = TSettingsGroup::sgNext)
    {
        // The result is dereferenced unchecked, so the group asked for must have a settings
        // object.
        return *Combi->InstrumentSettingsObject(group);
    }
    TCachedSettings &OwnTrigger(TSettingsGroup group = TSettingsGroup::sgNext)
    {
        return *Combi->Trigger()->SettingsObject(group);
    }
    TRecorder &NewRecorder()
    {
        Recorders.push_back(std::make_unique<TRecorder>());
        return *Recorders.back();
    }
    // Watches the change events of every channel of the combination.
    void WatchChannels(TRecorder &recorder)
    {
        // Covers only the channels that exist now. Wrappers that come with a member added later
        // stay unwatched until this is called again.
        for (std::int32_t c = 0; c < Combi->GetChannelCount(); ++c) {
            auto *events = new TSourceEventsSingleSink();
            Watchers.emplace_back(events);
            // Looked at once, while connecting: OnChanging set afterwards has no effect. OnChanged
            // is connected regardless and must therefore be set by the time a channel reports.
            if (recorder.OnChanging) {
                events->OnSourceChanging = TChangingEvent(&recorder, &TRecorder::SourceChanging);
            }
            events->OnSourceChanged = TChangedEvent(&recorder, &TRecorder::SourceChanged);
            events->Connect(Combi->ChannelObject(c)->Self());
        }
    }
    void Unwatch()
    {
        for (auto &watcher : Watchers) {
            (void)watcher->Disconnect();
        }
        Watchers.clear();
    }
    template <class S>
    static std::int64_t Read(S &settings, TSettingIndex index, std::int64_t preset = 0)
    {
        // The value is input as well as output. For table settings the preset is the index wanted,
        // so a preset of 2 reads the third sample frequency; for the sample frequency a preset of
        // -1 asks for its position instead.
        std::int64_t value = preset;
        // A failed read marks the test as failed but does not stop it. Reads that are meant to
        // fail must call Get directly.
        EXPECT_TRUE(Succeeded(settings.Get(index, value))) << static_cast<int>(index);
        return value;
    }
    TWrapperChannelBase *Wrapper(std::int32_t c)
    {
        // Gives null when the channel is not a wrapper, so callers check the pointer before they
        // follow it.
        return dynamic_cast<TWrapperChannelBase *>(Combi->ChannelObject(c));
    }
    // The numbers of the member forms nested in a saved combination, in order.
    static std::vector<std::uint32_t> MemberNumbers(TContainer &saved)
    {
        std::vector<std::uint32_t> numbers;
        // Goes one level down and then along the siblings, so forms nested inside a member form
        // are not counted.
        for (PChunkItem child = saved.Chunk->pDeeper; child; child = child->pLower) {
            if (child->sTypeID == TFourChars::FromText("INST")) {
                numbers.push_back(
                    TIFFHelper(saved.IFF, child).ReadDWORD(TFourChars::FromText("NUM "), 0));
            }
        }
        return numbers;
    }
};

// Pins down the answers of a combination without members, where nothing can be passed on to a
// scope.
TEST_F(CombiHWTest, NewCombinationIsEmptyAndAnswersItsControls)
{
    const TDeviceInstrument &record = Combi->DeviceInfo();
    EXPECT_EQ(record.DeviceBase.dwKind, 2u);
    EXPECT_EQ(record.DeviceBase.GUID, TCombiHW::DeviceGUID);
    // The qualified call asks the base class for its number, which must be the same one that the
    // device record and GetSerialNumber give.
    EXPECT_EQ(record.DeviceBase.dwSerialNumber, Combi->TJxObjectEx::GetNumber());
    EXPECT_NE(record.DeviceBase.dwSerialNumber, 0u);
    EXPECT_EQ(Combi->GetSerialNumber(), record.DeviceBase.dwSerialNumber);
    EXPECT_EQ(record.dwChannelCount, 0u);
    EXPECT_EQ(Combi->GetChannelCount(), 0);
    EXPECT_EQ(Combi->GetInstrumentCount(), 0);
    EXPECT_EQ(Combi->CooperationMode(), TCooperationMode::cmEqual);
    EXPECT_EQ(Combi->ClockMaster(), -1);
    EXPECT_EQ(Combi->GetImageIndex(), 13);
    EXPECT_EQ(Combi->GetName(0, TNameFlags{TNameFlag::nfNoNumber}), u"Combined instrument");

    EXPECT_EQ(Combi->GetNativeSupportsNext(0x10000).Bits(), 0u);
    // Bit 0x10000 decides: with it set the answer stays empty, although 1 alone gives a filled
    // mask on the next line.
    EXPECT_EQ(Combi->GetNativeSupportsNext(0x10001).Bits(), 0u);
    EXPECT_EQ(Combi->GetNativeSupportsNext(1).Bits(), 0x129038u);
    EXPECT_EQ(Combi->GetNativeSupportsCurrent(0x100).Bits(), 0x6E1FBu);

    const TComPtr<IControlSettings> control = Query<IControl>(Combi->Self())->GetControlSettings();
    // An unsuitable value is refused as such even though there is no member to write it to, while
    // si2 cannot be written at all.
    EXPECT_EQ(control->Put(TSettingIndex::si6, 2), E_INVALIDARG);
    EXPECT_EQ(control->Put(TSettingIndex::si2, 1), E_NOTIMPL);
    EXPECT_EQ(Read(*control, TSettingIndex::si4), 1);
    EXPECT_EQ(Read(*control, TSettingIndex::si5), 1);
    std::int64_t value = 0;
    // Read expects success, so the refused read calls Get itself. Setting 6 is read from the first
    // member, and here there is none.
    EXPECT_EQ(control->Get(TSettingIndex::si6, value), E_ACCESSDENIED);

    EXPECT_FALSE(Query<IInstrumentConnectionTest>(Combi->Self()));
    EXPECT_FALSE(Combi->Extract(0));
}

// Follows one join through its effects: order of members, channel numbering, names, and settings
// that travel through a wrapper to the member's own channel.
TEST_F(CombiHWTest, TwoDemoScopesJoinAsOneInstrumentWithAllChannels)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    std::vector<TComPtr<IInterface>> list{a->Self(), b->Self()};
    ASSERT_TRUE(Combi->AddMultiple(list));
    // Acceptance empties the caller's list; a refused list is left as it was.
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(Combi->GetInstrumentCount(), 2);
    EXPECT_EQ(Combi->GetChannelCount(), 4);
    EXPECT_EQ(Combi->DeviceInfo().dwChannelCount, 4u);
    EXPECT_EQ(Combi->CombiType(), TCombiType::ctDemo);
    EXPECT_EQ(Identity(Combi->GetInstrument(0).Get()), Identity(a->Self()));
    EXPECT_EQ(Identity(Combi->GetInstrument(1).Get()), Identity(b->Self()));
    // One coupler drives both.
    ASSERT_TRUE(a->GetCoupler());
    // Compared by pointer: two couplers of the same kind would not be enough, both scopes must
    // share one object.
    EXPECT_EQ(a->GetCoupler().Get(), b->GetCoupler().Get());
    // The third channel is the second member's first.
    ASSERT_TRUE(Wrapper(2));
    // The first scope takes channels 0 and 1, so index 2 is the first channel of the second scope
    // and index 3 its second.
    EXPECT_EQ(Identity(Wrapper(2)->MemberChannel().Get()), Identity(b->ChannelObject(0)->Self()));
    EXPECT_EQ(Combi->ChannelObject(2)->GetChannelNr(), 2);
    // A member that is already in is not added twice; a combination never joins.
    EXPECT_FALSE(Combi->CanAdd(Combi));
    EXPECT_FALSE(Combi->CanAdd(a));
    // Adding a present member again must change nothing, even when the caller did not ask CanAdd
    // first.
    Combi->Add(a);
    EXPECT_EQ(Combi->GetInstrumentCount(), 2);

    const TNameFlags postFix{TNameFlag::nfPostFix};
    // The qualified call skips the wrapper's override and gives the plain name. With the postfix
    // flag the wrapper appends the member channel's name in brackets; without flags both names
    // agree.
    const WideString own = Combi->ChannelObject(3)->TCustomChannel::GetName(0, postFix);
    EXPECT_EQ(Combi->ChannelObject(3)->GetName(0, postFix),
              own + u" [ " + b->ChannelObject(1)->GetName(0, postFix) + u" ]");
    EXPECT_EQ(Combi->ChannelObject(3)->GetName(0, {}), Combi->ChannelObject(3)->TCustomChannel::GetName(0, {}));

    // Channel settings go to the member channel and come back from it.
    TChannelSettings &wrapped = *Combi->ChannelObject(3)->ChannelSettingsObject(TSettingsGroup::sgNext);
    TChannelSettings &member = *b->ChannelObject(1)->ChannelSettingsObject(TSettingsGroup::sgNext);
    // A range that the member itself offers, so it can be taken over exactly and compared without
    // tolerance.
    const double range = member.GetRanges(0);
    wrapped.SetAutoRanging(false);
    wrapped.SetRange(range);
    EXPECT_EQ(member.GetRange(), range);
    EXPECT_EQ(wrapped.GetRange(), range);
    EXPECT_EQ(wrapped.GetNativeSupportsSet().Bits(), member.GetNativeSupportsSet().Bits());
    // The demonstration signal stays adjustable through the wrapper: every item of it.
    const TComPtr<IJxInterfaceItemList> items =
        Query<IJxInterfaceItemList>(Combi->ChannelObject(3)->Self());
    ASSERT_TRUE(items);
    namespace names = demo_signal_items;
    for (std::string_view name : {names::DemoSignalSource,
                                  names::SignalTypeDemo,
                                  names::FrequencyDemo,
                                  names::AmplitudeDemo,
                                  names::OffsetDemo,
                                  names::SymmetryDemo,
                                  names::PhaseDemo,
                                  names::DemoSignalTypeAndSource}) {
        EXPECT_TRUE(FindInterfaceItem(items.Get(), name)) << name;
    }
    const TComPtr<IJxProperty> amplitude =
        Query<IJxProperty>(FindInterfaceItem(items.Get(), names::AmplitudeDemo).Get());
    ASSERT_TRUE(amplitude);
    // Written through the item found on the wrapper and read from the member channel directly,
    // which shows that the item acts on the member and not on a copy.
    amplitude->SetValue(Variant(3.5));
    EXPECT_EQ(b->DemoChannel(1)->GetAmplitudeDemo(), 3.5);

    // Control setting 6 is the members': written to all of them, read from the first.
    const TComPtr<IControlSettings> control = Query<IControl>(Combi->Self())->GetControlSettings();
    std::int32_t reports = 0;
    TRecorder &recorder = NewRecorder();
    // Only a mask of exactly bit 6 counts, so a report that mixes in other settings would be
    // missed and the total below would be wrong.
    recorder.OnSettings = [&reports](std::uint64_t changes) { reports += changes == 0x40 ? 1 : 0; };
    control->AddChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
    EXPECT_EQ(control->Put(TSettingIndex::si6, 1), S_OK);
    EXPECT_EQ(Read(*Query<IControl>(b->Self())->GetControlSettings(), TSettingIndex::si6), 1);
    EXPECT_EQ(Read(*control, TSettingIndex::si6), 1);
    // Repeating the value 1 must not report. Writing 1, 1 and 0 thus gives two reports, and each
    // change reports once although two members are written.
    EXPECT_EQ(control->Put(TSettingIndex::si6, 1), S_OK);
    EXPECT_EQ(control->Put(TSettingIndex::si6, 0), S_OK);
    EXPECT_EQ(reports, 2);
    // Removal works with a newly built handler because it names the same object and method as the
    // one added.
    control->RemoveChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
}

// A refusal must leave both sides untouched: the caller keeps its list and the combination gains
// no member.
TEST_F(CombiHWTest, AddMultipleRefusesUnsuitableLists)
{
    TDemoHW *a = NewScope();
    std::vector<TComPtr<IInterface>> single{a->Self()};
    EXPECT_FALSE(Combi->AddMultiple(single));
    EXPECT_EQ(single.size(), 1u);

    TCombiHW *other = CreateObject<TCombiHW>();
    TComPtr<IInterface> otherHold = other->Self();
    // The combination stands between two suitable scopes. One unsuitable entry refuses the whole
    // list, so not even the scope in front of it is added.
    std::vector<TComPtr<IInterface>> withCombination{NewScope()->Self(), otherHold, a->Self()};
    const std::vector<TComPtr<IInterface>> before = withCombination;
    EXPECT_FALSE(Combi->AddMultiple(withCombination));
    EXPECT_EQ(withCombination, before);
    EXPECT_EQ(Combi->GetInstrumentCount(), 0);
}

// Shows how limits are merged: the smallest maximum and the lowest top frequency win, and choices
// are narrowed to what the members share.
TEST_F(CombiHWTest, ValuesComeFromTheMembers)
{
    // 100 MHz and 128 k samples beside 200 MHz and 32 M samples.
    TDemoHW *small = NewScope(u"CS11");
    TDemoHW *large = NewScope(u"CS31");
    TInstrumentSettings &largeNext = *large->InstrumentSettingsObject(TSettingsGroup::sgNext);
    // Set before joining, to a length the small scope cannot record, so that the join itself has
    // to bring the large scope down.
    ASSERT_EQ(largeNext.Put(ins::DataSize, 1024 * 1024), S_OK);
    ASSERT_TRUE(Join({large, small}));

    const std::int64_t smallMax = Read(*small->InstrumentSettingsObject(TSettingsGroup::sgNext), ins::DataSizeMax);
    const std::int64_t largeMax = Read(largeNext, ins::DataSizeMax);
    // These two checks guard the setup: the requested length must lie above one maximum and within
    // the other, or the limiting below would prove nothing.
    ASSERT_LT(smallMax, 1024 * 1024);
    ASSERT_GE(largeMax, 1024 * 1024);
    EXPECT_EQ(Read(Own(), ins::DataSizeMax), smallMax);
    EXPECT_LE(Read(Own(), ins::DataSize), smallMax);
    EXPECT_EQ(Read(largeNext, ins::DataSize), Read(Own(), ins::DataSize));
    // Writing more than the smallest maximum is limited to it.
    EXPECT_TRUE(Succeeded(Own().Put(ins::DataSize, 1024 * 1024)));
    EXPECT_EQ(Read(Own(), ins::DataSize), smallMax);

    std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    for (TDemoHW *scope : {small, large}) {
        // With the preset left at 0 the first table entry is read, which is the highest frequency
        // of that scope. The lower of the two heads the combined table.
        highest = std::min(highest, Read(*scope->InstrumentSettingsObject(TSettingsGroup::sgNext), ins::SampleFrequencies));
    }
    const std::vector<std::int64_t> table = cv::SampleFrequencyTable(highest);
    EXPECT_EQ(Read(Own(), ins::SampleFrequencyCount), std::ssize(table));
    for (std::int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Read(Own(), ins::SampleFrequencies, i), table[static_cast<std::size_t>(i)]);
    }
    // One past the last valid index. Get is called directly because the refusal is what is
    // expected.
    std::int64_t beyond = std::ssize(table);
    EXPECT_EQ(Own().Get(ins::SampleFrequencies, beyond), E_INVALIDARG);
    // The position of the sample frequency in the table.
    const std::int64_t frequency = Read(Own(), ins::SampleFrequency);
    EXPECT_EQ(Read(Own(), ins::SampleFrequency, -1), cv::TablePosition(table, frequency));

    // Resolutions: those every member offers.
    EXPECT_GT(Read(Own(), ins::ResolutionCount), 0);
    std::int64_t resolution = Read(Own(), ins::Resolutions, 0);
    EXPECT_TRUE(Succeeded(Own().Put(ins::Resolution, resolution)));
    // Unlike a record length, which is limited, a resolution that is not on offer is refused
    // outright.
    EXPECT_EQ(Own().Put(ins::Resolution, 3), E_INVALIDARG);
    EXPECT_EQ(Own().Put(ins::ClockSource, 4), E_INVALIDARG);
}

TEST_F(CombiHWTest, SourceORIsSplitPerMember)
{
    // Models whose channels are all trigger sources.
    TDemoHW *a = NewScope(u"CS11");
    TDemoHW *b = NewScope(u"CS11");
    ASSERT_TRUE(Join({a, b}));
    TCachedSettings &ta = *a->Trigger()->SettingsObject(TSettingsGroup::sgNext);
    TCachedSettings &tb = *b->Trigger()->SettingsObject(TSettingsGroup::sgNext);
    // Starts from no sources, before the handlers are attached, so this write does not show up in
    // the recorded lists.
    ASSERT_TRUE(Succeeded(OwnTrigger().Put(tri::SourceOR, 0)));
    EXPECT_EQ(Read(OwnTrigger(), tri::SourceOR), 0);

    std::vector<std::int64_t> writesA;
    std::vector<std::int64_t> writesB;
    const auto record = [this](TCachedSettings &settings, std::vector<std::int64_t> &writes) {
        TRecorder &recorder = NewRecorder();
        recorder.OnSettings = [&settings, &writes](std::uint64_t changes) {
            // Bit 6 of the change mask stands for SourceOR. The value is read back from the member
            // at that moment, so the lists hold what each member was really given.
            if ((changes & (std::uint64_t{1} << 6)) != 0) {
                writes.push_back(Read(settings, tri::SourceOR));
            }
        };
        settings.AddChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
    };
    record(ta, writesA);
    record(tb, writesB);
    // Bits 0 and 1 belong to the first scope, bits 2 and 3 to the second. 0b0101 splits into 0b01
    // for each, with the coupled bit added for the members but absent when the combination is
    // read.
    ASSERT_TRUE(Succeeded(OwnTrigger().Put(tri::SourceOR, 0b0101)));
    EXPECT_EQ(writesA, (std::vector<std::int64_t>{static_cast<std::int64_t>(0b01 | Coupled)}));
    EXPECT_EQ(writesB, (std::vector<std::int64_t>{static_cast<std::int64_t>(0b01 | Coupled)}));
    EXPECT_EQ(Read(OwnTrigger(), tri::SourceOR), 0b0101);

    // The low half is still 0b01, so the first scope gets no second write. The high half becomes
    // 0b10 and only the second scope is written.
    ASSERT_TRUE(Succeeded(OwnTrigger().Put(tri::SourceOR, 0b1001)));
    EXPECT_EQ(writesA.size(), 1u);
    EXPECT_EQ(writesB.back(), static_cast<std::int64_t>(0b10 | Coupled));
    EXPECT_EQ(Read(OwnTrigger(), tri::SourceOR), 0b1001);
}

// A setting that the members change together would otherwise be announced once per member. The
// combination waits until both have reported it.
TEST_F(CombiHWTest, SynchronousSettingIsAnnouncedOnceEveryMemberReportedIt)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    std::int32_t announced = 0;
    TRecorder &recorder = NewRecorder();
    recorder.OnSettings = [&announced](std::uint64_t changes) {
        announced += (changes & (std::uint64_t{1} << 5)) != 0 ? 1 : 0;
    };
    Own().AddChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
    const TSettingMask mode = TSettingMask::FromBits(std::uint64_t{1} << 5);
    // Changed only sends the announcement, no value is altered, so the test decides exactly which
    // member reports and when.
    a->InstrumentSettingsObject(TSettingsGroup::sgNext)->Changed(mode);
    EXPECT_EQ(announced, 0);
    b->InstrumentSettingsObject(TSettingsGroup::sgNext)->Changed(mode);
    EXPECT_EQ(announced, 1);
    // A new round starts here: one report from the first member alone is again not enough, so the
    // count stays at 1.
    a->InstrumentSettingsObject(TSettingsGroup::sgNext)->Changed(mode);
    EXPECT_EQ(announced, 1);
}

// The lower number leads, whatever the order of adding; equal numbers keep the order of adding.
// The leading member is the master and the others follow its trigger.
TEST_F(CombiHWTest, MembersStandInOrderOfTheirNumbers)
{
    struct TCase
    {
        std::uint32_t First;
        std::uint32_t Second;
        bool SecondLeads;
    };
    for (const TCase c : {TCase{20, 10, true}, TCase{10, 10, false}, TCase{10, 20, false}}) {
        // Each case needs an empty combination. The hold and the raw pointer are renewed together,
        // while the scopes of earlier cases stay held by the fixture.
        CombiHold = nullptr;
        Combi = CreateObject<TCombiHW>();
        CombiHold = Combi->Self();
        TDemoHW *first = NewScope(u"CS31", c.First);
        TDemoHW *second = NewScope(u"CS31", c.Second);
        // Added one by one, so that in the case 20 then 10 the second scope has to move in front
        // of a member that is already there.
        Combi->Add(first);
        // Read before the scope joins, as joining as a slave sets the time-out to -1. If it
        // becomes master instead, it must keep this value.
        const std::int64_t ownTimeOut = Read(*second->Trigger()->SettingsObject(TSettingsGroup::sgNext), tri::TimeOut);
        Combi->Add(second);
        ASSERT_EQ(Combi->GetInstrumentCount(), 2);
        TDemoHW *master = c.SecondLeads ? second : first;
        TDemoHW *slave = c.SecondLeads ? first : second;
        EXPECT_EQ(Identity(Combi->GetInstrument(0).Get()), Identity(master->Self())) << c.First << c.Second;
        EXPECT_EQ(Identity(Wrapper(0)->MemberChannel().Get()), Identity(master->ChannelObject(0)->Self()));
        // The shift is 2 because the member in front has two channels.
        EXPECT_EQ(Combi->InstrumentData(1).TRShift[1], 2);
        // Both the running and the next settings must be changed, or the slave could still use its
        // own time-out in one of them.
        for (const TSettingsGroup g : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
            EXPECT_EQ(Read(*slave->Trigger()->SettingsObject(g), tri::TimeOut), -1) << c.First << c.Second;
        }
        if (c.SecondLeads) {
            EXPECT_EQ(Read(*master->Trigger()->SettingsObject(TSettingsGroup::sgNext), tri::TimeOut), ownTimeOut);
        }
    }
}

TEST_F(CombiHWTest, ChannelsReportWhenTheChannelCountGainsADigit)
{
    std::int32_t reports = 0;
    TRecorder &recorder = NewRecorder();
    recorder.OnChanged = [&reports](std::uint32_t changes) {
        // Counts only reports that carry this one bit; other changes caused by adding a member are
        // ignored.
        reports += (changes & 0x10000000u) != 0 ? 1 : 0;
    };
    Combi->Add(NewScope(u"CS21"));
    WatchChannels(recorder);
    // Going from 4 to 8 channels keeps the count at one digit, so no report is due.
    Combi->Add(NewScope(u"CS21"));
    EXPECT_EQ(Combi->GetChannelCount(), 8);
    EXPECT_EQ(reports, 0);
    // The second scope brought four channels that no sink listens to yet. Watching anew covers all
    // 8 before the count grows to 10 and gains its second digit.
    Unwatch();
    WatchChannels(recorder);
    Combi->Add(NewScope(u"CS11"));
    EXPECT_EQ(Combi->GetChannelCount(), 10);
    // Every channel present before the new member's wrappers came.
    EXPECT_EQ(reports, 8);
}

// Channels of one measurement belong together, so new data on one of them is preceded by a warning
// from all four before it is reported.
TEST_F(CombiHWTest, NewDataMakesEveryChannelAnnounceAChangeFirst)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    std::vector<std::string> events;
    for (std::int32_t c = 0; c < 4; ++c) {
        // One recorder per channel, since the event text has to name the channel; WatchChannels
        // shares a single recorder among them.
        TRecorder &recorder = NewRecorder();
        recorder.OnChanging = [&events, c] { events.push_back("changing " + std::to_string(c)); };
        recorder.OnChanged = [&events, c](std::uint32_t changes) {
            events.push_back(((changes & ChangeNewData) != 0 ? "new " : "changed ") + std::to_string(c));
        };
        auto *sink = new TSourceEventsSingleSink();
        Watchers.emplace_back(sink);
        sink->OnSourceChanging = TChangingEvent(&recorder, &TRecorder::SourceChanging);
        sink->OnSourceChanged = TChangedEvent(&recorder, &TRecorder::SourceChanged);
        sink->Connect(Combi->ChannelObject(c)->Self());
    }
    b->ChannelObject(0)->Changed(ChangeNewData);
    // The order matters as much as the content: all four warnings come before the data report,
    // which comes from channel 2 alone, the second scope's first.
    EXPECT_EQ(events, (std::vector<std::string>{"changing 0", "changing 1", "changing 2", "changing 3", "new 2"}));
    events.clear();
    // A change without new data passes straight through.
    b->ChannelObject(1)->Changed(0x4);
    EXPECT_EQ(events, (std::vector<std::string>{"changed 3"}));
}

// Runs a continuous measurement over both scopes, then closes one and expects the other to go on
// by itself.
TEST_F(CombiHWTest, MeasuresAsOneInstrumentAndGoesOnWhenAMemberCloses)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    std::vector<TRecordingSink *> sinks;
    for (std::int32_t c = 0; c < 4; ++c) {
        auto *sink = CreateObject<TRecordingSink>();
        sink->Clock = &Loop;
        Sinks.emplace_back(sink);
        ASSERT_GE(sink->ConnectSource(Query<ISource>(Combi->ChannelObject(c)->Self()).Get()), 0);
        sinks.push_back(sink);
    }
    ASSERT_TRUE(Succeeded(Own().Put(ins::DataSize, 1000)));
    Combi->SetMeasureCount(-1);
    // Waits on the last channel, which belongs to the second scope, for at most 2000 simulated
    // milliseconds. The limit ends the loop if nothing arrives, and the check after it then fails.
    for (int ms = 0; ms < 2000 && sinks[3]->Entries.size() < 3; ++ms) {
        Loop.AdvanceTime(1);
    }
    ASSERT_GE(sinks[3]->Entries.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
        TComPtr<IJXData> base;
        for (TRecordingSink *sink : sinks) {
            ASSERT_GT(sink->Entries.size(), m);
            ASSERT_TRUE(sink->Entries[m].Data);
            // The first sink supplies the reference; the other three must have the same base
            // object for the same measurement, so both scopes share one time base object.
            if (!base) {
                base = sink->Entries[m].Data->GetBase();
            }
            EXPECT_EQ(sink->Entries[m].Data->GetBase().Get(), base.Get()) << m;
        }
        const auto array = sinks[0]->Entries[m].Data->GetArray();
        // Both bounds are inclusive, so 1000 samples span a difference of 999.
        EXPECT_EQ(array->GetHigh() - array->GetLow() + 1, 1000);
    }
    // Guards the comparison above: if one base served all measurements, it would hold without
    // showing anything.
    EXPECT_NE(sinks[0]->Entries[0].Data->GetBase().Get(), sinks[0]->Entries[1].Data->GetBase().Get());

    b->Close();
    EXPECT_EQ(Combi->GetInstrumentCount(), 1);
    EXPECT_EQ(Combi->GetChannelCount(), 2);
    EXPECT_FALSE(b->GetCoupler());
    // Counted after the close, so the two further entries must come from measurements made by the
    // remaining scope.
    const std::size_t before = sinks[0]->Entries.size();
    for (int ms = 0; ms < 2000 && sinks[0]->Entries.size() < before + 2; ++ms) {
        Loop.AdvanceTime(1);
    }
    EXPECT_GE(sinks[0]->Entries.size(), before + 2);
    // The measurement was started without an end and has to be stopped explicitly.
    Combi->SetRemainingMeasureCount(0);
}

TEST_F(CombiHWTest, LastMemberLeavingEndsTheCombination)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    TRecorder &recorder = NewRecorder();
    // A reference, not a copy, so that it shows the flag as the handler sets it later.
    const bool &ended = recorder.Ended;
    TObjectRef *watch = new TObjectRef(Combi->Self());
    watch->OnObjectHiding = TNotifyEvent(&recorder, &TRecorder::Hiding);
    // Taking out the first member moves the second to index 0, which is why the next extraction
    // uses 0 again.
    const TComPtr<IInstrument> first = Combi->Extract(0);
    EXPECT_EQ(Identity(first.Get()), Identity(a->Self()));
    EXPECT_EQ(Combi->GetInstrumentCount(), 1);
    EXPECT_EQ(Combi->GetChannelCount(), 2);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(a->GetCoupler());
    (void)Combi->Extract(0);
    EXPECT_TRUE(ended);
    // Still valid to ask: the combination has announced its end, but the fixture's reference keeps
    // the object alive.
    EXPECT_EQ(Combi->GetChannelCount(), 0);
    watch->Free();
}

TEST_F(CombiHWTest, SavesMemberFormsAndClonesInMemberOrder)
{
    TDemoHW *a = NewScope(u"CS31", 5);
    TDemoHW *b = NewScope(u"CS31", 7);
    // Handed in as 7 before 5; the saved forms and the clone must follow the numbers instead.
    ASSERT_TRUE(Join({b, a}));
    TContainer saved("INST");
    // A separate variable is passed to the save call, so saved.Chunk still points to the outer
    // form when the member forms are read from it.
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Combi->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    const std::string type = saved.Child("HWTY");
    // The explicit length of 4 is needed because the text contains zero bytes; without it the
    // string would end after the first byte. The bytes are the value 2, lowest byte first, equal
    // to dwKind.
    EXPECT_EQ(type, std::string("\x02\x00\x00\x00", 4));
    const std::vector<std::uint32_t> numbers = MemberNumbers(saved);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{5, 7}));

    const TComPtr<IInstrument> clone = Combi->Clone();
    const TComPtr<ICombiInstrument> combined = Query<ICombiInstrument>(clone);
    ASSERT_TRUE(combined);
    ASSERT_EQ(combined->GetInstrumentCount(), 2);
    EXPECT_EQ(clone->GetChannelCount(), 4);
    EXPECT_TRUE(Query<IDemoInstrument>(combined->GetInstrument(1)));
    // The clone has to hold scopes of its own. Sharing the originals would let two combinations
    // drive the same member.
    EXPECT_NE(Identity(combined->GetInstrument(0).Get()), Identity(a->Self()));
}

TEST_F(CombiHWTest, SavesTheMembersOwnNumbers)
{
    // Two new demonstration oscilloscopes are numbered 1 and 2: they stand in that order
    // whichever way they are handed in, and are saved with those numbers.
    TDemoHW *first = NewScope();
    TDemoHW *second = NewScope();
    // Joined in reverse, so the expected order can come only from the numbers, which are left as
    // assigned here.
    ASSERT_TRUE(Join({second, first}));
    EXPECT_EQ(Identity(Combi->GetInstrument(0).Get()), Identity(first->Self()));
    TContainer saved("INST");
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Combi->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    const std::vector<std::uint32_t> numbers = MemberNumbers(saved);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2}));
}

// Writing a setting calls handlers in the middle of the loop over the members, and such a handler
// may remove one of them. The write must then finish with those that are left.
TEST_F(CombiHWTest, AMemberThatLeavesDuringAWriteIsSkipped)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    const std::int64_t before = Read(*b->InstrumentSettingsObject(TSettingsGroup::sgNext), ins::DataSize);
    TRecorder &recorder = NewRecorder();
    // The flag lets Close run once even if the record length is reported again; the lambda is
    // mutable because it changes its own captured copy.
    recorder.OnSettings = [b, closed = false](std::uint64_t changes) mutable {
        if ((changes & (std::uint64_t{1} << 15)) != 0 && !closed) {
            closed = true;
            b->Close();
        }
    };
    TInstrumentSettings &first = *a->InstrumentSettingsObject(TSettingsGroup::sgNext);
    first.AddChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
    // Half the old length is a real change, so the first scope reports it and its handler closes
    // the second before that one is written.
    EXPECT_TRUE(Succeeded(Own().Put(ins::DataSize, before / 2)));
    first.RemoveChangeHandler(TSettingsChangeHandler(&recorder, &TRecorder::SettingsChanged));
    EXPECT_EQ(Combi->GetInstrumentCount(), 1);
    EXPECT_EQ(Combi->GetChannelCount(), 2);
    // The closed scope keeps its old length, which shows that the write passed it by.
    EXPECT_EQ(Read(*b->InstrumentSettingsObject(TSettingsGroup::sgNext), ins::DataSize), before);
    EXPECT_EQ(Read(Own(), ins::DataSize), before / 2);
    // The hold taken on the settings during the write must be released even though the list of
    // members shrank meanwhile; a leftover count would mean that the release was skipped.
    EXPECT_EQ(Own().HoldCount(), 0);
}

// In this mode the combination starts the members anew for each run and keeps the overall measure
// count itself.
TEST_F(CombiHWTest, MasterAndSlaveMeasureOneRunAtATime)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    ASSERT_TRUE(Join({a, b}));
    Combi->SetCooperationMode(TCooperationMode::cmMasterSlave);
    EXPECT_FALSE(Query<ICoupling>(a->Self())->GetUseDataOKIn());
    std::vector<TRecordingSink *> sinks;
    // Channels 0 and 2 are the first channels of the two scopes, so one sink each is enough to see
    // both deliver.
    for (std::int32_t c : {0, 2}) {
        auto *sink = CreateObject<TRecordingSink>();
        Sinks.emplace_back(sink);
        ASSERT_GE(sink->ConnectSource(Query<ISource>(Combi->ChannelObject(c)->Self()).Get()), 0);
        sinks.push_back(sink);
    }
    ASSERT_TRUE(Succeeded(Own().Put(ins::DataSize, 1000)));
    Combi->SetMeasureCount(-1);
    // Each member measures one run at a time.
    EXPECT_EQ(Read(*a->InstrumentSettingsObject(TSettingsGroup::sgCur), ins::MeasureCount), 1);
    for (int ms = 0; ms < 3000 && sinks[1]->Entries.size() < 4; ++ms) {
        Loop.AdvanceTime(1);
    }
    EXPECT_GE(sinks[0]->Entries.size(), 4u);
    EXPECT_GE(sinks[1]->Entries.size(), 4u);
    // Continuous measuring never counts down.
    EXPECT_EQ(Read(Own(TSettingsGroup::sgCur), ins::MeasureCount), -1);
    Combi->SetRemainingMeasureCount(0);
    const std::size_t stopped = sinks[0]->Entries.size();
    Loop.AdvanceTime(1000);
    // One more entry is allowed for a run already under way when the measurement was stopped; a
    // further one would mean that it was started again.
    EXPECT_LE(sinks[0]->Entries.size(), stopped + 1);
}

// Two scopes shown in graphs join: hiding them drops their graphs, which switches their
// channels off and so changes their time base for a moment; the graph on the combination
// switches them on again. Every member must end on the combination's time base.
TEST_F(CombiHWTest, MembersKeepOneTimeBaseWhenTheirChannelsAreSwitchedOffAndOnAgain)
{
    TDemoHW *a = NewScope();
    TDemoHW *b = NewScope();
    const auto connect = [&](ISource *source) {
        auto *sink = CreateObject<TRecordingSink>();
        sink->Clock = &Loop;
        Sinks.emplace_back(sink);
        // An EXPECT, because ASSERT macros return without a value and cannot be used in a lambda
        // that returns the sink.
        EXPECT_GE(sink->ConnectSource(source), 0);
        return sink;
    };
    for (TDemoHW *scope : {a, b}) {
        for (std::int32_t c = 0; c < scope->GetChannelCount(); ++c) {
            (void)connect(Query<ISource>(scope->ChannelObject(c)->Self()).Get());
        }
        // Both scopes begin with the same time base and measure on their own, so any difference
        // found later comes from hiding and joining.
        SetInstrumentTimePerDiv(
            *Query<ICurNext>(scope->Self()), 2e-6, TSettingMask::FromBits(TimeBaseSettingsMask));
        scope->SetMeasureCount(-1);
    }
    Loop.AdvanceTime(100);
    // The main window hides the scopes before it combines them.
    for (TDemoHW *scope : {a, b}) {
        scope->HideNotify();
    }
    ASSERT_TRUE(Join({a, b}));
    std::vector<TRecordingSink *> sinks;
    for (std::int32_t c = 0; c < Combi->GetChannelCount(); ++c) {
        sinks.push_back(connect(Query<ISource>(Combi->ChannelObject(c)->Self()).Get()));
    }
    // Some measurements are let through before the settings are compared, so that changes made by
    // switching the channels on again have taken effect.
    Combi->SetMeasureCount(-1);
    for (int ms = 0; ms < 2000 && sinks[0]->Entries.size() < 3; ++ms) {
        Loop.AdvanceTime(1);
    }
    // The record length and sample frequency the combination shows are those of every member.
    const std::int64_t dataSize = Read(Own(), ins::DataSize);
    const std::int64_t frequency = Read(Own(), ins::SampleFrequency);
    const std::int64_t preSamples = Read(OwnTrigger(), tri::PreSamples);
    // The pre-samples are compared as well as length and frequency, since a member could agree on
    // both and still place its record differently around the trigger.
    for (TDemoHW *scope : {a, b}) {
        TInstrumentSettings &next = *scope->InstrumentSettingsObject(TSettingsGroup::sgNext);
        EXPECT_EQ(Read(next, ins::DataSize), dataSize);
        EXPECT_EQ(Read(next, ins::SampleFrequency), frequency);
        EXPECT_EQ(Read(*scope->Trigger()->SettingsObject(TSettingsGroup::sgNext), tri::PreSamples),
                  preSamples);
    }
    // Every channel of the measurements that follow spans the same record.
    const std::size_t before = sinks[3]->Entries.size();
    for (int ms = 0; ms < 2000 && sinks[3]->Entries.size() < before + 2; ++ms) {
        Loop.AdvanceTime(1);
    }
    ASSERT_GE(sinks[3]->Entries.size(), before + 2);
    for (TRecordingSink *sink : sinks) {
        ASSERT_TRUE(sink->Entries.back().Data);
        const auto array = sink->Entries.back().Data->GetArray();
        EXPECT_EQ(array->GetHigh() - array->GetLow() + 1, dataSize);
    }
    Combi->SetRemainingMeasureCount(0);
}

} // namespace
} // namespace kelvara::test
