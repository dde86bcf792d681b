/*
 * Drives a time scale and a frequency scale with hand-made sources and checks their range,
 * following, saved fields and menus. The usual path is to set up a source, add it to a scale,
 * change it and call Announce; the scale takes over the new values on that call, not when the
 * setters run. A scale lives only as long as it has sources once it had one: removing the last
 * ends it, so the order of removals matters. The later tests reach an instrument's properties
 * through fake channels, directly or through a block upstream.
 */
#include "display/lines/TSourceScale.h"

#include "ScaleFixture.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "display/lines/TSourceFreqScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxInterfaceItemList.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ICurrentPosition.h"
#include "support/BlockMarkerFakes.h"
#include "support/ScriptedDialogs.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxPropertyPopupMenu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::TOpenIFF;
using graph_test::TSampleSource;
using testing::TEventCounter;

// These flags are combined with the change bits given to Announce. A block announced with NewData
// but without ContinuesStream counts as the start of a new stream, which decides how the scale
// moves its view.
constexpr std::uint32_t NewData = 0x80000000;
constexpr std::uint32_t ContinuesStream = 0x40000000;

// A streaming source that tells how far its data reach.
class TPositionSource : public TInterfaced<TSampleSource, ICurrentPosition>
{
public:
    // Tests set the position, in seconds on the time scale, before they announce a block, because
    // the scale reads it while handling the announcement.
    double Position = 0;
    double GetPosition() override { return Position; }

protected:
    // Returns the derived type, so that an instance made through the base class offers
    // ICurrentPosition too.
    TCustomSignal *NewInstance() const override { return CreateObject<TPositionSource>(); }
};

// A record of `size` samples at `fs` with `pre` before the trigger, starting at `start`.
void SetRecord(TSampleSource &source, std::int64_t size, double fs, std::int64_t pre, double start)
{
    // The samples stay zero, as only their number matters for the range. With 1000 samples at 1
    // MHz, 200 of them before the trigger and start 0, the record runs from -200/1e6 = -0.0002 s
    // to 800/1e6 = 0.0008 s. Nothing is announced here; a caller whose source is already on a
    // scale must do that itself.
    source.SetBlock(std::vector<double>(static_cast<std::size_t>(size)));
    source.SetSampleFrequency(fs);
    source.SetPreSamples(pre);
    source.SetStartVal(start);
}

// Gives each test one scale per domain, both without sources. Parent owns the scales as Qt
// children, so the plain pointers are not deleted here. A pointer must not be used any more once
// its scale has lost its last source and the deferred deletion has run.
class TSourceScaleTest : public ::testing::Test
{
protected:
    TSourceScaleTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Time = new TSourceTimeScale(&Parent);
        Freq = new TSourceFreqScale(&Parent);
    }

    // The fields the scale writes after those of an axis scale.
    std::string SavedFields(TSourceScale &scale)
    {
        // The whole scale is written, then everything before DOMN is cut off. The rest reaches to
        // the end of the file, so an unexpected further field makes an exact comparison fail.
        TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        bool parent = true;
        scale.SaveToIFFStream(file.IFF, chunk, parent, 0);
        const std::string bytes = file.Bytes();
        const std::size_t at = bytes.find("DOMN");
        // A missing field gives an empty string and thus a failed comparison; calling substr with
        // npos would throw instead.
        return at == std::string::npos ? std::string() : bytes.substr(at);
    }

    QWidget Parent;
    TSourceTimeScale *Time;
    TSourceFreqScale *Freq;
};

TEST_F(TSourceScaleTest, TimeRangeComesFromTheRecordAndStaysWhileFixed)
{
    TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
    SetRecord(*source, 1000, 1e6, 200, 0);
    TEventCounter steps;
    Time->OnSampleStepCountChanged = steps.Event();
    Time->Add(source.Get());
    EXPECT_DOUBLE_EQ(-0.0002, Time->MinVal());
    EXPECT_DOUBLE_EQ(0.0008, Time->MaxVal());
    // The step count is the length of the range times the sample frequency: 0.001 s * 1e6 = 1000.
    EXPECT_DOUBLE_EQ(1000, Time->SampleStepCount());
    EXPECT_EQ(1, steps.Count);
    EXPECT_EQ(TTextFormat::tfTime, Time->TextFormat());

    Time->SetRangeFixed(true);
    // This record would span 0 to 0.004 s. With the range fixed, neither end may move.
    SetRecord(*source, 4000, 1e6, 0, 0);
    source->Announce(NewData | 0x4);
    EXPECT_DOUBLE_EQ(-0.0002, Time->MinVal());
    EXPECT_DOUBLE_EQ(0.0008, Time->MaxVal());
    source->SetSampleFrequency(2e6);
    source->Announce(0x2);
    // The fixed 0.001 s now hold 0.001 * 2e6 = 2000 steps. The event count rises only to 2, so the
    // announcement before, which left the step count at 1000, raised no event.
    EXPECT_DOUBLE_EQ(2000, Time->SampleStepCount());
    EXPECT_EQ(2, steps.Count);
}

TEST_F(TSourceScaleTest, TimeScaleWithVisibleRangeFixedKeepsTheVisibleSeconds)
{
    TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
    SetRecord(*source, 1000, 1000, 0, 0);
    Time->SetVisibleRangeFixed(true);
    Time->Add(source.Get());
    // SetMinMax takes fractions of the whole range. With a record of 1 s, 0.2 and 0.4 are also the
    // visible seconds.
    Time->SetMinMax(0.2, 0.4);
    SetRecord(*source, 2000, 1000, 0, 0);
    source->Announce(NewData | 0x4);
    // The range doubles to 2 s, so the visible fractions must shrink to 0.1 and 0.2 for the view
    // to stay at 0.2 to 0.4 s. Kept fractions would show 0.4 to 0.8 s.
    EXPECT_DOUBLE_EQ(2, Time->MaxVal());
    EXPECT_NEAR(0.2, Time->MinVisible(), 1e-9);
    EXPECT_NEAR(0.4, Time->MaxVisible(), 1e-9);
}

TEST_F(TSourceScaleTest, FrequencyRangeAndItsLogarithmicStart)
{
    TComPtr<TSampleSource> spectrum = CreateObject<TSampleSource>();
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetBlock(std::vector<double>(513));
    spectrum->SetBinsPerHz(0.5);
    Freq->Add(spectrum.Get());
    EXPECT_DOUBLE_EQ(0, Freq->MinVal());
    // 513 bins at 0.5 bins per hertz are 2 Hz apart, which gives 513 / 0.5 = 1026 Hz as the upper
    // end.
    EXPECT_DOUBLE_EQ(1026, Freq->MaxVal());
    EXPECT_DOUBLE_EQ(2, Freq->MinFreq());
    EXPECT_DOUBLE_EQ(513, Freq->SampleStepCount());
    // The linear range starts at 0, which has no logarithm, so the logarithmic start is the first
    // step above it, 2 Hz.
    EXPECT_DOUBLE_EQ(std::log(2.0), Freq->LnMinVal());
    EXPECT_EQ(TTextFormat::tfScaled, Freq->TextFormat());

    Freq->SetAxisType(TAxisType::atLog);
    // Choosing the logarithmic axis moves the lower end itself from 0 to that first step.
    EXPECT_DOUBLE_EQ(2, Freq->MinVal());
    EXPECT_TRUE(Freq->AxisTypeAction(TAxisType::atLog)->isChecked());
    EXPECT_FALSE(Freq->AxisTypeAction(TAxisType::atLinear)->isChecked());

    // Fixed without a source of positive bins per hertz: the step stays.
    Freq->SetRangeFixed(true);
    spectrum->SetBinsPerHz(0);
    spectrum->Announce(0x20);
    EXPECT_DOUBLE_EQ(2, Freq->MinFreq());
    // The step count does follow the source down to 0, while the step keeps its last usable value
    // of 2 Hz.
    EXPECT_DOUBLE_EQ(0, Freq->SampleStepCount());
}

TEST_F(TSourceScaleTest, FollowsTheStreamAtTheRightEdgeOnly)
{
    TComPtr<TPositionSource> stream = CreateObject<TPositionSource>();
    SetRecord(*stream, 1000, 100, 0, 0); // 0 .. 10 s
    Time->Add(stream.Get());
    ASSERT_EQ(static_cast<ISource *>(stream.Get()), Time->PositionSource().Get());
    // The view covers the first fifth of the 10 s record, 0 to 2 s. Min and Max below are such
    // fractions, so a position of 3 s corresponds to 0.3.
    Time->SetMinMax(0, 0.2);

    const auto block = [&](double position, std::uint32_t flags) {
        // The position has to be set first, since the announcement on the next line makes the
        // scale act on it.
        stream->Position = position;
        stream->Announce(NewData | flags);
    };
    block(2, ContinuesStream); // reached the right edge from inside
    EXPECT_NEAR(0.2, Time->Max(), 1e-12);
    // The previous position stood exactly at the right edge, so the scale now follows: 3 s of 10 s
    // puts the edge at 0.3.
    block(3, ContinuesStream);
    EXPECT_NEAR(0.3, Time->Max(), 1e-12);
    Time->SetMinMax(0, 0.2); // the user scrolls back
    // The last position, 0.3, lies beyond the edge that was set back to 0.2. The scale therefore
    // does not follow this block, and the user's view stays.
    block(4, ContinuesStream);
    EXPECT_NEAR(0.2, Time->Max(), 1e-12);
    // 1 s is 0.1 of the record and already lies between 0 and 0.2, so nothing has to move.
    block(1, 0); // a new stream brings the position into view
    EXPECT_NEAR(0, Time->Min(), 1e-12);
    EXPECT_NEAR(0.2, Time->Max(), 1e-12);
    // 5 s lies outside the view. Without ContinuesStream the scale goes there even though the last
    // position was not at the edge.
    block(5, 0);
    EXPECT_NEAR(0.5, Time->Max(), 1e-12);

    // Not while loading, and not when the graph forbids it.
    AppStatusStack().Push(TApplicationStatus::asLoading);
    // 8 s would move the edge to 0.8 if following were allowed. The status stack is shared by the
    // application, so the push must be undone before the next check, or that one would pass for
    // the wrong reason.
    block(8, 0);
    AppStatusStack().Pop();
    EXPECT_NEAR(0.5, Time->Max(), 1e-12);
    struct TForbid
    {
        void Ask(TObject *, bool &allowed) { allowed = false; }
    } forbid;
    Time->OnGetAutoChangingAllowed = TCanChangeEvent(&forbid, &TForbid::Ask);
    block(8, 0);
    EXPECT_NEAR(0.5, Time->Max(), 1e-12);
}

TEST_F(TSourceScaleTest, FollowChoicesAndTheirChecks)
{
    TComPtr<TSampleSource> plain = CreateObject<TSampleSource>();
    TComPtr<TPositionSource> first = CreateObject<TPositionSource>();
    TComPtr<TPositionSource> second = CreateObject<TPositionSource>();
    // The casts give the list one element type, which a braced list in a range-based for needs.
    // The order fixes the list indices: plain is 0, first is 1 and second is 2.
    for (TSampleSource *source : {plain.Get(),
                                  static_cast<TSampleSource *>(first.Get()),
                                  static_cast<TSampleSource *>(second.Get())}) {
        SetRecord(*source, 100, 100, 0, 0);
        Time->Add(source);
    }
    // One item per position source, tagged with its list index.
    const std::vector<TJXAction *> &items = Time->FollowSourceItems();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(1, items[0]->Tag);
    EXPECT_EQ(2, items[1]->Tag);
    EXPECT_TRUE(Time->FollowAutoAction()->isChecked());
    // Automatic following takes the first source that offers a position, so it passes over plain
    // at index 0.
    EXPECT_EQ(static_cast<ISource *>(first.Get()), Time->PositionSource().Get());

    items[1]->Execute();
    EXPECT_FALSE(Time->AutoFollowSource());
    EXPECT_EQ(static_cast<ISource *>(second.Get()), Time->PositionSource().Get());
    EXPECT_TRUE(Time->FollowSourceItems()[1]->isChecked());
    EXPECT_FALSE(Time->FollowAutoAction()->isChecked());
    // The stored number is 1, the place of second among the position sources, and not its list
    // index 2, which the menu item carries as its tag.
    EXPECT_EQ(Chunk("DOMN", LE(0)) + Chunk("POSI", LE(1)), SavedFields(*Time));

    Time->FollowNothingAction()->Execute();
    EXPECT_FALSE(Time->PositionSource());
    EXPECT_TRUE(Time->FollowNothingAction()->isChecked());
    // Following nothing is stored by leaving POSI out, so a reader must take the missing field as
    // that choice.
    EXPECT_EQ(Chunk("DOMN", LE(0)), SavedFields(*Time));

    Time->FollowAutoAction()->Execute();
    EXPECT_EQ(static_cast<ISource *>(first.Get()), Time->PositionSource().Get());
    // Automatic following is stored as -2. The cast is there because LE is given the 32-bit
    // pattern as an unsigned number.
    EXPECT_EQ(Chunk("DOMN", LE(0)) + Chunk("POSI", LE(static_cast<std::uint32_t>(-2))),
              SavedFields(*Time));

    // The followed source goes: its items are rebuilt from those left.
    Time->Remove(first.Get());
    ASSERT_EQ(1u, Time->FollowSourceItems().size());
    // The scale is still in automatic mode, so it goes on with the next position source instead of
    // following nothing.
    EXPECT_EQ(static_cast<ISource *>(second.Get()), Time->PositionSource().Get());
}

TEST_F(TSourceScaleTest, LoadsTheFollowedSourceAndTheTextFormat)
{
    struct TCase
    {
        const char *name;
        std::string fields;
        bool automatic;
        std::int32_t pending; // the list index followed after two position sources join
        TTextFormat format;
        // A text format the scale does not know is noted on the stream as damaged.
        bool noted = false;
    };
    // A pending index of -1 stands for following nothing. The first case differs from a newly made
    // scale, which starts in automatic mode: after loading fields without POSI, automatic mode is
    // off. In the last case the format 7 is refused and the scale keeps tfTime.
    const TCase cases[] = {
        {"defaults", "", false, -1, TTextFormat::tfTime},
        {"automatic",
         Chunk("POSI", LE(static_cast<std::uint32_t>(-2))),
         true,
         0,
         TTextFormat::tfTime},
        {"second", Chunk("POSI", LE(1)) + Chunk("TFMT", LE(5)), false, 1, TTextFormat::tfDateTime},
        {"format out of range", Chunk("TFMT", LE(7)), false, -1, TTextFormat::tfTime, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The time scale itself writes 0 in DOMN. Loading a 1 here checks that the stored value
        // does not turn a time scale into one of another domain.
        TOpenIFF read(Riff("AXIS", Chunk("DOMN", LE(1)) + c.fields));
        auto *scale = new TSourceTimeScale(&Parent);
        // Loading comes before any source is added, so the scale has to remember the index from
        // POSI and apply it when the sources join.
        scale->LoadFromIFFStream(read.IFF, read.IFF->GetChunk(read.IFF->Root(), 0), 0);
        EXPECT_EQ(read.IFF->TakeShortRecordNote(), c.noted);
        EXPECT_EQ(c.automatic, scale->AutoFollowSource());
        EXPECT_EQ(c.format, scale->TextFormat());
        EXPECT_EQ(TDomain::dmTime, scale->Domain());
        TComPtr<TPositionSource> a = CreateObject<TPositionSource>();
        TComPtr<TPositionSource> b = CreateObject<TPositionSource>();
        scale->Add(a.Get());
        scale->Add(b.Get());
        // Both sources offer a position, so here the list index and the place among the position
        // sources are the same: 0 is a and 1 is b.
        const ISource *expected =
            c.pending < 0 ? nullptr : (c.pending == 0 ? static_cast<ISource *>(a.Get()) : b.Get());
        EXPECT_EQ(expected, scale->PositionSource().Get());
        // The scale goes while a and b still exist. Deleting a Qt child also takes it off its
        // parent's list, so Parent will not delete it a second time.
        delete scale;
    }
}

TEST_F(TSourceScaleTest, MenusShowWhatTheDomainOffers)
{
    EXPECT_FALSE(Time->TextFormatAction(TTextFormat::tfDegrees)->isVisible());
    struct TAngle
    {
        // Only the presence of this handler matters: setting it makes the degrees format
        // available. The angle it returns is not checked.
        double At(TObject *, double) { return 0; }
    } angle;
    Time->SetOnGetAngleAt(TGetAngleAt(&angle, &TAngle::At));
    EXPECT_TRUE(Time->TextFormatAction(TTextFormat::tfDegrees)->isVisible());
    Time->TextFormatAction(TTextFormat::tfScaled)->Execute();
    EXPECT_EQ(TTextFormat::tfScaled, Time->TextFormat());
    EXPECT_TRUE(Time->TextFormatAction(TTextFormat::tfScaled)->isChecked());
    EXPECT_FALSE(Time->TextFormatAction(TTextFormat::tfTime)->isChecked());

    const auto submenuVisible = [](TSourceScale &scale, const QString &title) {
        // Looks for a submenu by its title and reads the action's own visible flag, so the menu
        // need not be open.
        for (QAction *action : scale.PopupMenu()->actions()) {
            if (action->menu() != nullptr && action->text() == title) {
                return action->isVisible();
            }
        }
        // A title that is not found is reported as a failure; a plain false would let a missing
        // submenu pass as a hidden one.
        ADD_FAILURE() << title.toStdString();
        return false;
    };
    EXPECT_TRUE(submenuVisible(*Time, "Text format"));
    EXPECT_FALSE(submenuVisible(*Time, "Axis type"));
    EXPECT_FALSE(submenuVisible(*Freq, "Text format"));
    EXPECT_TRUE(submenuVisible(*Freq, "Axis type"));
    EXPECT_TRUE(submenuVisible(*Freq, "Follow source"));
}

TEST_F(TSourceScaleTest, RemovingTheLastSourceFreesTheScaleAfterTheCall)
{
    // QPointer turns null when its object is destroyed, so the test can ask whether the scale
    // still exists without touching freed memory.
    QPointer<TSourceTimeScale> scale = Time;
    TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
    scale->Add(source.Get());
    scale->Remove(source.Get());
    // The scale must outlive its own Remove call, since deleting it there would free the object
    // whose method is still running. It is only marked as ended.
    ASSERT_TRUE(scale);
    EXPECT_TRUE(scale->Ended());
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(scale);
}

// What an instrument publishes of its acquisition.
class TAcquisition : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    double MeasurementTime() const noexcept { return FMeasurementTime; }
    // The published property writes through this setter, so a value set in the menu arrives in the
    // public field that the tests read.
    void SetMeasurementTime(double value) noexcept { FMeasurementTime = value; }
    double SampleFrequency() const noexcept { return FSampleFrequency; }
    void SetSampleFrequency(double value) noexcept { FSampleFrequency = value; }

    double FMeasurementTime = 0.01;
    double FSampleFrequency = 1e6;
};

// Each entry ties a name to a getter and setter pair. The names must match those TFakeInstrument
// passes to its property items.
constexpr TPublishedProperty AcquisitionProperties[] = {
    PublishedProperty<&TAcquisition::MeasurementTime, &TAcquisition::SetMeasurementTime>(
        "MeasurementTime", TypeInfoDouble),
    PublishedProperty<&TAcquisition::SampleFrequency, &TAcquisition::SetSampleFrequency>(
        "SampleFrequency", TypeInfoDouble),
};

} // namespace

// Links the class to the published members of TObject and adds its own. With constinit the table
// is ready before any dynamic initialisation, so no start-up order can find it empty.
constinit const TPublishedClass TAcquisition::Published{
    &TObject::Published, AcquisitionProperties, {}};

namespace {

// An instrument offering its acquisition properties as interface items; nothing else of
// it is used.
class TFakeInstrument : public TInterfaced<TOwnInterfacedObject, IInstrument>
{
public:
    TFakeInstrument()
    {
        // Both properties offer their allowed values, as an instrument's do.
        const double allowed[] = {0.001, 0.01, 0.1, 1e6, 2e6};
        // Each item works on Values of this instrument, so two instruments keep separate values.
        // Values is declared before FItems, which means the list is released first when the
        // instrument goes.
        for (const char *name : {"MeasurementTime", "SampleFrequency"}) {
            auto *item = CreateObject<TJxPropertyObject>(&Values, name, WideString(), nullptr, 0);
            FItems->Add(TComPtr<IInterface>(item->Self()));
            item->AddAttributeDoubleArray("s", allowed);
        }
    }

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        // The list is a separate object and answers for its own interface; other requests go to
        // the base class. This is how a caller that holds only the instrument gets at its property
        // items.
        if (iid == IJxInterfaceItemList::IID) {
            return FItems->QueryInterface(iid, obj);
        }
        return TInterfaced::QueryInterface(iid, obj);
    }

    TAcquisition Values;

    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }
    std::uint32_t GetProductID() override { return 0; }
    std::uint32_t GetSubID() override { return 0; }
    WideString GetName(std::int32_t, TNameFlags) const override { return u"Fake"; }
    std::uint32_t GetSerialNumber() override { return 0; }
    double GetCalDate() override { return 0; }
    TVersionNumber GetDriverVersion() override { return {}; }
    TVersionNumber GetFirmwareVersion() override { return {}; }
    TComPtr<IChannel> GetChannel(std::int32_t) override { return {}; }
    std::int32_t GetChannelCount() override { return 0; }
    std::int32_t GetChannelCountNative() override { return 0; }
    TComPtr<IInstrumentSettings> GetCurrentInstrumentSettings() override { return {}; }
    TComPtr<IInstrumentSettings> GetNextInstrumentSettings() override { return {}; }
    TComPtr<IInstrumentSettings> GetInstrumentSettings(TSettingsGroup) override { return {}; }
    void SetMeasureCount(std::int64_t) override {}
    void SetRemainingMeasureCount(std::int64_t) override {}
    TComPtr<IInstrument> Clone() override { return {}; }

private:
    TComPtr<TJxInterfaceItemList> FItems{CreateObject<TJxInterfaceItemList>()};
};

// A channel of a fake instrument that is a source as well.
class TChannelSource : public TInterfaced<TSampleSource, IChannel>
{
public:
    // The channel holds a reference, so its instrument lives at least as long as the channel does.
    TComPtr<TFakeInstrument> Instrument;

    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override { return {}; }
    TComPtr<IChannelSettings> GetNextChannelSettings() override { return {}; }
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup) override { return {}; }
    TComPtr<IInstrument> GetInstrument() override
    {
        return TComPtr<IInstrument>(static_cast<IInstrument *>(Instrument.Get()));
    }
    std::int32_t GetChannelNr() override { return 0; }
    double GetProbeGain() override { return 1; }
    void SetProbeGain(double) override {}
    TConnectorKind GetConnectorKind() override { return TConnectorKind::ckBNC; }
    bool GetIsDifferential() override { return false; }

protected:
    // The new instance has no instrument until one is assigned, as ChannelOf does for the channels
    // of the tests.
    TCustomSignal *NewInstance() const override { return CreateObject<TChannelSource>(); }
};

TComPtr<TChannelSource> ChannelOf(const TComPtr<TFakeInstrument> &instrument)
{
    TComPtr<TChannelSource> channel = CreateObject<TChannelSource>();
    channel->Instrument = instrument;
    return channel;
}

TEST_F(TSourceScaleTest, TheClickMenuShowsTheMeasurementTimeOfTheChannelsInstruments)
{
    TComPtr<TFakeInstrument> first = CreateObject<TFakeInstrument>();
    TComPtr<TFakeInstrument> second = CreateObject<TFakeInstrument>();
    TComPtr<TChannelSource> a = ChannelOf(first);
    TComPtr<TChannelSource> b = ChannelOf(second);
    TComPtr<TSampleSource> plain = CreateObject<TSampleSource>();
    Time->Add(plain.Get());
    // A source that is no channel leads to no instrument, so there is no property to show yet.
    EXPECT_FALSE(Time->MeasurementTimePopupMenu().GetJxProperty());
    Time->Add(a.Get());
    Time->Add(b.Get());
    TComPtr<IJxProperty> shown = Time->MeasurementTimePopupMenu().GetJxProperty();
    ASSERT_TRUE(shown);
    EXPECT_EQ("MeasurementTime", Query<IJxInterfaceItem>(shown.Get())->GetItemName());
    // One value for both instruments.
    shown->SetValue(Variant(0.02));
    // The value 0.02 is not in the list of allowed values the instrument offers, yet it is stored
    // unchanged: the list does not restrict SetValue. One write reaches both instruments.
    EXPECT_DOUBLE_EQ(0.02, first->Values.FMeasurementTime);
    EXPECT_DOUBLE_EQ(0.02, second->Values.FMeasurementTime);
    shown.Reset();

    // A left click on the scale opens the menu.
    Parent.show();
    // A click is a press followed by a release. Qt reports the buttons still held after the event,
    // hence the left button for the press and none for the release. sendEvent handles each at
    // once, so the result can be checked right after the loop.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type,
                          QPointF(2, 2),
                          QPointF(Time->mapToGlobal(QPoint(2, 2))),
                          Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(Time, &event);
    }
    EXPECT_TRUE(Time->MeasurementTimeMenu()->isVisible());
    EXPECT_FALSE(Time->MeasurementTimeMenu()->actions().isEmpty());
    Time->MeasurementTimeMenu()->hide();

    // The channels leave first while plain keeps the scale alive. That way the next check asks a
    // living scale that has no instrument left.
    Time->Remove(a.Get());
    Time->Remove(b.Get());
    EXPECT_FALSE(Time->MeasurementTimePopupMenu().GetJxProperty());
    Time->Remove(plain.Get());
}

TEST_F(TSourceScaleTest, TheFrequencyClickMenuShowsHalfTheSampleFrequencyOfTheChannelUpstream)
{
    TComPtr<TFakeInstrument> instrument = CreateObject<TFakeInstrument>();
    TComPtr<TChannelSource> channel = ChannelOf(instrument);
    // A spectrum: the output of a block of one input.
    TComPtr<block_test::TFakeLogBlock> block = CreateObject<block_test::TFakeLogBlock>();
    TComPtr<TSampleSource> spectrum = CreateObject<TSampleSource>();
    // The container leads from the spectrum back to the block, and the block's input leads to the
    // channel. Without this link the scale could not find the instrument, as the spectrum is no
    // channel itself.
    spectrum->SetContainer(static_cast<ISink *>(block.Get()));
    ASSERT_EQ(0, block->ConnectSource(channel.Get()));
    Freq->Add(spectrum.Get());
    TComPtr<IJxProperty> shown = Freq->MeasurementTimePopupMenu().GetJxProperty();
    ASSERT_TRUE(shown);
    TComPtr<IJxInterfaceItem> item = Query<IJxInterfaceItem>(shown.Get());
    // The instrument only offers SampleFrequency, so this item with its own name is derived by the
    // scale. The test checks its names, not its value.
    EXPECT_EQ("FrequencyRange", item->GetItemName());
    EXPECT_EQ(u"Frequency range", item->GetItemDisplayName());
    // Both references to the property are given up before the block is disconnected and the chain
    // to the instrument breaks.
    shown.Reset();
    item.Reset();
    EXPECT_EQ(0, block->DisconnectSources());
    Freq->Remove(spectrum.Get());
}

TEST_F(TSourceScaleTest, AClickOnAFrequencyScaleOfTheEMIBlockOpensTheVisibleRange)
{
    TComPtr<block_test::TFakeEMIBlock> emi = CreateObject<block_test::TFakeEMIBlock>();
    TComPtr<TSampleSource> output = CreateObject<TSampleSource>();
    // Here the container itself decides what a click does: the block has no channel connected, so
    // no instrument property is involved.
    output->SetContainer(static_cast<ISink *>(emi.Get()));
    output->SetBlock(std::vector<double>(100));
    output->SetBinsPerHz(1);
    Freq->Add(output.Get());
    testing::TScriptedDialogs dialogs;
    WideString caption;
    // Answers the dialog in place of a user. Its caption is kept for the check, and cancelling
    // ends the dialog without accepting a new range.
    dialogs.OnEditForm = [&](TEditForm &form) {
        caption = form.Caption;
        return mrCancel;
    };
    Freq->Click();
    EXPECT_EQ(u"Visible range", caption);

    // Elsewhere a click without a click menu does nothing.
    caption.clear();
    Time->Click();
    EXPECT_TRUE(caption.empty());
    Freq->Remove(output.Get());
}

} // namespace
} // namespace kelvara
