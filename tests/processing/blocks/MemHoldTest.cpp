/*
 * Checks blocks that keep a copy of their input until they are told to take another. Connecting
 * the last source that a block needs takes the first copy; after that, announcements from the
 * source leave the held samples alone and Sample replaces them. The tests read the copy through
 * the block's outputs, for one source and for two. Saving has to include the samples, so that a
 * loaded block shows them with no source connected.
 */
#include "processing/blocks/TIOMemHold.h"

#include "BlockTestSupport.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TMemoryChunks;
using block_test::TSampleSource;
using block_test::TUnlink;

// Copies the samples out, so a result stays valid when the hold samples again. An output without
// data gives an empty vector.
std::vector<double> Held(TCustomMemHold &hold, std::int32_t port = 0)
{
    const TComPtr<ISource> output = hold.GetOutput(port);
    const auto *samples = static_cast<const double *>(output->GetDataPointer());
    return samples != nullptr ? std::vector<double>(samples, samples + output->GetDataSize())
                              : std::vector<double>{};
}

bool SampleEnabled(TCustomMemHold &hold)
{
    return hold.InterfaceItems().InterfaceItemOf("Sample")->GetEnabled();
}

TEST(MemHoldTest, TheFirstBlockIsHeldUntilSample)
{
    TComPtr<TIOMemHold> hold = NewBlock<TIOMemHold>();
    TComPtr<TSampleSource> source = Input({1, 2, 3});
    const TUnlink unlink{hold.Get()};
    EXPECT_FALSE(SampleEnabled(*hold));
    ASSERT_EQ(0, hold->ConnectSource(source.Get()));
    EXPECT_TRUE(SampleEnabled(*hold));
    // Connecting alone took this copy; Sample has not been called yet.
    EXPECT_EQ(Held(*hold), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(hold->GetOutput(0)->GetDataTypeSI(), 0x80000u);

    source->Samples = {4, 5, 6};
    source->Announce(ChangeNewData);
    // The unit is held together with the samples, so V must not appear beside values that were
    // measured before it was set.
    source->SetUnit(u"V");
    EXPECT_EQ(Held(*hold), (std::vector<double>{1, 2, 3}));
    EXPECT_NE(hold->GetOutput(0)->GetUnit(), u"V");

    // The new block is longer than the held one, which shows that Sample takes over the size as
    // well as the values and the unit.
    source->SetBlock({7, 8, 9, 10});
    hold->Sample();
    EXPECT_EQ(Held(*hold), (std::vector<double>{7, 8, 9, 10}));
    EXPECT_EQ(hold->GetOutput(0)->GetUnit(), u"V");
}

TEST(MemHoldTest, TheHoldOfTwoSamplesWhenBothSourcesAreThere)
{
    TComPtr<TIOMemHold2> hold = NewBlock<TIOMemHold2>();
    TComPtr<TSampleSource> y = Input({1, 2});
    TComPtr<TSampleSource> x = Input({3, 4});
    const TUnlink unlink{hold.Get()};
    ASSERT_EQ(0, hold->ConnectSource(y.Get()));
    y->Announce(ChangeNewData);
    // One source of two is not enough, even when it announces new data: both ports stay empty
    // until they can be filled together, and there is nothing for Sample to do.
    EXPECT_TRUE(Held(*hold).empty());
    EXPECT_TRUE(hold->PortEmpty(0));
    EXPECT_FALSE(SampleEnabled(*hold));

    // Another sample type is refused while the first source is connected.
    TComPtr<TSampleSource> single = Input({1});
    single->SetDataTypeSI(0x40000);
    // ConnectSource returns 0 on success, so any other result is a refusal. The second port is
    // still free afterwards and accepts x below.
    EXPECT_NE(0, hold->ConnectSource(single.Get()));
    // So is a spectrum.
    TComPtr<TSampleSource> spectrum = Input({1});
    spectrum->SetDomain(TDomain::dmFrequency);
    EXPECT_NE(0, hold->ConnectSource(spectrum.Get()));

    // The second source completes the set, and both ports are filled in the order of connecting: y
    // at port 0 and x at port 1.
    ASSERT_EQ(0, hold->ConnectSource(x.Get()));
    EXPECT_EQ(Held(*hold, 0), (std::vector<double>{1, 2}));
    EXPECT_EQ(Held(*hold, 1), (std::vector<double>{3, 4}));
    EXPECT_TRUE(SampleEnabled(*hold));

    (void)hold->DisconnectSources();
    TComPtr<TIOMemHold> one = NewBlock<TIOMemHold>();
    const TUnlink unlinkOne{one.Get()};
    // The spectrum refused above is accepted here, so the refusal came from its mismatch with the
    // connected source and not from its domain.
    EXPECT_EQ(0, one->ConnectSource(spectrum.Get()));
}

TEST(MemHoldTest, ColourRecordAndLoadedCopy)
{
    TComPtr<TIOMemHold> hold = NewBlock<TIOMemHold>();
    TComPtr<TSampleSource> source = Input({1.5, -2});
    const TUnlink unlink{hold.Get()};
    ASSERT_EQ(0, hold->ConnectSource(source.Get()));
    TMemoryChunks plain;
    // Without a chosen colour the record is left out.
    EXPECT_FALSE(plain.Has(plain.Save(hold.Get(), LoadSaveInputsInside), "COLR"));

    hold->SetSourceLineColor(0x00FF00);
    TMemoryChunks chunks;
    const PChunkItem chunk = chunks.Save(hold.Get(), LoadSaveInputsInside);
    // The colour is stored as 32 bits, low byte first, so 0x00FF00 becomes 0, 0xFF, 0, 0.
    EXPECT_EQ(chunks.Field(chunk, "COLR"), (std::vector<std::uint8_t>{0, 0xFF, 0, 0}));
    EXPECT_TRUE(TMemoryChunks::HasSamples(chunk));

    TComPtr<TIOMemHold> loaded = NewBlock<TIOMemHold>();
    (void)loaded->LoadFromIFFStream(chunks.IFF, chunk, 0);
    EXPECT_EQ(loaded->GetSourceLineColor(), 0x00FF00);
    // No source is connected to the loaded block; these values can come from the chunk alone. The
    // element size of 8 below is restored with them.
    EXPECT_EQ(Held(*loaded), (std::vector<double>{1.5, -2}));
    EXPECT_FALSE(loaded->PortEmpty(0));
    EXPECT_EQ(loaded->ElementSize(), 8);
}

} // namespace
} // namespace kelvara
