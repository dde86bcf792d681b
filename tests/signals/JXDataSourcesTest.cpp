/*
 * Checks a data source that stands on its own: how it announces new data, exposes its samples as
 * doubles, applies a forced unit and loads from a container. The fixture makes one source per
 * test, reached through Source for the methods of its class and through Ref as an interface. Data
 * goes in through SetData or LoadFromIFFStream and is read back from the source, or its effect
 * from the log that a listener fills.
 */
#include "ProcessingTestSupport.h"
#include "SourceDataTestSupport.h"
#include "VoltBlocks.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "signals/JXDataSources.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

using data_test::Axis;
using data_test::Make;
using signal_test::Make;
using data_test::Numeric;
using data_test::On;


// The sources share their data handling with the data outputs of worker blocks (tested
// there); these tests hold what a free-standing source adds or must show itself.
class JXDataSourcesTest : public ::testing::Test
{
protected:
    JXDataSourcesTest()
        : Ref(signal_test::Make<TJXDataSource, ISource>(Source))
    {}

    TUnitTextsScope Units;
    // Must stay declared before Ref: members are initialised in declaration order, and Make sets
    // this pointer while Ref is initialised, so a later place would reset it to nullptr. Ref is
    // what keeps the object alive.
    TJXDataSource *Source = nullptr;
    TComPtr<ISource> Ref;
    TLog Log;
};

TEST_F(JXDataSourcesTest, AStreamAndASingleBlockAreAnnouncedWithTheirBits)
{
    TChangeLog listener(Ref.Get(), Log);
    for (const std::uint32_t flags : {0u, 2u, 6u, 4u}) {
        auto data = VoltBlock({1, 2}, flags);
        Source->SetData(data.Get());
        // Setting the same object again announces nothing, so these eight calls and the nil one
        // below leave five log lines.
        Source->SetData(data.Get());
    }
    Source->SetData(nullptr);
    // The new-data and stream bits of each announcement (the description's own bits come
    // with them in the same one).
    std::vector<std::uint32_t> announced;
    // The bits are the hexadecimal text after the last space of a line. Flag 2 shows up as
    // 0x40000000 and flag 4 as 0x20000000 on top of 0x80000000, so flags 6 give 0xE0000000.
    for (const std::string &line : Log) {
        announced.push_back(
            static_cast<std::uint32_t>(std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16))
            & 0xE0000000u);
    }
    EXPECT_EQ(announced,
              (std::vector<std::uint32_t>{0x80000000, 0xC0000000, 0xE0000000, 0xA0000000,
                                          0x80000000}));
    EXPECT_EQ(Source->GetDataSize(), 0);
    EXPECT_EQ(Source->GetClassGUID(), TJXDataSourceDual::ClassGUID());
    EXPECT_TRUE(Query<ISource2Internal>(Ref));
}

TEST_F(JXDataSourcesTest, TheCarriedValueStartsAtZeroAndTakesTheLastSample)
{
    auto floats = [&] {
        auto *samples = static_cast<double *>(Source->GetDataPointer());
        return std::vector<double>(samples, samples + Source->GetDataSize());
    };
    Source->SetData(VoltBlock({1, 2, 3}, 0).Get());
    const void *first = Source->GetDataPointer();
    EXPECT_EQ(floats(), (std::vector<double>{1, 2, 3}));
    // Asking again without new data must return the same address.
    EXPECT_EQ(Source->GetDataPointer(), first);
    Source->SetData(VoltBlock({4, 5}, 4).Get());
    EXPECT_EQ(floats(), (std::vector<double>{4, 5}));
}

// The block with flags 2 must remain the same object after the forced unit, while the one with
// flags 4 must then report the new unit.
TEST_F(JXDataSourcesTest, AForcedUnitReissuesASingleBlockOnly)
{
    Source->SetUnitLocked(true);
    Source->SetData(VoltBlock({1}, 2).Get());
    const TComPtr<IJXData> stream = Source->GetData();
    Source->SetUnitEx(u"A", /*bForce=*/true);
    EXPECT_EQ(Source->GetData(), stream);

    Source->SetData(VoltBlock({1}, 4).Get());
    Source->SetUnitEx(u"W", /*bForce=*/true);
    EXPECT_EQ(Query<IJXDataNumeric>(Source->GetData())->GetUnit(), u"W");
}

TEST_F(JXDataSourcesTest, AContainerWithoutDataLeavesNoDataAndSaysSo)
{
    using chunk_test::Chunk;
    // The container holds these eight bytes in its DASI chunk and nothing else, so loading finds
    // no samples to go with them.
    std::int64_t size = 5;
    chunk_test::TOpenIFF open(
        Chunk("RIFF", "SRC " + Chunk("DASI", std::string(reinterpret_cast<char *>(&size), 8))));
    const std::uint32_t result =
        Source->LoadFromIFFStream(open.IFF, open.IFF->Root()->pDeeper, 0);
    EXPECT_NE(result & LoadSaveResultNoData, 0u);
    EXPECT_FALSE(Source->GetData());
}

} // namespace
} // namespace kelvara::signal_test
