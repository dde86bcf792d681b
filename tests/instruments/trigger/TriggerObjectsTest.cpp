/*
 * Checks the lists of trigger inputs and outputs: how they grow and address their device values,
 * and how they are saved to and restored from RIFF containers. The input tests build a list over a
 * fake device and compare what the list does with the raw values in that device. The container
 * tests save into an open file, then either compare the bytes or load them back into objects
 * holding different values. Inputs and outputs are matched by identifier on loading, not by
 * position.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "instruments/SettingsFakes.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "instruments/trigger/TriggerFakes.h"
#include "platform/com/TInterfacedObject.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// A device with a list of trigger inputs behind index offset 4 (four channels).
class TriggerInputsTest : public ::testing::Test
{
protected:
    // The device is passed by reference and the list keeps callbacks into it, so a caller with its
    // own device has to declare it before the list.
    TOwned<TCustomTriggerInputs> MakeInputs(TFakeTriggerDevice &device, std::int32_t count)
    {
        auto inputs =
            CreateOwned<TCustomTriggerInputs>(Owner.Get(),
                                              TTriggerInputFunctions{device.SupportsFunction(),
                                                                     device.SupportsFunction(),
                                                                     device.CurrentPut(),
                                                                     device.CurrentGet(),
                                                                     device.NextPut(),
                                                                     device.NextGet()});
        // With offset 4, input 0 uses device index 4 and input 1 uses index 5, which is why the
        // tests look at those two parts.
        inputs->FIndexOffset = 4;
        inputs->SetCount(count);
        return inputs;
    }

    TComPtr<IInterface> Owner{new TInterfacedObject<IInterface>()};
    TFakeTriggerDevice Device;
};

TEST_F(TriggerInputsTest, ListGrowsOnlyAndAddressesInputsBehindTheChannels)
{
    auto inputs = MakeInputs(Device, 2);
    // Asking for fewer inputs than there are changes nothing, so objects already handed out stay
    // in the list.
    inputs->SetCount(1);
    ASSERT_EQ(inputs->GetCount(), 2);
    EXPECT_EQ(inputs->GetInputObject(0)->FIndex, 4);
    EXPECT_EQ(inputs->GetInputObject(1)->FIndex, 5);
    EXPECT_EQ(inputs->GetInput(1)->GetName(), u"Input 1");
    EXPECT_EQ(inputs->GetInput(2), nullptr);
    EXPECT_EQ(inputs->GetInput(-1), nullptr);

    (void)inputs->GetInputObject(0)->NativeSupportsCurrent(1);
    (void)inputs->GetInputObject(1)->NativeSupportsNext(0);
    // The upper half holds the device index plus one and the low byte the argument: index 4 asked
    // with 1 gives 0x50000 + 0x100 + 1, index 5 asked with 0 gives 0x60000 + 0x100. Whether
    // current or next was asked does not show in the options.
    EXPECT_EQ(Device.Options, (std::vector<std::uint32_t>{0x50101, 0x60100}));

    // Index 9 holds the kind and index 2 the Used flag.
    Device.Nxt(5, 9) = 8;
    EXPECT_EQ(inputs->GetInput(1)->GetNextTriggerSettings()->GetKind(), TTriggerKind::tkOutWindow);
    inputs->GetInput(0)->GetCurrentTriggerSettings()->SetUsed(true);
    EXPECT_EQ(Device.Cur(4, 2), 1);
}

TEST_F(TriggerInputsTest, InitClearsUsedAndPicksTheFirstOfferedKind)
{
    auto inputs = MakeInputs(Device, 2);
    Device.Nxt(4, 2) = 1;
    Device.Nxt(4, 9) = 16;
    // Index 10 holds the kinds on offer. With none offered, Init has nothing to pick and leaves
    // kind 16 as it is.
    Device.Nxt(4, 10) = 0;
    Device.Nxt(5, 2) = 1;
    // 0x0C offers the kinds 4 and 8; the lower one, 4, is expected.
    Device.Nxt(5, 10) = 0x0C;
    inputs->Init();
    EXPECT_EQ(Device.Nxt(4, 2), 0);
    EXPECT_EQ(Device.Nxt(4, 9), 16);
    EXPECT_EQ(Device.Nxt(5, 2), 0);
    EXPECT_EQ(Device.Nxt(5, 9), 4);
}

TEST_F(TriggerInputsTest, InputContainerBytes)
{
    using namespace chunk_test;
    auto inputs = MakeInputs(Device, 1);
    inputs->GetInputObject(0)->SetID(0x300100);
    // 0x205 has the bits 0, 2 and 9.
    Device.Cur(4, 0) = 0x205; // readable: masks, Used and Kind
    Device.Cur(4, 1) = 0x4;
    Device.Cur(4, 2) = 1;
    Device.Nxt(4, 0) = 0x5;
    Device.Nxt(4, 1) = 0;
    Device.Nxt(4, 2) = 0;
    // The native mask is written to the record but does not filter it: Kind, index 9, is saved
    // although 0xF lacks its bit.
    Device.Native = TSettingMask::FromBits(0xF);
    TOpenIFF file(Chunk("RIFF", "INST"));
    inputs->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    // A record starts with the native answer twice, then the two masks, then the values of the
    // other readable indices in ascending order. Here these are index 2 with 1 and index 9 with 0.
    const std::string current = Word(0xF) + Word(0xF) + Word(0x205) + Word(0x4) + Word(1) + Word(0);
    // The mask 0x5 has no bit 9, so this record ends after Used and is one word shorter.
    const std::string next = Word(0xF) + Word(0xF) + Word(0x5) + Word(0) + Word(0);
    EXPECT_EQ(file.Bytes(),
              Chunk("RIFF",
                    "INST"
                        + Chunk("RIFF",
                                "TINP" + Chunk("TIID", LE(0x300100)) + Chunk("TRCU", current)
                                    + Chunk("TRNE", next))));
}

TEST_F(TriggerInputsTest, SavedInputsRestoreByIdentifierWithDevicesZeroAndOneAlike)
{
    using namespace chunk_test;
    struct TCase
    {
        std::uint32_t Saved;
        std::uint32_t Present;
        bool Restores;
    };
    // The digits above the low 24 bits are the device number. Numbers 0 and 1 count as equal, 2
    // matches neither, and a difference in the lower digits, as in the last case, prevents a match
    // too.
    const TCase cases[] = {
        {0x1300100, 0x300100, true},
        {0x300100, 0x1300100, true},
        {0x300100, 0x300100, true},
        {0x2300100, 0x300100, false},
        {0x2300100, 0x1300100, false},
        {0x300200, 0x300100, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.Saved << " " << c.Present);
        TFakeTriggerDevice saved;
        auto from = MakeInputs(saved, 1);
        from->GetInputObject(0)->SetID(c.Saved);
        saved.Nxt(4, 9) = 4;
        saved.Cur(4, 2) = 1;
        TOpenIFF file(Chunk("RIFF", "INST"));
        from->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);

        TFakeTriggerDevice present;
        auto to = MakeInputs(present, 2);
        // The first input never matches, so a restored value has to arrive at the second one, at
        // device index 5. Loading by position would change index 4 instead.
        to->GetInputObject(0)->SetID(0x200000);
        to->GetInputObject(1)->SetID(c.Present);
        // The value differs from the saved 4, which tells a skipped input from a restored one.
        present.Nxt(5, 9) = 1;
        // A container that matches no input is not an error: the result is 0 in every case.
        EXPECT_EQ(to->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0), 0);
        EXPECT_EQ(present.Nxt(5, 9), c.Restores ? 4 : 1);
        EXPECT_EQ(present.Cur(5, 2), c.Restores ? 1 : 0);
        EXPECT_EQ(present.Nxt(4, 9), 0);
    }
}

TEST_F(TriggerInputsTest, SettingsOnlyLeavesTheCurrentSettingsAlone)
{
    using namespace chunk_test;
    auto inputs = MakeInputs(Device, 1);
    Device.Cur(4, 2) = 1;
    Device.Nxt(4, 2) = 1;
    TOpenIFF file(Chunk("RIFF", "INST"));
    inputs->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, LoadSaveSettingsOnly);
    // This has to be checked before the second save, which adds a container that does have a TRCU
    // record.
    EXPECT_EQ(file.IFF->FindChunkIn(file.IFF->Root(), ID("TRCU"), -1), nullptr);
    EXPECT_NE(file.IFF->FindChunkIn(file.IFF->Root(), ID("TRNE"), -1), nullptr);

    inputs->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    // Both groups now differ from the saved 1, so each value shows whether its record was applied.
    Device.Cur(4, 2) = 5;
    Device.Nxt(4, 2) = 5;
    TChangeLog currentLog;
    TChangeLog nextLog;
    inputs->GetInput(0)->GetCurrent()->AddChangeHandler(currentLog.Handler());
    inputs->GetInput(0)->GetNext()->AddChangeHandler(nextLog.Handler());
    (void)inputs->GetInputObject(0)->LoadFromIFFStream(
        file.IFF, TriggerForms(file.IFF->Root()->pDeeper, ID("TINP"))[1], LoadSaveSettingsOnly);
    EXPECT_TRUE(currentLog.Masks.empty());
    // The whole record arrives as a single change, not as one per setting.
    EXPECT_EQ(nextLog.Masks.size(), 1u);
    EXPECT_EQ(Device.Cur(4, 2), 5);
    EXPECT_EQ(Device.Nxt(4, 2), 1);
}

TEST(TriggerOutputsTest, OutputContainersSaveAndLoadEnabledAndEvent)
{
    using namespace chunk_test;
    TComPtr<IInterface> owner{new TInterfacedObject<IInterface>()};
    auto outputs = CreateOwned<TCustomTriggerOutputs>(owner.Get());
    // The list makes its outputs through this function, so it is set before SetCount.
    outputs->FOutputObjectClass = &CreateTriggerOutput<TTriggerOutputDummy>;
    outputs->SetCount(2);
    outputs->SetCount(1);
    ASSERT_EQ(outputs->GetCount(), 2);
    EXPECT_EQ(outputs->GetOutput(1)->GetName(), u"Output 1");
    outputs->GetOutputObject(0)->SetID(0x300100);
    outputs->GetOutputObject(1)->SetID(0x300200);
    outputs->GetOutput(1)->SetEnabled(true);
    outputs->GetOutput(1)->SetEvent(TTriggerOutputEvent::toeOscilloscopeRunning);

    TOpenIFF file(Chunk("RIFF", "INST"));
    outputs->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    // A TOSE record is the enabled flag followed by the bit of the event. True is written with all
    // bits set, as 0xFFFFFFFF, and the running event as 8. The untouched first output is saved as
    // disabled with event 1.
    EXPECT_EQ(file.Bytes(),
              Chunk("RIFF",
                    "INST"
                        + Chunk("RIFF",
                                "TOUT" + Chunk("TOID", LE(0x300100)) + Chunk("TOSE", LE(0) + LE(1)))
                        + Chunk("RIFF",
                                "TOUT" + Chunk("TOID", LE(0x300200))
                                    + Chunk("TOSE", LE(0xFFFFFFFF) + LE(8)))));

    struct TCase
    {
        std::string Settings;
        bool Enabled;
        TTriggerOutputEvent Event;
        // A set that is not the bit of one event of the list is noted as damaged.
        bool Noted;
    };
    // Any nonzero flag loads as true. A bad event is replaced rather than refused: 0x80 becomes
    // the event of 16, 0 becomes toeGeneratorStart, and 6, with two bits set, becomes
    // toeGeneratorStop. A missing record or a missing event gives the defaults without a note.
    const TCase cases[] = {
        {Chunk("TOSE", LE(5) + LE(0x80)),
         true,
         TTriggerOutputEvent::toeOscilloscopeTriggered,
         true},
        {Chunk("TOSE", LE(0) + LE(0)), false, TTriggerOutputEvent::toeGeneratorStart, true},
        {Chunk("TOSE", LE(1) + LE(6)), true, TTriggerOutputEvent::toeGeneratorStop, true},
        {Chunk("TOSE", LE(1) + LE(16)), true, TTriggerOutputEvent::toeOscilloscopeTriggered, false},
        {"", false, TTriggerOutputEvent::toeGeneratorStart, false},
        {Chunk("TOSE", LE(1)), true, TTriggerOutputEvent::toeGeneratorStart, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Settings.size());
        // The output starts with the opposite flag and an event that no case expects, so a load
        // that leaves it alone fails the case.
        outputs->GetOutput(0)->SetEnabled(!c.Enabled);
        outputs->GetOutput(0)->SetEvent(TTriggerOutputEvent::toeGeneratorNewPeriod);
        // The first container names device 1 and still finds the output with device 0. The second
        // has no identifier; if it were applied to output 0, the cases that expect a disabled
        // output would fail.
        TOpenIFF saved(Chunk("RIFF",
                             "INST"
                                 + Chunk("RIFF", "TOUT" + Chunk("TOID", LE(0x1300100)) + c.Settings)
                                 + Chunk("RIFF", "TOUT" + Chunk("TOSE", LE(1) + LE(1)))));
        EXPECT_EQ(outputs->LoadFromIFFStream(saved.IFF, saved.IFF->Root()->pDeeper, 0), 0);
        EXPECT_EQ(saved.IFF->TakeShortRecordNote(), c.Noted);
        EXPECT_EQ(outputs->GetOutput(0)->GetEnabled(), c.Enabled);
        EXPECT_EQ(outputs->GetOutput(0)->GetEvent(), c.Event);
        EXPECT_TRUE(outputs->GetOutput(1)->GetEnabled());
    }
}

} // namespace
} // namespace kelvara::test
