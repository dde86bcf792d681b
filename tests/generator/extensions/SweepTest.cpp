/*
 * Exercises frequency sweeps from the arithmetic up to the extension that loads them into a
 * generator. Plain functions choose the end frequency, start phase, duration limits and sample
 * grid; workers turn ramps and exponentials into data over a time base, and tasks run such workers
 * on the pool and hand results back through the message loop. The extension tests watch the whole
 * path: a changed setting starts a computation, and WaitFor pumps the loop until it ends. Fixtures
 * with a pool install the loop first and remove it last.
 */
#include "common/tasks/TaskPool.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/arrays/TJXArray.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/extensions/JxDataWorkerTasks.h"
#include "generator/extensions/SweepArithmetic.h"
#include "generator/extensions/TCustomWorkerSoOnBase.h"
#include "generator/extensions/TGeneratorExtensionSweep.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TDemoFG.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kelvara::test {
namespace {

namespace idx = fg_index;

// These play the part of a generator that accepts every sample frequency and length: the value
// passed by reference is left as it is.
const TAdjustSampleFrequency KeepFrequency = [](double &) {};
const TAdjustDataLength KeepLength = [](std::int64_t &) {};

// Number of periods in a logarithmic sweep, the integral of f1 * (f2 / f1)^(t / duration). From
// 1000 to 2000 in one second it is 1000 / ln 2, about 1442.7. The ends must differ, since equal
// ones give 0 / 0.
double Periods(double f1, double f2, double duration)
{
    return (f2 - f1) * duration / std::log(f2 / f1);
}

TEST(SweepArithmeticTest, TheEndFrequencyGivesWholePeriods)
{
    using enum TSweepMode;
    // A linear sweep has (f1 + f2) / 2 * duration periods. Here that is 1500, already whole, so
    // the end does not move.
    EXPECT_EQ(SweepEndFrequency(smLinear, 1000, 2000, 1), 2000);
    // 1500.45 periods are rounded to 1500, and solving (1000 + f2) / 2 * 1.0003 = 1500 for f2
    // gives about 1999.1.
    EXPECT_DOUBLE_EQ(SweepEndFrequency(smLinear, 1000, 2000, 1.0003), 2 * 1500 / 1.0003 - 1000);
    // Equal ends sweep linearly, whatever the mode.
    EXPECT_EQ(SweepComputeMode(smLogarithmic, 1500, 1500), smLinear);
    EXPECT_DOUBLE_EQ(SweepEndFrequency(smLogarithmic, 1500, 1500, 1.0003),
                     2 * 1500 / 1.0003 - 1500);
    // 1442.7 periods become very nearly 1443 after one Newton step.
    const double f2 = SweepEndFrequency(smLogarithmic, 1000, 2000, 1);
    EXPECT_GT(f2, 2000);
    EXPECT_NEAR(Periods(1000, f2, 1), 1443, 1e-3);
    // Swapping the ends flips the sign of both the difference and the logarithm, so a downward
    // sweep has the same number of periods.
    const double down = SweepEndFrequency(smLogarithmic, 2000, 1000, 1);
    EXPECT_NEAR(Periods(2000, down, 1), 1443, 1e-3);
}

TEST(SweepArithmeticTest, StartPhaseAndDurationLimits)
{
    using enum TSweepMode;
    struct TCase
    {
        TSweepMode Mode;
        double F1, F2, Start, Phase;
    };
    // The phase is how far Start lies on the way from F1 to F2: (1500 - 1000) / 1000 = 0.5
    // linearly, ln 2 / ln 4 = 0.5 logarithmically. Equal ends leave no span to divide by and give
    // 0, as does smOff.
    const TCase cases[] = {
        {smLinear, 1000, 2000, 1500, 0.5},
        {smLinear, 2000, 1000, 1500, 0.5},
        {smLinear, 2000, 1000, 2000, 0},
        {smLinear, 1000, 1000, 1000, 0},
        {smLogarithmic, 1000, 4000, 2000, 0.5},
        {smLogarithmic, 1000, 1000, 1000, 0},
        {smOff, 1000, 2000, 1500, 0},
    };
    for (const TCase &c : cases) {
        EXPECT_DOUBLE_EQ(SweepStartPhase(c.Mode, c.F1, c.F2, c.Start), c.Phase)
            << static_cast<int>(c.Mode) << " " << c.F1 << " " << c.F2;
    }

    // The shortest sweep is one period at the mean of the ends, 1 / 1500.
    EXPECT_DOUBLE_EQ(SweepDurationMin(1000, 2000), 2.0 / 3000);
    const TSweepLimits limits;
    // 5 samples per period of 2 kHz: 10 kHz, and 5 000 000 samples of it.
    EXPECT_EQ(SweepDurationMax(2000, limits, KeepFrequency, KeepLength), 500);
    // With the length held to 1000000 samples at the same 10 kHz, the longest sweep drops to 100
    // seconds.
    EXPECT_EQ(SweepDurationMax(
                  2000, limits, KeepFrequency, [](std::int64_t &n) { n = std::min<std::int64_t>(n, 1000000); }),
              100);
    // The quotient would be 5000000 / 0.000005 = 1e12 seconds, so a ceiling of 1000000 applies
    // instead.
    EXPECT_EQ(SweepDurationMax(1e-6, limits, KeepFrequency, KeepLength), 1000000);
    // A sample frequency adjusted to 0 cannot be divided by, so the result is empty rather than
    // infinite.
    EXPECT_FALSE(SweepDurationMax(2000, limits, [](double &f) { f = 0; }, KeepLength));
}

TEST(SweepArithmeticTest, TheGridStaysWithinTheLimitsAndWhatTheGeneratorPlays)
{
    const TSweepLimits limits;
    std::optional<TSweepGrid> grid = SweepGridFor(1, 2000, limits, KeepFrequency, KeepLength);
    ASSERT_TRUE(grid);
    // 1000 samples for each period of 2 kHz make 2 MHz, and one second of that is 2000000 samples.
    EXPECT_EQ(grid->SampleFrequency, 2000000);
    EXPECT_EQ(grid->Length, 2000000);

    // The data-length limit shortens the waveform and lowers the sample frequency with it.
    grid = SweepGridFor(10, 2000, limits, KeepFrequency, KeepLength);
    ASSERT_TRUE(grid);
    // Ten seconds at 2 MHz would take 20000000 samples. The length stops at 5000000, and 5000000 /
    // 10 gives the lower frequency of 500000.
    EXPECT_EQ(grid->Length, 5000000);
    EXPECT_EQ(grid->SampleFrequency, 500000);

    // A generator that plays whole kilohertz only.
    grid = SweepGridFor(
        1.5, 2000, limits, [](double &f) { f = std::floor(f / 1000) * 1000; }, KeepLength);
    ASSERT_TRUE(grid);
    // 2 MHz is already a whole number of kilohertz, so the rounding changes nothing and 1.5
    // seconds take 3000000 samples.
    EXPECT_EQ(grid->SampleFrequency, 2000000);
    EXPECT_EQ(grid->Length, 3000000);

    grid = SweepGridFor(1e-12, 2000, limits, KeepFrequency, KeepLength);
    ASSERT_TRUE(grid);
    // 1e-12 seconds is far less than one sample at 2 MHz; the length is still at least 1.
    EXPECT_EQ(grid->Length, 1);
    EXPECT_FALSE(SweepGridFor(1, 2000, limits, [](double &f) { f = -1; }, KeepLength));

    // Zero and negative limits fall back to the defaults. The limits are set by a free function
    // and outlast this test, so ending on the defaults also matters to the tests that run later.
    SetSweepLimits({0, -3, 0});
    EXPECT_EQ(SweepLimits().SamplesPerPeriodMin, 5);
    EXPECT_EQ(SweepLimits().SamplesPerPeriodMax, 1000);
    EXPECT_EQ(SweepLimits().DataLengthLimit, 5000000);
}

// A linear time axis in seconds, 1 ms per index.
TComPtr<IJXData> TimeBase()
{
    TComPtr<TJXDataLinear> time = NewData<TJXDataLinear>(/*continuous=*/true);
    time->SetDelta(0.001);
    time->SetUnit(u"s");
    return TComPtr<IJXData>(time);
}

std::vector<double> ValuesOf(IJXData *data)
{
    TComPtr<IJXDataNumeric> numeric;
    EXPECT_TRUE(Supports(data, numeric));
    const TComPtr<IArrayNew> array = data->GetArray();
    std::vector<double> values;
    for (std::int64_t i = 0; i < array->GetLength(); ++i) {
        // Indices start at the array's low bound and not at 0, so a part whose low is 100 is read
        // from 100 on.
        values.push_back(numeric->GetValue(array->GetLow() + i));
    }
    return values;
}

// Each run starts with an empty result, so what comes back was made by this run. An exception from
// Process passes through to the caller, which the Int16 check relies on.
TComPtr<IJXData> RunWorker(TCustomWorkerSoOnBase &worker)
{
    TComPtr<IJXData> result;
    worker.Process(result);
    return result;
}

TEST(SweepWorkersTest, RampAndExponentialCourses)
{
    TComPtr<TWorkerSoRamp> ramp(CreateObject<TWorkerSoRamp>());
    ramp->SetBase(TimeBase());
    ramp->FStart = 1000;
    // The delta counts per index and not per second of the base: point i is FStart + i * FDelta,
    // so the fourth point is 1006.
    ramp->FDelta = 2;
    ramp->FLength = 4;
    ramp->FUnit = u"Hz";
    TComPtr<IJXData> result = RunWorker(*ramp);
    EXPECT_EQ(ValuesOf(result.Get()), (std::vector<double>{1000, 1002, 1004, 1006}));
    WideString unit;
    EXPECT_TRUE(TryGetDataUnit(result.Get(), unit));
    EXPECT_EQ(unit, u"Hz");
    ASSERT_TRUE(result->GetBase());
    // The result's own base covers just the four points produced, at 1 ms each.
    EXPECT_EQ(ValuesOf(result->GetBase().Get()), (std::vector<double>{0, 0.001, 0.002, 0.003}));

    TComPtr<TWorkerSoExponential> exponential(CreateObject<TWorkerSoExponential>());
    exponential->SetBase(TimeBase());
    exponential->FStart = 1000;
    exponential->FStop = 8000;
    for (const TJXVarType type : {vtFloat32, vtFloat64}) {
        exponential->FElementType = type;
        exponential->FLength = 4;
        const std::vector<double> values = ValuesOf(RunWorker(*exponential).Get());
        ASSERT_EQ(values.size(), 4u);
        // Point i is FStart * (FStop / FStart)^(i / (FLength - 1)). A ratio of 8 over three steps
        // doubles the value each time, and the last point lands on FStop.
        const double expected[] = {1000, 2000, 4000, 8000};
        for (int i = 0; i < 4; ++i) {
            // The tolerance is relative because the rounding of 32-bit floats grows with the
            // value.
            EXPECT_NEAR(values[i], expected[i], expected[i] * 1e-6) << i;
        }
        // A single point leaves zero steps to divide by; the result is then FStart alone.
        exponential->FLength = 1;
        EXPECT_EQ(ValuesOf(RunWorker(*exponential).Get()), (std::vector<double>{1000}));
    }
}

TEST(SweepWorkersTest, RefusedBasesAndTypes)
{
    TComPtr<TJXDataNumeric> plain = CreateNumericData(vtFloat64, u"s", 0);
    // This base is backed by an ordinary array, unlike the linear axis of TimeBase, and both
    // workers must refuse it.
    plain->SetArray(TJXArray::Create(vtFloat64, 4, 0));
    TComPtr<TWorkerSoRamp> ramp(CreateObject<TWorkerSoRamp>());
    TComPtr<TWorkerSoExponential> exponential(CreateObject<TWorkerSoExponential>());
    TCustomWorkerSoOnBase *const workers[] = {ramp.Get(), exponential.Get()};
    for (TCustomWorkerSoOnBase *worker : workers) {
        worker->SetBase(TComPtr<IJXData>(plain));
        worker->FLength = 4;
        TComPtr<IJXData> result;
        try {
            worker->Process(result);
            ADD_FAILURE() << "a plain base was taken";
        } catch (const EJXDUnsupportedInputBase &e) {
            EXPECT_EQ(e.Message(), u"Unsupported input base.");
        }
        // After a refusal the output must still be null, so a caller that catches the error holds
        // no half-made data.
        EXPECT_FALSE(result);
    }
    // A linear base goes in first, so that the element type is the only thing left to refuse.
    exponential->SetBase(TimeBase());
    exponential->FElementType = vtInt16;
    try {
        (void)RunWorker(*exponential);
        ADD_FAILURE() << "Int16 was taken";
    } catch (const EJXDUnsupportedDataType &e) {
        EXPECT_EQ(e.Message(), u"Unsupported data.");
    }
}

TEST(SweepWorkersTest, FollowingPartsContinueAStreamUnlessEachIsComplete)
{
    // With DataFlagEnds each part is complete in itself, so the second must not be marked as
    // continuing even though its indices follow on directly.
    for (const std::uint32_t extra : {0u, DataFlagEnds}) {
        TComPtr<TWorkerSoRamp> ramp(CreateObject<TWorkerSoRamp>());
        ramp->SetBase(TimeBase());
        ramp->FExtraFlags = extra;
        ramp->FLength = 100;
        const TComPtr<IJXData> first = RunWorker(*ramp);
        // The first part covers indices 0 to 99, so a low of 100 joins it without a gap. The same
        // worker object runs both parts, as the link between them depends on what it did before.
        ramp->FLow = 100;
        const TComPtr<IJXData> second = RunWorker(*ramp);
        EXPECT_EQ(first->GetFlags() & DataFlagContinues, 0u) << extra;
        EXPECT_EQ((second->GetFlags() & DataFlagContinues) != 0, extra == 0) << extra;
        EXPECT_EQ(second->GetArray()->GetLow(), 100);
        // A gap starts a new stream.
        ramp->FLow = 300;
        // The part before ended at index 199, so starting at 300 leaves out 100 indices.
        EXPECT_EQ(RunWorker(*ramp)->GetFlags() & DataFlagContinues, 0u) << extra;
    }
}

// Processes messages until `done` holds, at most five seconds.
template <class F>
bool WaitFor(TManualMessageLoop &loop, F done)
{
    // A steady clock keeps the time limit right even if the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // The pool threads do the work, but this thread's loop delivers the results, so waiting
        // without pumping would never see them arrive. The short sleep leaves the processor to the
        // workers.
        loop.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct DataWorkerTaskTest : ::testing::Test
{
    TManualMessageLoop Loop;
    DataWorkerTaskTest()
    {
        // The pool is given the loop, so the loop comes first.
        SetCurrentMessageLoop(&Loop);
        StartTaskPool(Loop, 2);
    }
    ~DataWorkerTaskTest() override
    {
        // Reverse order of the constructor: once the pool has stopped, no task can still need the
        // loop that is taken away next.
        StopTaskPool();
        SetCurrentMessageLoop(nullptr);
    }
};

TEST_F(DataWorkerTaskTest, TasksRunTheirWorkersAndHandTheResultsBack)
{
    TComPtr<TWorkerSoRamp> ramp(CreateObject<TWorkerSoRamp>());
    ramp->FStart = 5;
    ramp->FLength = 3;
    auto *so = new TJxDataWorkerTaskSO(
        TComPtr<IJXDataWorker>(static_cast<IJXDataWorkerSO *>(ramp.Get())));
    std::vector<double> values;
    // The output is copied out inside the handler. This task is not set to stay alive when ready,
    // so the test does not touch it after the handler has run.
    so->OnReady = [&](TJxCustomTask &sender) {
        values = ValuesOf(static_cast<TJxDataWorkerTaskSO &>(sender).FOutput.Get());
    };
    so->Start();
    ASSERT_TRUE(WaitFor(Loop, [&] { return !values.empty(); }));
    EXPECT_EQ(values, (std::vector<double>{5, 6, 7}));

    // A worker of another kind: the run fails and nothing is handed back.
    bool ready = false;
    auto *wrong = new TJxDataWorkerTaskSISO(
        TComPtr<IJXDataWorker>(static_cast<IJXDataWorkerSO *>(ramp.Get())));
    // Staying alive lets the test ask for Processing and Ready after the run, and makes the Free
    // at the end its duty.
    wrong->SetKeepAliveWhenReady(true);
    wrong->OnReady = [&](TJxCustomTask &) { ready = true; };
    wrong->Start();
    ASSERT_TRUE(WaitFor(Loop, [&] { return !wrong->Processing(); }));
    // One more pump after the run has ended gives a late OnReady message the chance to arrive
    // before the check that none came.
    Loop.ProcessMessages();
    EXPECT_FALSE(ready);
    EXPECT_FALSE(wrong->Ready());
    wrong->Free();
}

struct SweepExtensionTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    TDemoFG *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TGeneratorExtensionSweep *Sweep = nullptr;

    SweepExtensionTest()
    {
        SetCurrentMessageLoop(&Loop);
        StartTaskPool(Loop, 2);
        // Registration comes before the generator is created, so that the sweep can be in the new
        // generator's extension list.
        RegisterGeneratorSweep({});
        Generator = CreateObject<TDemoFG>(
            WideString(ScopeTypeShortName(ScopeTypeOf(TGeneratorType::gtCS31))));
        // Hold keeps the generator alive. Generator and Sweep are bare pointers and are valid only
        // while it does.
        Hold = Generator->Self();
        if (!Generator->Extensions().empty()) {
            // Sweep stays null when the list is empty or its first entry has another type, which
            // is why the tests begin with ASSERT_TRUE(Sweep).
            Sweep = dynamic_cast<TGeneratorExtensionSweep *>(Generator->Extensions()[0].get());
        }
    }
    ~SweepExtensionTest() override
    {
        // The generator is released while the pool, the registration and the loop still exist,
        // since its extension may have a computation under way.
        Hold = nullptr;
        StopTaskPool();
        UnregisterGeneratorSweep();
        SetCurrentMessageLoop(nullptr);
    }

    TFGSettings &Settings() { return Generator->CurrentSettings(); }
    std::int64_t Read(TSettingIndex index)
    {
        std::int64_t value = 0;
        (void)Settings().Get(index, value);
        return value;
    }
    bool Visible(std::string_view item)
    {
        return Generator->InterfaceItems().InterfaceItemOf(item)->GetVisible();
    }
    // Rising zero crossings of the loaded waveform.
    std::int64_t RisingCrossings()
    {
        const TComPtr<IJXData> data = Generator->Data();
        const TComPtr<IArrayNewAccessor> access = data->GetArray()->GetAccessor();
        // The samples are read as 32-bit floats, so this helper fits only waveforms stored in that
        // type.
        const auto *samples = static_cast<const float *>(access->GetDataPointer());
        std::int64_t count = 0;
        for (std::int64_t i = 1; i < Generator->DataSize(); ++i) {
            // A sample of exactly 0 counts as not yet risen, so a crossing that lands on 0 is
            // counted once, at the next positive sample.
            count += samples[i - 1] <= 0 && samples[i] > 0 ? 1 : 0;
        }
        return count;
    }
};

// Gives the setting's bit in the CanWrite mask. The index must lie in 0 to 63, as a wider shift is
// undefined.
constexpr std::uint64_t BitOf(TSettingIndex index)
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

TEST_F(SweepExtensionTest, StartsOffWithItsDefaultsAndLimits)
{
    ASSERT_TRUE(Sweep);
    EXPECT_EQ(Sweep->GetSweepMode(), TSweepMode::smOff);
    EXPECT_EQ(Sweep->GetSweepFrequency1(), 1000);
    EXPECT_EQ(Sweep->GetSweepFrequency2(), 2000);
    EXPECT_EQ(Sweep->GetSweepFrequencyStart(), 1000);
    EXPECT_EQ(Sweep->GetSweepDuration(), 1);
    EXPECT_DOUBLE_EQ(Sweep->GetSweepDurationMin(), 2.0 / 3000);
    EXPECT_GT(Sweep->GetSweepDurationMax(), 1);
    EXPECT_TRUE(Visible("SweepMode"));
    for (const char *item : {"SweepFrequency1", "SweepFrequency2", "SweepFrequencyStart",
                             "SweepDuration"}) {
        EXPECT_FALSE(Visible(item)) << item;
    }
    // 0.0001 seconds is less than one period at the mean frequency, so the duration is raised to
    // the minimum.
    Sweep->SetSweepDuration(0.0001);
    EXPECT_DOUBLE_EQ(Sweep->GetSweepDuration(), 2.0 / 3000);
    // NaN compares false with both limits and would slip through a plain clamp; the duration from
    // before is kept.
    Sweep->SetSweepDuration(std::nan(""));
    EXPECT_DOUBLE_EQ(Sweep->GetSweepDuration(), 2.0 / 3000);
    Sweep->SetSweepFrequency2(1e30);
    EXPECT_EQ(Sweep->GetSweepFrequency2(), Sweep->GetSweepFrequencyMax());
    EXPECT_FALSE(Sweep->Computing()); // off: nothing is computed
}

TEST_F(SweepExtensionTest, SwitchedOnItLoadsTheWholeSweepAndTakesOverTheWave)
{
    ASSERT_TRUE(Sweep);
    // Gated bursts are set first to show that the sweep takes this setting over: it reads as
    // disabled as soon as the sweep is on.
    Settings().SetBurstMode(TBurstMode::bmGated);
    Sweep->SetSweepMode(TSweepMode::smLinear);
    EXPECT_TRUE(Visible("SweepDuration"));
    EXPECT_EQ(Read(idx::BurstMode), 1); // disabled
    ASSERT_TRUE(WaitFor(Loop, [&] { return !Sweep->Computing(); }));
    // 1000 samples per period of 2 kHz for one second; 1500 periods.
    EXPECT_EQ(Generator->DataSize(), 2000000);
    // One crossing of slack allows for the ends of the waveform, where the last rise may fall
    // between the final sample and the first.
    EXPECT_NEAR(static_cast<double>(RisingCrossings()), 1500, 1);

    // The generator's settings now describe the swept wave.
    EXPECT_EQ(Settings().GetSignalType(), TGeneratorSignalType::gstSine);
    const std::uint64_t writable = static_cast<std::uint64_t>(Read(idx::CanWrite));
    EXPECT_NE(writable & BitOf(idx::Symmetry), 0u);
    EXPECT_NE(writable & BitOf(idx::Phase), 0u);
    // Mode and Frequency are withheld while sweeping, because the sweep itself decides the
    // frequency; the shape settings above stay open.
    EXPECT_EQ(writable & (BitOf(idx::Mode) | BitOf(idx::Frequency)), 0u);
    // A square wave can be swept too, so this change stays inside the sweep and starts a new
    // computation instead of ending it.
    Settings().SetSignalType(TGeneratorSignalType::gstSquare);
    EXPECT_EQ(Settings().GetSignalType(), TGeneratorSignalType::gstSquare);
    EXPECT_TRUE(Sweep->Computing());
    ASSERT_TRUE(WaitFor(Loop, [&] { return !Sweep->Computing(); }));

    // Switched off, the generator keeps the swept wave's type as its own.
    Sweep->SetSweepMode(TSweepMode::smOff);
    EXPECT_EQ(Settings().GetSignalType(), TGeneratorSignalType::gstSquare);
    EXPECT_NE(static_cast<std::uint64_t>(Read(idx::CanWrite)) & BitOf(idx::Frequency), 0u);
    EXPECT_FALSE(Visible("SweepDuration"));

    // Another type switches the sweep off and the generator takes it.
    Sweep->SetSweepMode(TSweepMode::smLogarithmic);
    Settings().SetSignalType(TGeneratorSignalType::gstDC);
    EXPECT_EQ(Sweep->GetSweepMode(), TSweepMode::smOff);
    EXPECT_EQ(Settings().GetSignalType(), TGeneratorSignalType::gstDC);
    // The logarithmic sweep had only just been switched on, so switching it off must also end its
    // computation at once.
    EXPECT_FALSE(Sweep->Computing());
}

TEST_F(SweepExtensionTest, AChangeWhileComputingCancelsTheEarlierSweep)
{
    ASSERT_TRUE(Sweep);
    const std::int64_t before = Generator->DataSize();
    Sweep->SetSweepMode(TSweepMode::smLinear);
    Sweep->SetSweepDuration(2);
    ASSERT_TRUE(WaitFor(Loop, [&] {
        // The first sweep of one second would have 2000000 samples. Seeing that size would mean a
        // cancelled result was still loaded; only the old size or 2 s * 2 MHz = 4000000 may
        // appear.
        const std::int64_t size = Generator->DataSize();
        EXPECT_TRUE(size == before || size == 4000000) << size;
        return !Sweep->Computing();
    }));
    EXPECT_EQ(Generator->DataSize(), 4000000);
    EXPECT_NEAR(static_cast<double>(RisingCrossings()), 3000, 1);
}

TEST_F(SweepExtensionTest, TheStartFrequencyFollowsTheEnds)
{
    ASSERT_TRUE(Sweep);
    // 2000 still lies between the new ends 1200 and 2000, yet a change of the first frequency
    // takes the start along to 1200.
    Sweep->SetSweepFrequencyStart(2000);
    Sweep->SetSweepFrequency1(1200);
    EXPECT_EQ(Sweep->GetSweepFrequencyStart(), 1200);
    Sweep->SetSweepFrequencyStart(1500);
    Sweep->SetSweepFrequency1(1600);
    EXPECT_EQ(Sweep->GetSweepFrequencyStart(), 1600);
    // A start beyond the ends is pulled back to the nearer one, here 2000.
    Sweep->SetSweepFrequencyStart(5000);
    EXPECT_EQ(Sweep->GetSweepFrequencyStart(), 2000);
    EXPECT_DOUBLE_EQ(Sweep->GetSweepDurationMin(), 2.0 / 3600);
}

TEST_F(SweepExtensionTest, SettingsTextKeepsTheSweepAndReadsTheOlderSwitch)
{
    ASSERT_TRUE(Sweep);
    Sweep->SetSweepFrequency2(3000);
    Sweep->SetSweepMode(TSweepMode::smLogarithmic);
    TContainer saved;
    PChunkItem chunk = saved.Chunk;
    bool parent = true;
    Sweep->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    const std::string text = saved.Child("INIS");
    EXPECT_NE(text.find("[TGeneratorExtensionSweep]"), std::string::npos) << text;
    EXPECT_NE(text.find("SweepMode=smLogarithmic"), std::string::npos) << text;
    EXPECT_NE(text.find("SweepFrequency2=3000"), std::string::npos) << text;
    // The minimum follows from the two end frequencies, so it does not belong in the stored text.
    EXPECT_EQ(text.find("SweepDurationMin"), std::string::npos) << text;

    // Switching off first makes sure that the mode seen after loading comes from the text.
    Sweep->SetSweepMode(TSweepMode::smOff);
    TContainer older;
    older.Write("INIS",
                "[TGeneratorExtensionSweep]\r\nSweepEnabled=True\r\nSweepFrequency1=nan\r\n"
                "SweepDuration=0.5\r\n");
    Sweep->LoadFromIFFStream(older.IFF, older.Chunk, 0);
    // The older text knows only on and off, and on is read as a linear sweep.
    EXPECT_EQ(Sweep->GetSweepMode(), TSweepMode::smLinear);
    // The nan in the text is not taken over, so the frequency keeps its value of 1000.
    EXPECT_EQ(Sweep->GetSweepFrequency1(), 1000);
    EXPECT_EQ(Sweep->GetSweepDuration(), 0.5);
    // Loading has switched the sweep on, so the test waits for its computation to end before the
    // fixture is taken down.
    ASSERT_TRUE(WaitFor(Loop, [&] { return !Sweep->Computing(); }));
}

} // namespace
} // namespace kelvara::test
