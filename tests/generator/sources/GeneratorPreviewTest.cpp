/*
 * Exercises the software signal block TIOSignalGenerator, and TSrcArbitrary as a source feeding
 * it, without any window. The fixture owns a block and a chunk stream over memory. Tests set
 * properties on the block, then read the data at output 0 or count the new-data announcements that
 * a change log recorded there. The save and load test sends the settings through the chunk stream
 * into a second block, so what is written and what is read back are checked separately.
 */
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "signals/ISink.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/JXSubData.h"
#include "data/arrays/TJXArray.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/sources/TIOSignalGenerator.h"
#include "generator/sources/TSrcArbitrary.h"
#include "instruments/TextTablesFixture.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/ISource2.h"
#include "signals/SignalTestSupport.h"
#include "signals/TCustomBaseOutput.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

using signal_test::TChangeLog;
using signal_test::TLog;
using TBytes = std::string;

// The settings record is stored under this chunk name; the load test reads it by that name and
// later overwrites it with a damaged one.
constexpr TFourChars SOGE = TFourChars::FromText("SOGE");

// Copies the value's bytes as they lie in memory, so joined results form a record without padding.
// The type decides the width: LE<std::int32_t>(2) gives 4 bytes, LE(1000.0) gives 8. The bytes
// come out little-endian on a little-endian machine.
template <class T>
TBytes LE(T value)
{
    TBytes bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The announcements of new data (bit 31) in a change log.
int NewDataCount(const TLog &log)
{
    int count = 0;
    for (const std::string &line : log) {
        // The change mask is the hexadecimal number after the last space of a line. A line ending
        // in " 80000001" counts, one ending in " 1" does not. Text there that is not hexadecimal
        // makes std::stoul throw, which fails the test.
        const auto changes = std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16);
        count += (changes & 0x80000000u) != 0 ? 1 : 0;
    }
    return count;
}

// Tests use the raw pointer Block throughout; BlockRef holds the reference that goes with it, so
// Block is good only while BlockRef is set.
struct GeneratorPreviewTest : TextTablesFixture
{
    GeneratorPreviewTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        RegisterRangeVariantType();
        Block = CreateObject<TIOSignalGenerator>();
        BlockRef = TComPtr<IInterface>(Block->Self());
    }
    ~GeneratorPreviewTest() override
    {
        // The block goes first, then the chunk stream. The memory stream beneath goes last,
        // because members are destroyed after this body has run.
        BlockRef = nullptr;
        IFF->Free();
    }

    TCustomBaseOutput &Output() { return *Block->GetOutputObj(0); }
    // Asks the output anew at each call, so a test sees the data that belongs to the settings of
    // that moment.
    TComPtr<IJXData> Data() { return Query<ISource2>(static_cast<ISource *>(&Output()))->GetData(); }
    bool Enabled(std::string_view item)
    {
        return Block->InterfaceItems().InterfaceItemOf(item)->GetEnabled();
    }
    // The announcements of new data on the output while `body` runs.
    template <class F>
    int NewBlocks(F body)
    {
        TLog log;
        {
            // The listener lives in the inner scope: changes outside the body are not recorded,
            // and the log outlives the listener that writes to it.
            TChangeLog listener(static_cast<ISource *>(&Output()), log);
            body();
        }
        return NewDataCount(log);
    }

    // Declared before IFF, whose creation in the constructor takes the address of this stream.
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOSignalGenerator *Block = nullptr;
    TComPtr<IInterface> BlockRef;
};

TEST_F(GeneratorPreviewTest, TheArbitrarySourceNamesItself)
{
    TSrcArbitrary *source = CreateObject<TSrcArbitrary>();
    const TComPtr<IInterface> hold = source->Self();
    EXPECT_EQ(source->GetName(), UITexts.GetItem(0x10003D));
    EXPECT_EQ(source->GetDescription(), UITexts.GetItem(0x1003FE));
    EXPECT_EQ(source->GetImageIndex(), 10);
    EXPECT_EQ(source->GetClassGUID(), TSrcArbitrary::ClassGUID());
    EXPECT_TRUE(Query<ISource2Internal>(hold));
}

TEST_F(GeneratorPreviewTest, ANewBlockMakesOneCompleteBlockOfItsLength)
{
    const TComPtr<IJXData> data = Data();
    ASSERT_TRUE(data);
    EXPECT_EQ(GetDataBlockType(data.Get()), dbtBlock);
    // With 1000000 samples and 10000 periods per unit of time, one period takes 100 samples, so
    // these 10000 samples hold 100 periods.
    EXPECT_EQ(data->GetArray()->GetLength(), 10000);
    EXPECT_EQ(Block->GetFrequency(), 10000);
    EXPECT_EQ(Block->GetAmplitude(), 10);
    EXPECT_EQ(Block->GetSampleFrequency(), 1000000);
    EXPECT_EQ(Block->GetResolution(), 0);
    EXPECT_FALSE(Block->InterfaceItems().InterfaceItemOf("Resolution")->GetVisible());
    EXPECT_EQ(Block->GetName(), UITexts.GetItem(0x100052));
    EXPECT_EQ(Block->GetImageIndex(), 94);
    EXPECT_TRUE(Query<ISignalGenerator>(BlockRef));
}

TEST_F(GeneratorPreviewTest, SettersClampAndAnEqualValueMakesNoBlock)
{
    struct TCase
    {
        const char *Name;
        std::function<void()> Set;
        std::function<double()> Get;
        double Expected;
    };
    // Phase wraps round instead of stopping at a limit: 1.25 becomes 0.25 and -0.25 becomes 0.75.
    // The other values stop at their nearest bound. The cases share one block and run in order.
    const TCase cases[] = {
        {"frequency 0", [&] { Block->SetFrequency(0); }, [&] { return Block->GetFrequency(); }, 0.01},
        {"phase 1.25", [&] { Block->SetPhase(1.25); }, [&] { return Block->GetPhase(); }, 0.25},
        {"phase -0.25", [&] { Block->SetPhase(-0.25); }, [&] { return Block->GetPhase(); }, 0.75},
        {"amplitude 5000", [&] { Block->SetAmplitude(5000); }, [&] { return Block->GetAmplitude(); }, 1000},
        {"offset -5000", [&] { Block->SetOffset(-5000); }, [&] { return Block->GetOffset(); }, -1000},
        {"symmetry 2", [&] { Block->SetSymmetry(2); }, [&] { return Block->GetSymmetry(); }, 1},
        {"sample frequency 0", [&] { Block->SetSampleFrequency(0); },
         [&] { return Block->GetSampleFrequency(); }, 0.01},
        {"data length 1", [&] { Block->SetDataLength(1); },
         [&] { return static_cast<double>(Block->GetDataLength()); }, 2},
        {"resolution 2", [&] { Block->SetResolution(2); },
         [&] { return static_cast<double>(Block->GetResolution()); }, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Counts on the value before the case being different from Expected; the amplitude, for
        // instance, goes from 10 to 1000. A case that started at its expected value would announce
        // nothing here.
        EXPECT_EQ(NewBlocks(c.Set), 1);
        EXPECT_DOUBLE_EQ(c.Get(), c.Expected);
        EXPECT_EQ(NewBlocks(c.Set), 0); // the same value again after clamping
    }
    // NaN is unequal to everything, itself included, so a test for an equal value cannot stop it;
    // the setter has to refuse it. The 0.01 checked next was left by the first case.
    EXPECT_EQ(NewBlocks([&] { Block->SetFrequency(std::nan("")); }), 0);
    EXPECT_EQ(Block->GetFrequency(), 0.01);
    EXPECT_EQ(NewBlocks([&] { Block->SetFixedRange(true); }), 0);
}

TEST_F(GeneratorPreviewTest, NoiseDisablesFrequencyAndPhase)
{
    Block->SetSignalType(TSignalTypeSoft::ssNoise);
    EXPECT_FALSE(Enabled("Frequency"));
    EXPECT_FALSE(Enabled("Phase"));
    // Going back to a periodic type must enable both items again; a setter that could only disable
    // them would pass the checks above.
    Block->SetSignalType(TSignalTypeSoft::ssTriangle);
    EXPECT_TRUE(Enabled("Frequency"));
    EXPECT_TRUE(Enabled("Phase"));
    EXPECT_EQ(Block->GetSignalType(), TSignalTypeSoft::ssTriangle);
}

TEST_F(GeneratorPreviewTest, HeldChangesGiveOneBlock)
{
    EXPECT_EQ(NewBlocks([&] {
                  Block->HoldChanges(false);
                  for (int i = 1; i <= 10; ++i) {
                      // The last round sets 10000, the frequency the block started with, so it is
                      // the length going from 10000 to 500 that leaves a lasting change to
                      // announce.
                      Block->SetFrequency(1000.0 * i);
                  }
                  Block->SetDataLength(500);
                  Block->ReleaseChanges();
              }),
              1);
    EXPECT_EQ(Data()->GetArray()->GetLength(), 500);
}

TEST_F(GeneratorPreviewTest, TheSettingsRecordIsSavedAndLoadedBack)
{
    Block->HoldChanges(false);
    Block->SetSignalType(TSignalTypeSoft::ssBlock);
    Block->SetFrequency(1000);
    Block->SetPhase(0.25);
    Block->SetAmplitude(2);
    Block->SetOffset(0.5);
    Block->SetSymmetry(0.3);
    Block->SetResolution(12);
    Block->SetFixedRange(true);
    Block->SetDataLength(5000);
    Block->SetSampleFrequency(5000);
    Block->ReleaseChanges();

    PChunkItem chunk = IFF->Root();
    bool parent = true;
    (void)Block->SaveToIFFStream(IFF, chunk, parent, 0);
    TIFFHelper fields(IFF, chunk);
    // The size comes from the stored chunk, not from the expected record, so a record that is too
    // long or too short fails the comparison below.
    TBytes record(fields.GetSize(SOGE), '\0');
    ASSERT_TRUE(fields.Read(SOGE, record.data(), static_cast<std::uint32_t>(record.size())));
    // The record holds 56 bytes. Phase is stored in degrees, 0.25 x 360 = 90, and a true fixed
    // range as -1. Data length and sample frequency are not in it, yet both come back after
    // loading, so they are kept outside this record.
    EXPECT_EQ(record,
              LE<std::int32_t>(2) + LE<std::int32_t>(0) + LE(1000.0) + LE(90.0) + LE(2.0)
                  + LE(0.5) + LE(0.3) + LE<std::int32_t>(12) + LE<std::int32_t>(-1));

    TIOSignalGenerator *fresh = CreateObject<TIOSignalGenerator>();
    const TComPtr<IInterface> hold = fresh->Self();
    // Differs from the saved 12, so the check further down can tell whether loading touches the
    // resolution.
    fresh->SetResolution(8);
    int blocks = 0;
    {
        TLog log;
        TChangeLog listener(static_cast<ISource *>(fresh->GetOutputObj(0)), log);
        (void)fresh->LoadFromIFFStream(IFF, chunk, 0);
        blocks = NewDataCount(log);
    }
    // Loading changes many settings but must announce new data once, as a held group of changes
    // does.
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(fresh->GetSignalType(), TSignalTypeSoft::ssBlock);
    EXPECT_EQ(fresh->GetFrequency(), 1000);
    EXPECT_DOUBLE_EQ(fresh->GetPhase(), 0.25);
    EXPECT_EQ(fresh->GetAmplitude(), 2);
    EXPECT_EQ(fresh->GetOffset(), 0.5);
    EXPECT_EQ(fresh->GetSymmetry(), 0.3);
    EXPECT_TRUE(fresh->GetFixedRange());
    EXPECT_EQ(fresh->GetDataLength(), 5000);
    EXPECT_EQ(fresh->GetSampleFrequency(), 5000);
    EXPECT_EQ(fresh->GetResolution(), 8); // not read back
    const TComPtr<IJXData> data =
        Query<ISource2>(static_cast<ISource *>(fresh->GetOutputObj(0)))->GetData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetArray()->GetLength(), 5000);

    // A damaged record: numbers that are not finite leave the settings as they are.
    const TBytes damaged = LE<std::int32_t>(1) + LE<std::int32_t>(0) + LE(std::nan("")) + LE(90.0)
                           + LE(std::numeric_limits<double>::infinity()) + LE(0.5) + LE(std::nan("")) + LE<std::int32_t>(12)
                           + LE<std::int32_t>(0);
    (void)fields.Write(SOGE, damaged.data(), static_cast<std::uint32_t>(damaged.size()), true);
    (void)fresh->LoadFromIFFStream(IFF, chunk, 0);
    // Fields are judged one by one: the type (1) and the fixed range (0) are taken from the
    // damaged record, while frequency, amplitude and symmetry keep 1000, 2 and 0.3.
    EXPECT_EQ(fresh->GetSignalType(), TSignalTypeSoft::ssTriangle);
    EXPECT_EQ(fresh->GetFrequency(), 1000);
    EXPECT_EQ(fresh->GetAmplitude(), 2);
    EXPECT_EQ(fresh->GetSymmetry(), 0.3);
    EXPECT_FALSE(fresh->GetFixedRange());
}

TEST_F(GeneratorPreviewTest, WithAnInputTheInputGivesTheTimeAxis)
{
    // A source of 100 samples over a millisecond axis.
    TSrcArbitrary *source = CreateObject<TSrcArbitrary>();
    const TComPtr<IInterface> sourceRef = source->Self();
    TComPtr<TJXDataNumeric> values = CreateNumericData(vtFloat64, u"V", 0);
    values->SetArray(TJXArray::Create(vtFloat64, 100, 0));
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    // The axis covers all 100 values in steps of 0.001, so the source spans 0.1 on its time axis.
    values->SetBase(SubData(axis.Get(), 0, 100, sbmKeep));
    source->SetData(values.Get());
    ASSERT_EQ(Query<ISink>(BlockRef)->ConnectSource(Query<ISource>(sourceRef).Get()), 0);
    // The input's 100 samples replace the block's own length of 10000. A later change of amplitude
    // makes new data but keeps that length.
    EXPECT_EQ(Data()->GetArray()->GetLength(), 100);
    EXPECT_EQ(NewBlocks([&] { Block->SetAmplitude(3); }), 1);
    EXPECT_EQ(Data()->GetArray()->GetLength(), 100);
    (void)Query<ISink>(BlockRef)->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
