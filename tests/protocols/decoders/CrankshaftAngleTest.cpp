/*
 * Checks how a tooth-wheel signal becomes a crankshaft angle, at three depths. The worker tests
 * send sampled volts through edge detection and then edge-to-angle conversion; the kernel tests
 * call EdgesToAngle directly with handmade edge positions, where the expected angles can be worked
 * out by hand; the fixture tests save and load the enclosing block's settings. The degree sign is
 * a registered text, so tests that check the unit add it before the unit texts are set up.
 */
#include "DecoderTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/UnitTexts.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TIOCrankshaftAngle.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerEdgesToAngle.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/ToothWheel.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

using signal_test::Make;
using signal_test::TUnitTextsScope;
constexpr TFourChars ANGL = TFourChars::FromText("ANGL");

// Samples 0 .. n - 1 of a 1 µs axis, ending a stream.
TComPtr<IJXData> SampledSignal(const std::vector<double> &values)
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(vtFloat64, values.data(),
                                         static_cast<std::int32_t>(values.size()), 0));
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1e-6);
    // The axis is cut to the number of samples, so that data and base have the same length.
    axis->SetArray(axis->GetArray()->Slice(0, static_cast<std::int32_t>(values.size())));
    data->SetBase(axis);
    data->SetFlags(DataFlagEnds | DataFlagContinuous);
    return data;
}

// Copies the raw memory of the array at 8 bytes an element, so the data must hold vtFloat64;
// another element type would be misread. An empty array skips the copy and gives an empty vector.
std::vector<double> DataValues(IJXData *data)
{
    const TComPtr<IArrayNew> array = data->GetArray();
    std::vector<double> values(static_cast<std::size_t>(array->GetLength()));
    if (!values.empty()) {
        std::memcpy(values.data(), array->GetAccessor()->GetDataPointer(), values.size() * 8);
    }
    return values;
}

// The reference wheel: 60 - 2 teeth, 100 samples a pitch, three revolutions from tooth 10.
TToothWheel ReferenceWheel()
{
    TToothWheel wheel;
    wheel.nStartTooth = 10;
    return wheel;
}

std::vector<double> CrankAngles(TWorkerCrankshaftAngle &worker, const std::vector<double> &samples)
{
    TComPtr<IJXData> out;
    worker.Process(out, SampledSignal(samples).Get());
    // A fatal assertion can't be used in a function that returns a value. A missing result is
    // therefore recorded here and returned as an empty vector, which the callers' size checks or
    // indexing must expect.
    EXPECT_TRUE(out);
    return out ? DataValues(out.Get()) : std::vector<double>();
}

TEST(TWorkerCrankshaftAngle, TheReferenceWheelIsAlignedToTheMiddleOfItsGap)
{
    EnglishTexts.AddItem(0x1000A8, u"°");
    const TUnitTextsScope units;
    const std::vector<double> samples = EncodeToothWheel(ReferenceWheel(), 3 * 6000);
    TComPtr<TWorkerCrankshaftAngle> worker = NewWorker<TWorkerCrankshaftAngle>();
    // Declared after the worker pointer, so it is destroyed first and frees the worker while the
    // pointer still refers to it. This also covers the early return of a failed ASSERT.
    const TFreeWorkerOnExit free(worker.Get());
    EXPECT_EQ(worker->GetTDC(), TTDC::BTDC);
    worker->SetMidLevel(2.5);
    worker->SetHysteresis(2);
    worker->SetPulsesPerGap(2);
    worker->SetTDC(TTDC::ATDC);

    TComPtr<IJXData> out;
    worker->Process(out, SampledSignal(samples).Get());
    ASSERT_TRUE(out);
    // The hysteresis is the full width of the band around the middle level: 2.5 + 2 / 2 = 3.5 and
    // 2.5 - 2 / 2 = 1.5.
    EXPECT_EQ(worker->DetectEdges()->GetHighLevel(), 3.5);
    EXPECT_EQ(worker->DetectEdges()->GetLowLevel(), 1.5);
    EXPECT_EQ(out->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(out->GetFlags(), DataFlagEnds | DataFlagContinuous);
    EXPECT_EQ(Query<IJXDataNumeric>(out.Get())->GetUnit(), u"°");
    EXPECT_EQ(Query<IJXDataRanged>(out.Get())->GetMax(), 360);
    EXPECT_TRUE(Supports<IJXDataLinear>(out->GetBase().Get()));
    std::vector<double> angle = DataValues(out.Get());
    ASSERT_EQ(angle.size(), samples.size());
    EXPECT_NEAR(angle[4875], 0, 1e-9);
    // A revolution is 60 pitches of 100 samples, so 50 samples are 50 / 6000 × 360 = 3°. Zero lies
    // at sample 4875, the middle of the gap.
    EXPECT_NEAR(angle[4925], 3.0, 1e-9);
    // One revolution on, the next gap middle lies 360° further.
    EXPECT_NEAR(angle[4875 + 6000], 360, 1e-9);

    worker->SetAngleModulo(720);
    worker->SetTDC(TTDC::BTDC);
    angle = CrankAngles(*worker, samples);
    // 500 samples after the gap middle are 30°. BTDC counts downwards, so the angle is -30°, which
    // the 720° cycle folds to 690. The samples can go through the same worker again because
    // SampledSignal ends its stream.
    EXPECT_NEAR(angle[4875 + 500], 690, 1e-9);
    EXPECT_NEAR(angle[4875], 0, 1e-9);
}

TEST(TWorkerCrankshaftAngle, ALongBlockFoldsIntoTheCycle)
{
    TToothWheel wheel;
    // A revolution now takes 600 samples, so the ten million samples span about 16667 revolutions,
    // or 6,000,000° before folding. Rounding errors that grow with the angle would show up here.
    wheel.nSamplesPerPitch = 10;
    const std::vector<double> samples = EncodeToothWheel(wheel, 10'000'000);
    TComPtr<TWorkerCrankshaftAngle> worker = NewWorker<TWorkerCrankshaftAngle>();
    const TFreeWorkerOnExit free(worker.Get());
    worker->SetMidLevel(2.5);
    worker->SetPulsesPerGap(2);
    worker->SetAngleModulo(720);
    const std::vector<double> angle = CrankAngles(*worker, samples);
    ASSERT_EQ(angle.size(), samples.size());
    std::size_t outside = 0;
    for (const double v : angle) {
        // Counting gives one failure instead of one per sample. A NaN fails both comparisons and
        // so counts as outside; 720 itself is outside too, as the cycle is half open.
        outside += v >= 0 && v < 720 ? 0 : 1;
    }
    EXPECT_EQ(outside, 0u);
}

TEST(TWorkerCrankshaftAngle, SettingsAreAnnouncedUnderTheEngineNames)
{
    TComPtr<TWorkerCrankshaftAngle> worker = NewWorker<TWorkerCrankshaftAngle>();
    const TFreeWorkerOnExit free(worker.Get());
    std::vector<std::string> heard;
    struct TListener
    {
        std::vector<std::string> *names;
        void Heard(TObject *, std::string_view name) { names->emplace_back(name); }
    } listener{&heard};
    // The listener keeps a pointer to `heard`, because a local struct can't use the variables of
    // the enclosing function.
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TListener::Heard);
    worker->SetTDCOffset(5);
    worker->SetTDC(TTDC::ATDC);
    worker->SetTDC(TTDC::ATDC);
    worker->SetPulsesPerRevolution(36);
    worker->SetHysteresis(-1);
    worker->SetHysteresis(0);
    worker->SetMidLevel(NaN);
    worker->SetAngleModulo(360);
    // Eight calls give six names: setting ATDC a second time is silent, and the pair -1 and 0
    // announces Hysteresis once and leaves it at 0. A NaN middle level is announced like a number.
    EXPECT_EQ(heard, (std::vector<std::string>{"TDCOffset", "TDC", "PulsesPerRevolution", "Hysteresis",
                                               "MidLevel", "AngleModulo"}));
    EXPECT_EQ(worker->GetHysteresis(), 0);
    // The two settings are passed on to the inner worker: the offset as its angle offset, ATDC as
    // the normal direction.
    EXPECT_EQ(worker->EdgesToAngle()->GetAngleOffset(), 5);
    EXPECT_EQ(worker->EdgesToAngle()->GetAngleDirection(), TAngleDirection::adNormal);
    // The callback points to the local listener, which is destroyed before the worker is freed, so
    // it must be cleared first.
    worker->FOnPropertyChanged = {};
}

// An edge stream whose tooth period E[at + 5] - E[at + 3] is `ratio` times the mean of the
// three periods before it (1700 samples): edges 1000 samples apart up to E[at + 3], then
// intervals of 100 and of the rest of that period, then `after` edges 1000 samples apart.
// With after = 1 the period is the last one the gap search looks at.
struct TGapStream
{
    std::vector<std::int64_t> edges;
    // The middle of the stretch E[at + 3] .. E[at + 6] (when it exists).
    std::int64_t middle = 0;
};

// For ratio 1.5, at 2 and after 1 the edges are 500, 1500 .. 5500, 5600, 8050 and 9050. The period
// under test is 8050 - 5500 = 2550. The periods before it overlap and end at 5600, 5500 and 4500:
// 1100, 2000 and 2000, with a mean of 1700. The stream has at + 6 + after edges.
TGapStream GapStream(double ratio, std::size_t at, std::size_t after)
{
    TGapStream s;
    std::int64_t p = 500;
    for (std::size_t k = 0; k <= at + 3; ++k) {
        s.edges.push_back(p);
        p += 1000;
    }
    p = s.edges.back() + 100;
    s.edges.push_back(p);
    // The short interval of 100 is taken off again, because the ratio describes the whole period,
    // which starts one edge earlier.
    p += static_cast<std::int64_t>(std::llround(ratio * 1700)) - 100;
    for (std::size_t k = 0; k <= after; ++k) {
        s.edges.push_back(p);
        p += 1000;
    }
    // The edge that closes the stretch exists from after = 1 on; with after = 0 the middle stays
    // 0. In the example above it is 5500 + 3550 / 2 = 7275.
    if (s.edges.size() > at + 6) {
        s.middle = s.edges[at + 3] + (s.edges[at + 6] - s.edges[at + 3]) / 2;
    }
    return s;
}

std::vector<double> KernelAngles(const std::vector<std::int64_t> &edges,
                                 std::size_t samples,
                                 const TEdgesToAngleSettings &settings,
                                 std::int64_t low = 0)
{
    // The fill value is far from the expected angles, so a sample the kernel fails to write stands
    // out in the comparisons.
    std::vector<double> out(samples, -12345);
    EdgesToAngle(std::span<const std::int64_t>(edges), low, out, settings);
    return out;
}

TEST(EdgesToAngle, AToothPeriodHalfOrOneAndAHalfTimesTheMeanIsTheGap)
{
    struct TCase
    {
        double ratio;
        bool gap;
    } const cases[] = {{1.5, true}, {1.49, false}, {0.5, true}, {0.51, false}};
    TEdgesToAngleSettings settings;
    // One missing pulse stands for two missing edges, which is where the 2 × 1 in the step count
    // below comes from.
    settings.nPulsesPerGap = 1;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.ratio);
        const TGapStream s = GapStream(c.ratio, 2, 1);
        ASSERT_EQ(s.edges.size(), 9u);
        const std::vector<double> angle =
            KernelAngles(s.edges, static_cast<std::size_t>(s.edges.back() + 500), settings);
        // A gap moves the zero to its middle. Without one the angle is counted from the start of
        // the block, so it reaches one edge step of 3° just before the first edge and is well
        // above 0 at the would-be middle.
        if (c.gap) {
            EXPECT_DOUBLE_EQ(angle[static_cast<std::size_t>(s.middle)], 0);
            // The stretch across the gap counts 2 × 1 + 3 edge steps of 3°.
            EXPECT_NEAR(angle[static_cast<std::size_t>(s.edges[8] - 1)]
                            - angle[static_cast<std::size_t>(s.edges[5] - 1)],
                        15, 1e-9);
        } else {
            EXPECT_GT(angle[static_cast<std::size_t>(s.middle)], 0);
            EXPECT_NEAR(angle[static_cast<std::size_t>(s.edges[0] - 1)], 3, 1e-9);
        }
    }
}

TEST(EdgesToAngle, FewerThanEightEdgesAreNeverSearchedForAGap)
{
    TEdgesToAngleSettings withGap;
    withGap.nPulsesPerGap = 2;
    TEdgesToAngleSettings without;
    const TGapStream seven = GapStream(1.5, 1, 0);
    ASSERT_EQ(seven.edges.size(), 7u);
    const auto n = static_cast<std::size_t>(seven.edges.back() + 10);
    const std::vector<double> angle = KernelAngles(seven.edges, n, withGap);
    // Exact equality is intended: with seven edges the gap setting must make no difference at all.
    EXPECT_EQ(angle, KernelAngles(seven.edges, n, without));
    // Counted from 0 at the first sample: one edge step of 3° at the sample before the first edge.
    EXPECT_NEAR(angle[499], 3, 1e-12);
    EXPECT_NEAR(angle[0], 3.0 / 500, 1e-12);
    // With an eighth edge the gap is found.
    const TGapStream eight = GapStream(1.5, 1, 1);
    ASSERT_EQ(eight.edges.size(), 8u);
    // n is 7050 + 10 = 7060. The eighth edge lies at 8050, so 1000 more samples are needed to
    // cover it. The gap middle is 4500 + 3550 / 2 = 6275.
    EXPECT_DOUBLE_EQ(KernelAngles(eight.edges, n + 1000, withGap)[static_cast<std::size_t>(eight.middle)], 0);
}

TEST(EdgesToAngle, OffsetFoldingAndDirection)
{
    // 18 pulses a revolution: 10° an edge; an edge at sample 10 of 11 gives the samples
    // 1 .. 10 and 20, shifted by the offset of -10 to -9 .. 0 and 10.
    struct TCase
    {
        const char *name;
        double modulo;
        TAngleDirection direction;
        std::vector<double> last3;
    } const cases[] = {
        {"no folding", 0, TAngleDirection::adNormal, {-1, 0, 10}},
        {"negated", 0, TAngleDirection::adReverse, {1, 0, -10}},
        {"folded", 720, TAngleDirection::adNormal, {719, 0, 10}},
        {"folded backwards", 720, TAngleDirection::adReverse, {1, 0, 710}},
        {"a negative cycle folds nothing", -5, TAngleDirection::adNormal, {-1, 0, 10}},
        {"an endless cycle folds nothing", std::numeric_limits<double>::infinity(),
         TAngleDirection::adNormal, {-1, 0, 10}},
        {"a tiny cycle", 1e-300, TAngleDirection::adNormal, {0, 0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TEdgesToAngleSettings settings;
        settings.dPulsesPerRevolution = 18;
        settings.dAngleOffset = -10;
        settings.dAngleModulo = c.modulo;
        settings.Direction = c.direction;
        // The last sample is 20 because the stretch from the last edge to the end of the block
        // counts as one full edge step, however short it is; here it is a single sample.
        const std::vector<double> angle = KernelAngles({10}, 11, settings);
        const std::vector<double> last3(angle.begin() + 8, angle.end());
        // The remainder of a division by such a small cycle can't be predicted by hand, so just
        // the range 0 <= v < cycle is checked and the row's last3 values are not used.
        if (c.modulo == 1e-300) {
            for (const double v : angle) {
                EXPECT_TRUE(v >= 0 && v < 1e-300) << v;
            }
        } else {
            // Reversing comes before folding: 10 becomes -10 and then 710. The vectors compare by
            // value, so a negated zero still equals 0.
            EXPECT_EQ(last3, c.last3);
        }
    }
    // Without edges every sample gets the offset, neither folded nor reversed.
    TEdgesToAngleSettings settings;
    settings.dAngleOffset = 800;
    settings.dAngleModulo = 720;
    settings.Direction = TAngleDirection::adReverse;
    EXPECT_EQ(KernelAngles({}, 3, settings), (std::vector<double>{800, 800, 800}));
}

TEST(EdgesToAngle, EdgesOutOfOrderOrOutsideTheBlockWriteNothingOutsideIt)
{
    TEdgesToAngleSettings settings;
    settings.nPulsesPerGap = 2;
    // The second list is the one with at least eight edges, enough for the gap search. It mixes
    // positions before the block, repeated ones and ones past its last sample, 49. The first list
    // also runs backwards, from 5 to 3.
    const std::vector<std::vector<std::int64_t>> streams = {
        {5, 5, 3, 20, 20, 100, 2000},
        {-50, -40, 10, 10, 15, 30, 31, 32, 33, 34, 35, 90, 95},
        {1000, 2000},
        {-3},
    };
    for (const std::vector<std::int64_t> &edges : streams) {
        // 40 samples numbered from 10; a heap block of exactly that size.
        const std::vector<double> angle = KernelAngles(edges, 40, settings, 10);
        for (const double v : angle) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
    // A repeated position is skipped: the stream reads as if it were not there.
    EXPECT_EQ(KernelAngles({5, 5, 9}, 12, settings), KernelAngles({5, 9}, 12, settings));
}

// Edge streams through the worker: 32-bit and 64-bit positions give the same angles; input of
// another shape gives no result.
TEST(TWorkerEdgesToAngle, TakesEdgeStreamsOnlyAndGivesAnEmptyResultWithoutSamples)
{
    EnglishTexts.AddItem(0x1000A8, u"°");
    const TUnitTextsScope units;
    const std::vector<double> samples = EncodeToothWheel(ReferenceWheel(), 6000);
    // The thresholds are those the crankshaft worker derives from a middle level of 2.5 and a
    // hysteresis of 2, so the gap middle is again sample 4875.
    TComPtr<IJXData> edges = TWorkerDetectEdges::Perform(SampledSignal(samples).Get(), 3.5, 1.5);
    ASSERT_TRUE(edges);
    TComPtr<TWorkerEdgesToAngle> worker = NewWorker<TWorkerEdgesToAngle>();
    const TFreeWorkerOnExit free(worker.Get());
    worker->SetPulsesPerGap(2);
    TComPtr<IJXData> out;
    worker->Process(out, edges.Get());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetArray()->GetLength(), 6000);
    EXPECT_NEAR(DataValues(out.Get())[4875], 0, 1e-9);

    TComPtr<IJXData> none;
    worker->Process(none, SampledSignal(samples).Get());
    EXPECT_FALSE(none);

    // Even without samples the result keeps its element type and its maximum, and both the data
    // and its axis end the stream.
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtFloat64);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetFlags(), DataFlagEnds);
    EXPECT_EQ(Query<IJXDataRanged>(empty.Get())->GetMax(), 360);
    EXPECT_EQ(empty->GetBase()->GetFlags(), DataFlagEnds);
}

// Holds one block and one in-memory IFF stream per test. Block is a plain pointer that stays valid
// as long as BlockRef holds its reference. Units is built before the constructor body adds the
// degree text, so InitUnitTexts is called after that, before the block is made.
class TIOCrankshaftAngleTest : public ::testing::Test
{
protected:
    TIOCrankshaftAngleTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        EnglishTexts.AddItem(0x1000A8, u"°");
        InitUnitTexts();
        BlockRef = Make<TIOCrankshaftAngle, IMIMO>(Block);
    }
    ~TIOCrankshaftAngleTest() override
    {
        // The block is released first, then the IFF stream. Stream is a member and is destroyed
        // after this body, so it outlives the IFF stream that writes to it.
        BlockRef = nullptr;
        IFF->Free();
    }

    TWorkerCrankshaftAngle &Worker() const { return *Block->WorkerCrankshaftAngle(); }
    // A missing item or attribute is recorded as a failure and gives an empty Variant, so the test
    // goes on without following a null pointer or an index of -1.
    Variant Attribute(std::string_view item, std::string_view name) const
    {
        auto *property = dynamic_cast<TJxPropertyObject *>(Block->InterfaceItems().InterfaceItemObjectOf(item));
        EXPECT_NE(property, nullptr) << item;
        if (property == nullptr) {
            return Variant();
        }
        const std::int32_t index = property->Attributes().IndexOf(name);
        EXPECT_NE(index, -1) << item << " " << name;
        return index < 0 ? Variant() : property->Attributes().GetAttribute(index)->GetValue();
    }
    // Saves under the root chunk and returns the chunk variable as it stands after the call, for
    // reading fields or for loading.
    PChunkItem Save()
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)Block->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }

    TUnitTextsScope Units;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOCrankshaftAngle *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
};

// Builds the stored layout by hand: three doubles at 0, 8 and 16, the gap count at 24, two doubles
// at 28 and 36 and the TDC value at 44. There is no padding, so the doubles from 28 on are
// unaligned and are copied bytewise. The final size cuts the record: 44 drops the TDC value, 40
// also half of the modulo.
TBytes AnglBytes(double mid, double hysteresis, double pulses, std::int32_t gap, double offset,
                 double modulo, std::uint32_t tdc, std::size_t size)
{
    TBytes bytes(48);
    std::memcpy(&bytes[0], &mid, 8);
    std::memcpy(&bytes[8], &hysteresis, 8);
    std::memcpy(&bytes[16], &pulses, 8);
    std::memcpy(&bytes[24], &gap, 4);
    std::memcpy(&bytes[28], &offset, 8);
    std::memcpy(&bytes[36], &modulo, 8);
    std::memcpy(&bytes[44], &tdc, 4);
    bytes.resize(size);
    return bytes;
}

TEST_F(TIOCrankshaftAngleTest, ANewBlockExpectsA60Minus2WheelAndSavesItsSettingsAsANGL)
{
    EXPECT_TRUE(Supports<IIOCrankshaftAngle>(BlockRef.Get()));
    EXPECT_EQ(Block->GetImageIndex(), 29);
    EXPECT_EQ(Worker().GetPulsesPerRevolution(), 60);
    EXPECT_EQ(Worker().GetPulsesPerGap(), 2);
    EXPECT_EQ(Worker().GetAngleModulo(), 720);
    EXPECT_EQ(Worker().GetTDC(), TTDC::BTDC);
    EXPECT_EQ(Block->GetMidLevelUnit(), u"V");
    EXPECT_TRUE(Attribute("MidLevel", "MidLevelUnit") == Variant(WideString(u"V")));
    EXPECT_TRUE(Attribute("Hysteresis", "HysteresisUnit") == Variant(WideString(u"V")));
    EXPECT_TRUE(Attribute("PulsesPerRevolution", "Min") == Variant(0.01));
    EXPECT_TRUE(Attribute("AngleModulo", "Unit") == Variant(WideString(u"°")));
    EXPECT_NE(Block->InterfaceItems().InterfaceItemObjectOf("TDC"), nullptr);

    Worker().SetMidLevel(2.5);
    Worker().SetTDCOffset(90);
    const PChunkItem chunk = Save();
    TIFFHelper fields(IFF, chunk);
    ASSERT_EQ(fields.GetSize(ANGL), 48u);
    TBytes bytes(48);
    (void)fields.Read(ANGL, bytes.data(), 48);
    // The doubles are stored with their lowest byte first: 2.5 is 0x4004000000000000, so its last
    // two bytes are 04 and 40.
    EXPECT_EQ(bytes, (TBytes{0, 0, 0, 0, 0, 0, 0x04, 0x40,   // 2.5
                             0, 0, 0, 0, 0, 0, 0, 0x40,      // 2
                             0, 0, 0, 0, 0, 0, 0x4E, 0x40,   // 60
                             2, 0, 0, 0,                     // 2
                             0, 0, 0, 0, 0, 0x80, 0x56, 0x40, // 90
                             0, 0, 0, 0, 0, 0x80, 0x86, 0x40, // 720
                             1, 0, 0, 0}));                  // BTDC
    EXPECT_EQ(IFF->FindChunkIn(chunk, TFourChars::FromText("DATA"), 8), nullptr);
}

TEST_F(TIOCrankshaftAngleTest, ANGLLoadsBothVersionsAndKeepsAWheelWithoutTeeth)
{
    const PChunkItem chunk = Save();
    TIFFHelper fields(IFF, chunk);
    struct TCase
    {
        const char *name;
        TBytes stored;
        std::vector<double> values;  // mid, hysteresis, pulses, gap, offset, modulo
        TTDC tdc;
    } const cases[] = {
        {"48 bytes", AnglBytes(1, 0.5, 36, 1, 10, 360, 1, 48), {1, 0.5, 36, 1, 10, 360}, TTDC::BTDC},
        {"44 bytes", AnglBytes(1, 0.5, 36, 1, 10, 360, 1, 44), {1, 0.5, 36, 1, 10, 360}, TTDC::ATDC},
        {"no chunk", {}, {0, 2, 60, 2, 0, 720}, TTDC::ATDC},
        {"a short chunk", AnglBytes(1, 0.5, 36, 1, 10, 360, 1, 40), {0, 2, 60, 2, 0, 720}, TTDC::ATDC},
        {"no teeth", AnglBytes(1, -1, 0, -3, 10, 360, 7, 48), {1, 4, 60, 3, 10, 360}, TTDC::ATDC},
        {"NaN teeth", AnglBytes(1, 4, NaN, 0, 10, 360, 0x101, 48), {1, 4, 60, 0, 10, 360}, TTDC::ATDC},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.empty()) {
            fields.Remove(ANGL);
        } else {
            (void)fields.Write(ANGL, c.stored.data(), static_cast<std::uint32_t>(c.stored.size()), true);
        }
        TIOCrankshaftAngle *copy = nullptr;
        const TComPtr<IMIMO> copyRef = Make<TIOCrankshaftAngle, IMIMO>(copy);
        TWorkerCrankshaftAngle &w = *copy->WorkerCrankshaftAngle();
        // These presets differ from the defaults of 2, so the checks can tell a field that was
        // left alone from one that was reset.
        w.SetHysteresis(4);
        w.SetPulsesPerGap(3);
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(w.GetMidLevel(), c.values[0]);
        EXPECT_EQ(w.GetHysteresis(), c.values[1]);
        EXPECT_EQ(w.GetPulsesPerRevolution(), c.values[2]);
        EXPECT_EQ(w.GetPulsesPerGap(), c.values[3]);
        EXPECT_EQ(w.GetTDCOffset(), c.values[4]);
        EXPECT_EQ(w.GetAngleModulo(), c.values[5]);
        EXPECT_EQ(w.GetTDC(), c.tdc);
    }
}

} // namespace
} // namespace kelvara::test
