/*
 * Writes small measurements, a data file with or without its setting file, into a temporary folder
 * and checks what TWorkerLoadDorvik makes of them. TLoad takes the loader through its steps: the
 * file name is set first, which settles the number of outputs, and Process then gets one slot for
 * each. The first tests settle which outputs a file has and which files are refused, the next
 * follow values, ranges and the time axis. The last ones give damaged files or record counts far
 * beyond the content and measure with TAllocationWatch that memory use follows the bytes present.
 */
#include "files/import/TWorkerLoadDorvik.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataInterfaces.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void *, std::size_t), void (*freeHook)(const volatile void *));
#endif

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// A measurement "M.DAT" with its "M.GEG" (none when the text is empty) in a folder of
// its own.
struct TMeasurement
{
    // The tests declare the measurement before the TLoad, so the loader is gone before the folder
    // is.
    TTemporaryFolder Folder;
    WideString DataName;

    TMeasurement(const std::string &geg, const std::string &data)
    {
        if (!geg.empty()) {
            TTemporaryFolder::WriteFile(Folder / "M.GEG", geg);
        }
        TTemporaryFolder::WriteFile(Folder / "M.DAT", data);
        DataName = Utf8ToWide((Folder / "M.DAT").string());
    }
};

struct TLoad
{
    TWorkerLoadDorvik *Loader = CreateObject<TWorkerLoadDorvik>();
    std::vector<TComPtr<IJXData>> Results;

    // The body runs before the members go, so Results still holds its references while the loader
    // is freed.
    ~TLoad() { Loader->Free(); }

    // Loads a file in one go. The option comes before the file name, and DataPresent is read after
    // it, when the number of outputs is known. The slots point into Results, which therefore must
    // not change its size until Process returns; an output without data stays null.
    void Run(const WideString &fileName, bool bUnGain = false)
    {
        Loader->SetUnGainChannels(bUnGain);
        Loader->SetFileName(fileName, true);
        Results.assign(Loader->DataPresent().size(), nullptr);
        std::vector<PIJXData> slots;
        for (TComPtr<IJXData> &result : Results) {
            slots.push_back(&result);
        }
        Loader->Process(slots);
    }
};

double GetDataValue(IJXData *data, std::int64_t nIndex)
{
    return Query<IJXDataNumeric>(TComPtr<IJXData>(data))->GetValue(nIndex);
}

std::vector<double> SampleValuesOf(IJXData *data)
{
    std::vector<double> values;
    TComPtr<IArrayNew> array = data->GetArray();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        values.push_back(GetDataValue(data, i));
    }
    return values;
}

std::string Le16(std::uint16_t value)
{
    return {char(value & 0xFF), char(value >> 8)};
}

const std::string Signature(reinterpret_cast<const char *>(DorvikVersion200Signature), 12);

TEST(DorvikLoader, OutputsThatHoldData)
{
    struct TCase
    {
        const char *Name;
        std::string Geg;
        std::string Data;
        // Channels first, then as many references: for two channels Ch1, Ch2, Ref1, Ref2. The list
        // is empty when the first record is not numeric.
        std::vector<bool> Present;
        bool Version200, Binary;
        // Where the records start: in text the number of lines before them, in binary the number
        // of bytes, 12 behind a signature and 0 without one.
        std::int64_t Offset;
    };
    const std::string two = "[Ch1]\n[Ch2]\n";
    const std::string four = "[Ch1]\n[Ch2]\n[Ch3]\n[Ch4]\n";
    // The device name is matched without regard to case. Chop and Alt mean the first two channels,
    // Both means Ref1 and Ref2, and All means the four of them. A version 200 file has eight
    // outputs even beside a setting file with two channels, and a spectrum gives no reference
    // though one is named.
    const TCase cases[] = {
        {"one named channel", two + "[Mode]\nMeasureMode=Ch2\n", "[SCOPE]\n", {0, 1, 0, 0}, false, false, 1},
        {"chop", four + "[Mode]\nMeasureMode=Chop\n", "[SCOPE]\n", {1, 1, 0, 0, 0, 0, 0, 0}, false, false, 1},
        {"named reference", two + "[Mode]\nMeasureMode=Ch1 Ch2\nReferenceMode=Ref1\n", ";a\n;b\n[TRANS]\n", {1, 1, 1, 0}, false, false, 3},
        {"spectrum has no reference", two + "[Common]\nActive device=spectrum ANALYZER\n[Mode]\nMeasureMode=Ch1Ch2\nReferenceMode=Ref1\n", "[SPECTRUM]\n", {1, 1, 0, 0}, false, false, 1},
        {"no channel", two + "[Mode]\nMeasureMode=none\n", "[SCOPE]\n", {0, 0, 0, 0}, false, false, 1},
        {"both references", four + "[Mode]\nMeasureMode=Ch1,Ch3\nReferenceMode=Both\n", "[SCOPE]\n", {1, 0, 1, 0, 1, 1, 0, 0}, false, false, 1},
        {"other mode", four + "[Mode]\nMeasureMode=Alt\nReferenceMode=All\n", "[SCOPE]\n", {1, 1, 0, 0, 1, 1, 1, 1}, false, false, 1},
        {"version 200 line", "", "<V200>\n[SCOPE]\n0,0,1\n", {1, 1, 1, 1, 0, 0, 0, 0}, true, false, 2},
        {"text without setting file", "", "[SCOPE]\n0,0,1,2.5,3,4\n", {1, 1, 0, 0}, false, false, 1},
        {"first record not numeric", "", "[SCOPE]\n0,0,1,x\n", {}, false, false, 1},
        {"binary signature", "", Signature + std::string(16, '\0'), {1, 1, 1, 1, 0, 0, 0, 0}, true, true, 12},
        {"signature beside a two-channel file", two + "[Common]\nDataFileType=BINARY\n[Mode]\nMeasureMode=Ch1Ch2\n", Signature, {1, 1, 0, 0, 0, 0, 0, 0}, true, true, 12},
        {"headerless binary", "", std::string("\x01\x80\0\0\0\0\0\0", 8), {1, 1, 0, 0}, false, true, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMeasurement file(c.Geg, c.Data);
        bool bVersion200 = false;
        bool bBinary = false;
        // Starts at a value no case expects, so an offset left unset shows.
        std::int64_t nOffset = -1;
        EXPECT_EQ(TWorkerLoadDorvik::DetermineEnabledOutputs(file.DataName, bVersion200, nOffset,
                                                             bBinary),
                  c.Present);
        EXPECT_EQ(bVersion200, c.Version200);
        EXPECT_EQ(bBinary, c.Binary);
        EXPECT_EQ(nOffset, c.Offset);
    }
}

TEST(DorvikLoader, RefusedFiles)
{
    struct TCase
    {
        const char *Name;
        std::string Geg;
        std::string Data;
        // Tells the two refusals apart: a format that is named but not read, and content that
        // makes no sense.
        bool Unsupported;
    };
    const std::string base = "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n";
    const TCase cases[] = {
        {"no header line", "", "0,0,1,2\n", false},
        {"empty file", "", "", false},
        {"other text format", base + "[Common]\nDataFileType=Unicode\n", "[SCOPE]\n", true},
        {"zero sample frequency", base + "[Horizontal]\nSampleFrequency=0\n", "[SCOPE]\n", false},
        {"sample frequency no number", base + "[Horizontal]\nSampleFrequency=fast\n", "[SCOPE]\n", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMeasurement file(c.Geg, c.Data);
        TLoad load;
        if (c.Unsupported) {
            EXPECT_THROW(load.Run(file.DataName), EJXDUnsupportedData);
        } else {
            EXPECT_THROW(load.Run(file.DataName), EJXDInvalidData);
        }
    }
}

TEST(DorvikLoader, Version200BinaryScaledToTheChannelRange)
{
    // Three records of eight values: 32768 + 100 r + c; no setting file.
    std::string data = Signature;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) {
            data += Le16(static_cast<std::uint16_t>(32768 + 100 * r + c));
        }
    }
    TMeasurement file("", data);
    TLoad load;
    load.Run(file.DataName);
    ASSERT_EQ(load.Results.size(), 8u);
    ASSERT_TRUE(load.Results[1]);
    EXPECT_FALSE(load.Results[4]);
    // 65536 codes span the default range of 0.4, with 32768 as zero. Column 1 of record 2 holds
    // 32768 + 201, which gives 201 * 0.4 / 65536, about 0.001227. One code is about 6.1e-6, so the
    // tolerance of 1e-9 catches a shift by a single code.
    const double step = 0.4 / 65536;
    const std::vector<double> values = SampleValuesOf(load.Results[1].Get());
    ASSERT_EQ(values.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(values[std::size_t(r)], (100 * r + 1) * step, 1e-9);
    }
    EXPECT_EQ(load.Results[1]->GetArray()->GetLow(), 0);
}

TEST(DorvikLoader, ChannelRangeGainAndUnit)
{
    const std::string geg = "[Ch1]\nSensitivity=0.5\nProbe x10=1\nUnitsGain=2\nUnitsOffset=1\n"
                            "Units=A\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n[Horizontal]\n"
                            "RecordLength=2\n";
    TMeasurement file(geg, "[SCOPE]\n0,0,3,0\n1,0,-1,0\n");
    {
        TLoad load;
        load.Run(file.DataName);
        double min;
        double max;
        ASSERT_TRUE(GetDataRange(load.Results[0].Get(), min, max, false));
        // Sensitivity 0.5 with the x10 probe gives -5 to 5; the unit's gain of 2 and offset of 1
        // turn this into -10 + 1 and 10 + 1.
        EXPECT_DOUBLE_EQ(min, -9);
        EXPECT_DOUBLE_EQ(max, 11);
        EXPECT_EQ(GetDataUnit(load.Results[0].Get()), u"A");
        // The text already holds values in the unit, so the gain is not applied to them again.
        EXPECT_EQ(SampleValuesOf(load.Results[0].Get()), (std::vector<double>{3, -1}));
    }
    TLoad load;
    load.Run(file.DataName, /*bUnGain=*/true);
    double min;
    double max;
    ASSERT_TRUE(GetDataRange(load.Results[0].Get(), min, max, false));
    EXPECT_DOUBLE_EQ(min, -5);
    EXPECT_DOUBLE_EQ(max, 5);
    // Taking the gain out reverses the conversion: (3 - 1) / 2 = 1 and (-1 - 1) / 2 = -1.
    EXPECT_EQ(SampleValuesOf(load.Results[0].Get()), (std::vector<double>{1, -1}));
}

TEST(DorvikLoader, PreTriggerRecordsAndTimeAxis)
{
    std::string data;
    // A binary record has four 16-bit values here, for two channels and two references, so 8
    // bytes.
    for (int r = 0; r < 1000; ++r) {
        data += Le16(std::uint16_t(r)) + Le16(0) + Le16(0) + Le16(0);
    }
    const std::string geg = "[Common]\nDataFileType=Binary\nMeasureMoment=2001-02-03 04:05:06\n"
                            "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n[Horizontal]\n"
                            "RecordLength=1000\nPostSamples=800\nSampleFrequency=1000\n";
    TMeasurement file(geg, data);
    TLoad load;
    load.Run(file.DataName);
    ASSERT_TRUE(load.Results[0]);
    // Index 0 is the trigger. Of 1000 records 800 come after it, so the first one lies 1000 - 800
    // = 200 before it.
    EXPECT_EQ(load.Results[0]->GetArray()->GetLow(), -200);
    EXPECT_EQ(load.Results[0]->GetArray()->GetLength(), 1000);
    TComPtr<IJXDataLinear> axis = GetLinearBase(load.Results[0].Get());
    ASSERT_TRUE(axis);
    EXPECT_DOUBLE_EQ(axis->GetDelta(), 0.001);
    EXPECT_NE(load.Results[0]->GetTimeStamp(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The hooks stay installed once set, so this flag decides whether an allocation counts. It and the
// maximum are atomic because a hook runs on whatever thread allocates.
std::atomic<bool> WatchAllocations{false};
std::atomic<std::size_t> LargestAllocation{0};

// Raises the maximum without a lock. A failed exchange loads the current value into seen: with
// size 300 and seen 100, another thread's 500 ends the loop and stays. It runs inside the
// allocator, so it must not allocate itself.
void NoteAllocation(const volatile void *, std::size_t size)
{
    if (WatchAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = LargestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !LargestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
}
void NoteFree(const volatile void *) {}
#endif

// The largest single allocation made while it lives (sanitizer builds only; 0 elsewhere).
class TAllocationWatch
{
public:
    TAllocationWatch()
    {
#if defined(__SANITIZE_ADDRESS__)
        static const int installed =
            __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
        (void)installed;
        // Cleared before the flag is set; the other way round could wipe an allocation already
        // counted.
        LargestAllocation = 0;
        WatchAllocations = true;
#endif
    }
    ~TAllocationWatch() { Stop(); }
    // Ends the watch and returns the largest size seen. A second call, as from the destructor,
    // changes nothing. Without the sanitizer the result is 0, so upper limits hold there without
    // having measured anything.
    std::size_t Stop()
    {
#if defined(__SANITIZE_ADDRESS__)
        WatchAllocations = false;
        return LargestAllocation.load();
#else
        return 0;
#endif
    }
};

// Reading buffers (64 KiB lines, 4 KiB headers) and small objects stay below this.
constexpr std::size_t SmallAllocation = 70000;

TEST(DorvikLoader, RecordCountBeyondTheFileAllocatesOnlyWhatItHolds)
{
    const std::string geg = "[Common]\nDataFileType=Binary\n[Ch1]\n[Ch2]\n[Mode]\n"
                            "MeasureMode=Ch1Ch2\n[Horizontal]\nRecordLength=100000000\n"
                            "PostSamples=-5\n";
    TMeasurement file(geg, std::string(1024, '\x11'));
    // Started after the files are written, so the texts built for them do not count.
    TAllocationWatch watch;
    TLoad load;
    load.Run(file.DataName);
    const std::size_t largest = watch.Stop();
    EXPECT_LT(largest, SmallAllocation);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_GT(largest, 0u); // the watch sees allocations
#endif
    ASSERT_TRUE(load.Results[1]);
    // The setting file claims 100000000 records, 800 MB, but 1024 bytes at 8 a record hold 128. A
    // negative PostSamples counts as none, so all 128 lie before the trigger and the first index
    // is -128.
    EXPECT_EQ(load.Results[1]->GetArray()->GetLength(), 128);
    EXPECT_EQ(load.Results[1]->GetArray()->GetLow(), -128);
}

// Damaged pairs either load within what the file holds or raise one of the program's
// errors; none crashes or allocates for records the file does not have.
TEST(DorvikLoader, DamagedFilesStayWithinTheirBytes)
{
    const std::string binary = "[Common]\nDataFileType=Binary\n[Ch1]\n[Ch2]\n[Mode]\n"
                               "MeasureMode=Ch1Ch2\nReferenceMode=Ref1Ref2\n";
    const std::string text = "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1Ch2\n";
    const struct
    {
        const char *Name;
        std::string Geg;
        std::string Data;
    } cases[] = {
        {"truncated signature", "", Signature.substr(0, 11)},
        {"signature and a partial record", "", Signature + "\x01\x02\x03"},
        {"binary without bytes", binary, ""},
        {"odd byte count", binary + "[Horizontal]\nRecordLength=7\n", std::string(13, '\xFF')},
        {"negative record length", binary + "[Horizontal]\nRecordLength=-5\n", std::string(64, 'a')},
        {"record length no number", binary + "[Horizontal]\nRecordLength=many\n", std::string(64, 'a')},
        {"huge post samples", binary + "[Horizontal]\nRecordLength=4\nPostSamples=1e300\n", std::string(64, 'a')},
        {"zero and odd sensitivities", binary + "[Ch1]\nSensitivity=0\nUnitsGain=0\n[Ch2]\nSensitivity=nan\nUnits=%%\n", std::string(64, 'a')},
        {"truncated setting file", "[Common]\nDataFileType=Bin", std::string(64, 'a')},
        {"text header only", text + "[Horizontal]\nRecordLength=100000000\n", "[SCOPE]"},
        {"text line of separators", text + "[Horizontal]\nRecordLength=100000000\n", "[SCOPE]\n" + std::string(5000, ',') + "\n"},
        {"text value no number", text, "[SCOPE]\n0,0,1,2\n0,0,x,2\n"},
        {"text lines ending in CR only", text, "[SCOPE]\r0,0,1,2\r"},
        {"text without setting file, one field", "", "[SCOPE]\n0\n"},
        {"text read to its end without a wanted output", "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=None\n", "[SCOPE]\n0,0,1,2\n"},
        {"measurement long before 1970 with pre-trigger records", "[Common]\nMeasureMoment=1010-01-02 03:04:05\n[Horizontal]\nRecordLength=4\nPostSamples=2\nSampleFrequency=1000\n" + text, "[SCOPE]\n0,0,1,2\n0,0,1,2\n"},
        {"text read to its end, first record line empty", "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n", "[SCOPE]\n\n0,0,1,2\n"},
        {"binary count beyond the text", binary + "[Horizontal]\nRecordLength=2000000000\n", "[SCOPE]\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TMeasurement file(c.Geg, c.Data);
        TAllocationWatch watch;
        TLoad load;
        // Either outcome passes. An exception outside the program's own Exception is not caught
        // here and fails the test.
        try {
            load.Run(file.DataName);
        } catch (const Exception &) {
        }
        // The limit grows with the content: the 5009 bytes of the case with the line of separators
        // allow 70000 + 20036.
        EXPECT_LT(watch.Stop(), SmallAllocation + 4 * c.Data.size());
        for (const TComPtr<IJXData> &result : load.Results) {
            if (result) {
                EXPECT_LE(std::size_t(result->GetArray()->GetLength()), c.Data.size());
            }
        }
    }
}

TEST(DorvikLoader, TextWithoutRecordLengthReadToItsEnd)
{
    std::string data = "[TRANS]\n";
    const int records = 2500000;
    data.reserve(std::size_t(records) * 10);
    for (int r = 0; r < records; ++r) {
        data += "0,0," + std::to_string(r % 1000) + "\n";
    }
    TMeasurement file("[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n", data);
    TLoad load;
    load.Run(file.DataName);
    ASSERT_TRUE(load.Results[0]);
    // With no RecordLength the count comes from the lines themselves, and it has to be right
    // before LoadAll is called.
    EXPECT_EQ(load.Results[0]->GetArray()->GetLength(), records);
    EXPECT_TRUE(load.Loader->LoadAll());
    EXPECT_EQ(GetDataValue(load.Results[0].Get(), records - 1), double((records - 1) % 1000));
    EXPECT_EQ(GetDataValue(load.Results[0].Get(), 1048576), double(1048576 % 1000));
}

} // namespace
} // namespace kelvara
