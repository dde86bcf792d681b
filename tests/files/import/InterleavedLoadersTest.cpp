/*
 * Feeds small binary streams and text files with known numbers to two reading workers and checks
 * the values, flags, ranges and times that come out. A reader first gets its source, channel
 * count, types and lengths, then Reset; after that a Process call takes the next block, at most
 * the set data length in records. Its argument lists one slot per channel, from the first on: a
 * null entry marks an unwanted channel, and the list may be shorter than the channel count. The
 * position carries over between calls until Reset, so later calls in a test build on earlier ones.
 */
#include "files/import/InterleavedLoaders.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// Copies the raw elements out, so the result does not change when the slot is refilled. Nothing is
// converted: T must have the element type set for that channel, or memcpy takes the wrong number
// of bytes. The data must not be null.
template <class T>
std::vector<T> Values(IJXData *data)
{
    TComPtr<IArrayNew> array = data->GetArray();
    std::vector<T> values(static_cast<std::size_t>(array->GetLength()));
    // memcpy needs valid pointers even for zero bytes, so an empty array skips it.
    if (!values.empty()) {
        std::memcpy(values.data(), array->GetDataPointer(), values.size() * sizeof(T));
    }
    return values;
}

// Owns a worker made by CreateObject.
template <class T>
struct TWorker
{
    // Meant as a local variable: a copy would hold the same pointer and Free the worker a second
    // time.
    T *W = CreateObject<T>();
    ~TWorker() { W->Free(); }
    T *operator->() const { return W; }
};

// Four 16-bit channels per record; value of record r, channel c is 100 r + c.
TMemoryStream *FourChannelStream(std::int32_t records, std::int32_t header)
{
    // The stream is left at its end, so a test can append bytes after the last record. A record
    // takes 4 * 2 = 8 bytes; 5 records behind a header of 3 make 43.
    auto *stream = new TMemoryStream();
    // The filler makes a wrong start offset visible: read from byte 0, the first value would be
    // 0xEEEE, not 0.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header), 0xEE);
    stream->WriteBuffer(bytes.data(), header);
    for (std::int32_t r = 0; r < records; ++r) {
        for (std::uint16_t c = 0; c < 4; ++c) {
            const auto value = static_cast<std::uint16_t>(100 * r + c);
            stream->WriteBuffer(&value, 2);
        }
    }
    return stream;
}

// The count is set before the fill, which covers the type entries that exist at that moment. The
// offset of 3 bytes matches the header length the callers give their streams. Blocks have 3
// records unless a test changes the length afterwards.
void SetUpBinary(TWorkerLoadInterleavedBinary *reader, TStream *stream, std::int64_t total)
{
    reader->SetStream(stream, true);
    reader->SetStartOffset(3);
    reader->SetDataCount(4);
    std::fill(reader->Types().begin(), reader->Types().end(), vtUInt16);
    reader->SetTotalDataLength(total);
    reader->SetDataLength(3);
    reader->Reset();
}

// Five records in blocks of 3 arrive as 3 and then 2. The low index runs on across blocks, 0 and
// then 3, and the flags are 1 for the first block and 7 for the last.
TEST(InterleavedBinary, WantedChannelsReadInBlocksUntilTheEnd)
{
    TWorker<TWorkerLoadInterleavedBinary> reader;
    SetUpBinary(reader.W, FourChannelStream(5, 3), 5);
    TComPtr<IJXData> ch0;
    TComPtr<IJXData> ch2;
    std::vector<PIJXData> slots{&ch0, nullptr, &ch2, nullptr};

    reader->Process(slots);
    EXPECT_EQ(Values<std::uint16_t>(ch0.Get()), (std::vector<std::uint16_t>{0, 100, 200}));
    EXPECT_EQ(Values<std::uint16_t>(ch2.Get()), (std::vector<std::uint16_t>{2, 102, 202}));
    EXPECT_EQ(ch0->GetFlags(), 1u);
    EXPECT_EQ(ch0->GetArray()->GetLow(), 0);

    reader->Process(slots);
    EXPECT_EQ(Values<std::uint16_t>(ch2.Get()), (std::vector<std::uint16_t>{302, 402}));
    EXPECT_EQ(ch2->GetFlags(), 7u);
    EXPECT_EQ(ch2->GetArray()->GetLow(), 3);
    EXPECT_EQ(reader->ReadCount(), 5);

    // With all 5 records read, a further call empties the slots, so the previous block cannot be
    // taken for new data.
    reader->Process(slots);
    EXPECT_FALSE(ch0);
    EXPECT_FALSE(ch2);

    // Only the last channel wanted: one read straight into its array.
    reader->Reset();
    TComPtr<IJXData> ch3;
    std::vector<PIJXData> last{nullptr, nullptr, nullptr, &ch3};
    reader->SetDataLength(5);
    reader->Process(last);
    EXPECT_EQ(Values<std::uint16_t>(ch3.Get()),
              (std::vector<std::uint16_t>{3, 103, 203, 303, 403}));
}

TEST(InterleavedBinary, ShortStreamEndsAtItsLastWholeRecord)
{
    TWorker<TWorkerLoadInterleavedBinary> reader;
    TMemoryStream *stream = FourChannelStream(2, 3);
    // Behind the header lie 2 * 8 + 3 = 19 bytes: two whole records, and 3 bytes that are dropped.
    stream->WriteBuffer("\1\2\3", 3); // a partial record
    SetUpBinary(reader.W, stream, 1000000000);
    // 100000000 records of 8 bytes would be 800 MB, so the block has to follow what the stream
    // holds, not the length asked for.
    reader->SetDataLength(100000000);
    TComPtr<IJXData> ch1;
    std::vector<PIJXData> slots{nullptr, &ch1};
    reader->Process(slots);
    EXPECT_EQ(Values<std::uint16_t>(ch1.Get()), (std::vector<std::uint16_t>{1, 101}));
    // 5 marks a block that is first and last at once, although the stated total is far from
    // reached.
    EXPECT_EQ(ch1->GetFlags(), 5u);
    reader->Process(slots);
    EXPECT_FALSE(ch1);
}

TEST(InterleavedBinary, ReadingBeyondTheTotalIsRefused)
{
    TWorker<TWorkerLoadInterleavedBinary> reader;
    SetUpBinary(reader.W, FourChannelStream(4, 3), 4);
    TComPtr<IJXData> ch0;
    std::vector<PIJXData> slots{&ch0};
    reader->SetDataLength(4);
    reader->Process(slots);
    // Four records are already read, so a total of 2 leaves 2 - 4 = -2. The slot still holds the
    // earlier block at this point and is empty after the throw.
    reader->SetTotalDataLength(2);
    EXPECT_THROW(reader->Process(slots), EJXDNegativeLength);
    EXPECT_FALSE(ch0);
}

// With equal limits an integer type reports its full range, while a float gives data without a
// range. Limits that differ are reported as given, for integers too.
TEST(InterleavedBinary, ResultKindByRangeAndType)
{
    struct TCase
    {
        TJXVarType Type;
        double Min, Max;
        bool Ranged;
        double WantMin, WantMax;
    };
    const TCase cases[] = {
        {vtUInt16, 0, 0, true, 0, 65535},
        {vtInt8, 0, 0, true, -128, 127},
        {vtUInt64, 0, 0, true, 0, 18446744073709551615.0},
        {vtInt16, -0.2, 0.2, true, -0.2, 0.2},
        {vtFloat32, 0, 0, false, 0, 0},
        {vtFloat64, 0, 5, true, 0, 5},
    };
    for (const TCase &c : cases) {
        TWorker<TWorkerLoadInterleavedBinary> reader;
        auto *stream = new TMemoryStream();
        // One record of the widest type here takes 8 bytes, so 16 are enough for each case.
        const std::uint8_t zeros[16] = {};
        stream->WriteBuffer(zeros, 16);
        reader->SetStream(stream, true);
        reader->SetDataCount(1);
        reader->Types()[0] = c.Type;
        reader->Mins()[0] = c.Min;
        reader->Maxs()[0] = c.Max;
        reader->Units()[0] = u"A";
        reader->SetTotalDataLength(1);
        reader->SetDataLength(1);
        reader->Reset();
        TComPtr<IJXData> out;
        std::vector<PIJXData> slots{&out};
        reader->Process(slots);
        SCOPED_TRACE(int(c.Type));
        ASSERT_TRUE(out);
        TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(out);
        EXPECT_EQ(bool(ranged), c.Ranged);
        if (ranged) {
            EXPECT_EQ(ranged->GetMin(), c.WantMin);
            EXPECT_EQ(ranged->GetMax(), c.WantMax);
        }
        EXPECT_EQ(Query<IJXDataNumeric>(out)->GetUnit(), u"A");
    }
}

// With a step of 0.5, low index -2 lies 1 before the base's time, and the second block, at -2 + 3
// = 1, lies 0.5 after it. Time stamps therefore count billionths of the delta's unit: -1000000000
// and +500000000.
TEST(InterleavedBinary, BlocksStandOnTheirPartOfTheBaseWithItsTime)
{
    TWorker<TWorkerLoadInterleavedBinary> reader;
    SetUpBinary(reader.W, FourChannelStream(5, 3), 5);
    TComPtr<TJXDataLinear> base = NewData<TJXDataLinear>(true);
    base->SetDelta(0.5);
    base->SetTimeStamp(1000000000000);
    reader->SetBase(base);
    reader->SetLowIndex(-2);
    reader->Reset();
    TComPtr<IJXData> ch0;
    std::vector<PIJXData> slots{&ch0};
    reader->Process(slots);
    EXPECT_EQ(ch0->GetArray()->GetLow(), -2);
    EXPECT_EQ(ch0->GetTimeStamp(), 1000000000000 - 1000000000);
    TComPtr<IJXData> part = ch0->GetBase();
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetArray()->GetLow(), -2);
    EXPECT_EQ(part->GetArray()->GetLength(), 3);
    EXPECT_EQ(part->GetFlags() & 6u, 0u);
    reader->Process(slots);
    EXPECT_EQ(ch0->GetTimeStamp(), 1000000000000 + 500000000);
    EXPECT_EQ(ch0->GetBase()->GetFlags() & 4u, 4u);
}

// Keeps the folder object beside the path, so that it lives as long as the test uses the name.
struct TTextFile
{
    TTemporaryFolder Folder;
    WideString Name;
    explicit TTextFile(const std::string &text)
    {
        const auto path = Folder / "data.txt";
        TTemporaryFolder::WriteFile(path, text);
        Name = Utf8ToWide(path.string());
    }
};

// One block covers the whole total, so a single Process call can read everything; the total must
// fit in 32 bits. Start offset and skipped columns are left alone: a test sets them before this
// call, which ends with Reset.
void SetUpText(TWorkerLoadInterleavedASCII *reader,
               const WideString &fileName,
               std::int32_t channels,
               std::int64_t total)
{
    reader->SetFileName(fileName);
    reader->SetDataCount(channels);
    std::fill(reader->Types().begin(), reader->Types().end(), vtFloat32);
    reader->SetTotalDataLength(total);
    reader->SetDataLength(static_cast<std::int32_t>(total));
    reader->Reset();
}

TEST(InterleavedText, EmptyAndMissingFieldsReadAsZero)
{
    // Row 1 has an empty second field and a carriage return that must not spoil the 2; row 2 ends
    // after one field; row 3 has a fourth field that three channels leave unread.
    TTextFile file("1.5,,2\r\n1.5\n-3e1,4,5,6\n");
    TWorker<TWorkerLoadInterleavedASCII> reader;
    SetUpText(reader.W, file.Name, 3, 3);
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
    TComPtr<IJXData> c;
    std::vector<PIJXData> slots{&a, &b, &c};
    reader->Process(slots);
    EXPECT_EQ(Values<float>(a.Get()), (std::vector<float>{1.5f, 1.5f, -30.0f}));
    EXPECT_EQ(Values<float>(b.Get()), (std::vector<float>{0.0f, 0.0f, 4.0f}));
    EXPECT_EQ(Values<float>(c.Get()), (std::vector<float>{2.0f, 0.0f, 5.0f}));
    EXPECT_EQ(a->GetFlags(), 5u);
    EXPECT_TRUE(reader->IsEndOfFile());
}

TEST(InterleavedText, SkippedColumnsAndHeaderLines)
{
    TTextFile file("header\nx,y,1,2,3\nx,y,4,5,6\n");
    TWorker<TWorkerLoadInterleavedASCII> reader;
    // Here the offset counts lines, not bytes as in the binary reader: 1 passes over "header".
    reader->SetStartOffset(1);
    // Takes the columns x and y out of the count, so channel 0 is the third column.
    reader->AddSkipGap(0);
    reader->AddSkipGap(1);
    SetUpText(reader.W, file.Name, 3, 2);
    TComPtr<IJXData> first;
    TComPtr<IJXData> third;
    std::vector<PIJXData> slots{&first, nullptr, &third};
    reader->Process(slots);
    EXPECT_EQ(Values<float>(first.Get()), (std::vector<float>{1.0f, 4.0f}));
    EXPECT_EQ(Values<float>(third.Get()), (std::vector<float>{3.0f, 6.0f}));

    // Only the first column: the whole line is the number.
    TWorker<TWorkerLoadInterleavedASCII> single;
    TTextFile one("7.25\n8\n");
    SetUpText(single.W, one.Name, 1, 2);
    std::vector<PIJXData> firstOnly{&first};
    single->Process(firstOnly);
    EXPECT_EQ(Values<float>(first.Get()), (std::vector<float>{7.25f, 8.0f}));
}

TEST(InterleavedText, EmptyLineShortensTheBlock)
{
    std::string text;
    for (int r = 0; r < 10; ++r) {
        text += std::to_string(r) + "," + std::to_string(-r) + "\n";
    }
    // The empty line ends the block at 10 of the 20 rows asked for, and the row behind it is not
    // in the block. The arrays are cut to 10 rather than filled up with zeros.
    text += "\n1,1\n";
    TTextFile file(text);
    TWorker<TWorkerLoadInterleavedASCII> reader;
    SetUpText(reader.W, file.Name, 2, 20);
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
    std::vector<PIJXData> slots{&a, &b};
    reader->Process(slots);
    EXPECT_EQ(a->GetArray()->GetLength(), 10);
    EXPECT_EQ(b->GetArray()->GetLength(), 10);
    EXPECT_EQ(Values<float>(b.Get())[9], -9.0f);
    EXPECT_EQ(reader->ReadCount(), 10);
}

// The first field parses, yet its slot ends up empty too: a failure in one channel drops the whole
// block.
TEST(InterleavedText, FieldThatIsNoNumberRaisesAndClearsTheSlots)
{
    TTextFile file("1,abc\n");
    TWorker<TWorkerLoadInterleavedASCII> reader;
    SetUpText(reader.W, file.Name, 2, 1);
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
    std::vector<PIJXData> slots{&a, &b};
    EXPECT_THROW(reader->Process(slots), Exception);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

} // namespace
} // namespace kelvara
