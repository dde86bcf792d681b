/*
 * Compares device records byte by byte with strings built by hand, and walks the demo enumerators
 * through their positions. The helpers write numbers, zero runs and identifiers in the order of
 * the record's fields, so a moved or resized field shows up as a difference. The enumerator tests
 * fetch such records as raw buffers and then run tables of next, skip, reset and clone steps.
 */
#include "instruments/devices/DeviceRecords.h"

#include "instruments/TextTablesFixture.h"
#include "instruments/devices/TEnumDeviceDemo.h"

#include <cstring>
#include <string>

namespace kelvara::test {
namespace {

std::string LE32(std::uint32_t v)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Takes the lowest byte first whatever the host's byte order: 376 = 0x178 becomes 78 01 00
        // 00.
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    return bytes;
}

std::string Zeros(std::size_t n)
{
    return std::string(n, '\0');
}

template <class T>
std::string BytesOf(const T &value)
{
    // Copies the whole object with any padding, so the record's layout in memory has to be exactly
    // the expected one.
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// {97A833CD-9A43-451B-8AEF-A15DE5606AF0} in its binary form.
const std::string BaseInstrumentGUIDBytes =
    "\xCD\x33\xA8\x97\x43\x9A\x1B\x45\x8A\xEF\xA1\x5D\xE5\x60\x6A\xF0";
// {05C48B71-1481-404A-B810-B81763652CE3}
const std::string DemoGUIDBytes = "\x71\x8B\xC4\x05\x81\x14\x4A\x40\xB8\x10\xB8\x17\x63\x65\x2C\xE3";

TEST(DeviceRecords, BaseInstrumentRecordByteForByte)
{
    // The record starts with its own size. In the identifier the first three groups are stored low
    // byte first and the last eight bytes as written. The 2 zero bytes after the 10 bring the next
    // number from offset 638 to 640, a multiple of 4.
    const std::string expected = LE32(676) + LE32(0) + LE32(1) + BaseInstrumentGUIDBytes
                                 + LE32(0) + LE32(0) + LE32(0) + LE32(0) + "nothing"
                                 + Zeros(64 - 7) + "nothing" + Zeros(1) + Zeros(512) + Zeros(10)
                                 + Zeros(2) + LE32(0) + Zeros(32);
    ASSERT_EQ(expected.size(), 676u);
    EXPECT_EQ(BytesOf(MakeBaseInstrumentRecord()), expected);
}

TEST(DeviceRecords, NamesAreWindows1252CutToTheirFields)
{
    const std::u16string longName(70, u'x');
    const TDeviceInstrument record =
        MakeDeviceInstrument(CombinedInstrumentDeviceGUID, 2, 0, 7, longName, u"Kombiniert\u00e9", 3);
    // A name that fills its field has no terminating zero, so the fields are read with explicit
    // lengths here.
    EXPECT_EQ(std::string(record.DeviceBase.sName, 64), std::string(64, 'x'));
    EXPECT_EQ(std::string(record.DeviceBase.sNameShort, 8), "Kombinie");
    EXPECT_EQ(record.DeviceBase.dwSerialNumber, 7u);
    EXPECT_EQ(record.dwChannelCount, 3u);

    // Left uninitialised, so the five zeros after the text must come from the call. The three
    // characters take one byte each; the euro sign is 0x80 in Windows-1252.
    char field[8];
    SetAnsiField(field, sizeof field, u"\u00e9t\u20ac");
    EXPECT_EQ(std::string(field, 8), std::string("\xE9t\x80") + Zeros(5));
}

using DemoEnumeratorTest = TextTablesFixture;

TEST_F(DemoEnumeratorTest, RecordOfTheDemonstrationOscilloscope)
{
    TComPtr<IEnumDevice> enumerator(new TEnumDeviceDemo());
    std::unique_ptr<std::byte[]> records;
    // Starts at a value that cannot be right, so the test fails if Next does not write the count.
    std::uint32_t fetched = 99;
    ASSERT_EQ(enumerator->Next(1, records, &fetched), S_OK);
    ASSERT_EQ(fetched, 1u);
    // Here the size stands third. The identifier and eight numbers take 48 bytes, the names 64 +
    // 8, and the last text 256, which gives 376.
    const std::string expected = DemoGUIDBytes + LE32(1) + LE32(2) + LE32(376) + LE32(2)
                                 + LE32(0xFFFFFFFF) + LE32(0) + LE32(6) + LE32(0)
                                 + "Demo oscilloscope" + Zeros(64 - 17) + "Demo" + Zeros(4)
                                 + "empty" + Zeros(256 - 5);
    ASSERT_EQ(expected.size(), 376u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(records.get()), 376), expected);

    TComPtr<IEnumDevice> generator(new TEnumDeviceDemoFG());
    // The count may be left out when one record is asked for. The buffer of the first enumerator
    // is replaced by the new one.
    ASSERT_EQ(generator->Next(1, records, nullptr), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(records.get()), 256),
              "empty" + Zeros(251));
}

TEST(DemoEnumerator, NextSkipResetAndCloneCountPositions)
{
    struct TStep
    {
        char Op; // N next, S skip, R reset, C continue on a clone
        std::uint32_t Count;
        HRESULT Result;
        std::uint32_t Fetched;
        // Index of the last record passed: -1 before the first, 0 once the single demo record has
        // been taken or skipped.
        std::int32_t IndexAfter;
    };
    struct TCase
    {
        const char *Name;
        std::vector<TStep> Steps;
    };
    // A request for more than is left takes the rest and returns S_FALSE, while a request for none
    // succeeds and does not move. The huge counts would be negative as signed 32-bit numbers, so
    // they show that the position is not computed by a plain signed addition.
    const TCase cases[] = {
        {"next one, then nothing left",
         {{'N', 1, S_OK, 1, 0}, {'N', 1, S_FALSE, 0, 0}}},
        {"next five", {{'N', 5, S_FALSE, 1, 0}}},
        {"next none", {{'N', 0, S_OK, 0, -1}}},
        {"skip one then next", {{'S', 1, S_OK, 0, 0}, {'N', 1, S_FALSE, 0, 0}}},
        {"skip three", {{'S', 3, S_FALSE, 0, 0}}},
        {"huge counts take what is left",
         {{'N', 0x80000000u, S_FALSE, 1, 0}, {'R', 0, S_OK, 0, -1},
          {'S', 0xFFFFFFFFu, S_FALSE, 0, 0}}},
        {"reset starts over", {{'N', 1, S_OK, 1, 0}, {'R', 0, S_OK, 0, -1}, {'N', 1, S_OK, 1, 0}}},
        {"clone keeps the position",
         {{'N', 1, S_OK, 1, 0}, {'C', 0, S_OK, 0, 0}, {'N', 1, S_FALSE, 0, 0},
          {'R', 0, S_OK, 0, -1}, {'N', 1, S_OK, 1, 0}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Kept beside the interface pointer, which owns the object, because the index is read
        // through the concrete class.
        auto *current = new TEnumDeviceDemo();
        TComPtr<IEnumDevice> hold(current);
        for (const TStep &step : c.Steps) {
            std::unique_ptr<std::byte[]> records;
            // Stays 0 for steps other than next, as the table expects.
            std::uint32_t fetched = 0;
            HRESULT result = S_OK;
            switch (step.Op) {
            case 'N':
                result = hold->Next(step.Count, records, &fetched);
                // A buffer is handed out exactly when at least one record was fetched.
                EXPECT_EQ(records != nullptr, step.Fetched > 0);
                break;
            case 'S':
                result = hold->Skip(step.Count);
                break;
            case 'R':
                result = hold->Reset();
                break;
            default: {
                TComPtr<IEnumDevice> clone;
                result = hold->Clone(clone);
                // The steps go on with the clone, and the assignment below releases the enumerator
                // it came from. The clone must therefore carry its own position and not depend on
                // the first object.
                current = static_cast<TEnumDeviceDemo *>(clone.Get());
                hold = clone;
            }
            }
            EXPECT_EQ(result, step.Result);
            EXPECT_EQ(fetched, step.Fetched);
            EXPECT_EQ(current->Index(), step.IndexAfter);
        }
    }
}

} // namespace
} // namespace kelvara::test
