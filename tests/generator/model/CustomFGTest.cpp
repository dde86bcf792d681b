/*
 * Tests the generator base: settings that pass through extensions, interface items that follow the
 * settings, and state, samples and window bounds that are saved to and loaded from containers. The
 * fake generator keeps its settings in the Values array and logs writes and unlocks, so the tests
 * can check the order of calls as well as the final values. Settings are cached, so a value
 * planted straight into the array has to be followed by an invalidation or a change notice before
 * it is seen.
 */
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/extensions/TCustomGeneratorExtension.h"
#include "common/RectRoutines.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TCustomFG.h"
#include "instruments/TextTablesFixture.h"
#include "platform/rtl/NumberFormat.h"

#include <cstring>

namespace kelvara::test {
namespace {

namespace idx = fg_index;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values) {
        // Each value is cut to its low byte, which lets callers write bytes above 0x7F as plain
        // ints without a narrowing error.
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

template <class T>
std::string BytesOf(std::initializer_list<T> values)
{
    std::string bytes;
    for (T v : values) {
        // Appends the value as it lies in memory, so the bytes follow the byte order of the
        // machine and each element takes sizeof(T) bytes.
        bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
    }
    return bytes;
}

struct CustomFGTest : TextTablesFixture
{
    TTestFG *Generator = CreateObject<TTestFG>();
    // Hold keeps the object alive; Generator is a bare pointer and must not be used once Hold is
    // cleared.
    TComPtr<IInterface> Hold{Generator->Self()};

    // Creating the generator may already have logged calls, so each test starts with an empty log.
    CustomFGTest() { Generator->Log.clear(); }
    ~CustomFGTest() override { Hold = nullptr; }

    // Sets a value behind the settings' cache.
    void SetValue(int index, std::int64_t value)
    {
        // Writing to the array goes around Put, so neither the log nor an extension sees it.
        // Without the invalidation a later read could still return the cached value.
        Generator->Values[static_cast<std::size_t>(index)] = value;
        Settings().Invalidate(TSettingMask::All());
    }

    TFGSettings &Settings() { return Generator->CurrentSettings(); }
    std::uint32_t Load(TContainer &container, std::uint32_t options = 0)
    {
        return Generator->LoadFromIFFStream(container.IFF, container.Chunk, options);
    }
    std::uint32_t Save(TContainer &container, std::uint32_t options = 0)
    {
        PChunkItem chunk = container.Chunk;
        bool parent = false;
        return Generator->SaveToIFFStream(container.IFF, chunk, parent, options);
    }
};

TEST_F(TextTablesFixture, BaseGeneratorSupportsNothing)
{
    auto *generator = CreateObject<TCustomFG>();
    TComPtr<IInterface> hold(generator->Self());
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    for (int i : {0, 1, 2, 3, 10, 63}) {
        std::int64_t value = 5;
        EXPECT_EQ(settings->Put(static_cast<TSettingIndex>(i), 1), E_NOTIMPL);
        EXPECT_EQ(settings->Get(static_cast<TSettingIndex>(i), value), E_NOTIMPL);
    }
    // The count starts at 7 to show that LockData sets it to 0 itself when there is nothing to
    // lock.
    std::int32_t count = 7;
    EXPECT_EQ(generator->LockData(count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Query<IFunctionGenerator>(hold.Get()));
    EXPECT_FALSE(Query<IAwgOld>(hold.Get()));
    EXPECT_EQ(generator->GetName(0, {}),
              generator->GetName() + u"(" + IntToStr(generator->GetNumber()) + u")");
    settings = nullptr;
}

// An extension whose hooks answer as told and log that they ran.
class TLoggingExtension final : public TCustomGeneratorExtension
{
public:
    TLoggingExtension(TCustomFG *owner, std::vector<std::string> &log, std::string name)
        : TCustomGeneratorExtension(owner)
        , FLog(log)
        , FName(std::move(name))
    {}

    bool BeforeAnswer = false;
    bool AfterAnswer = false;
    // Put into the result by the before-set hook unless 0.
    HRESULT SetResult = 0;

    // An answer of true means the read is handled, and the caller gets value and result as they
    // are set here.
    bool HookBeforeGetFGCurrent(TSettingIndex, std::int64_t &value, HRESULT &result) override
    {
        FLog.push_back(FName + " before get");
        if (BeforeAnswer) {
            value = 42;
            result = S_OK;
        }
        return BeforeAnswer;
    }
    bool HookAfterGetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &) override
    {
        FLog.push_back(FName + " after get");
        return AfterAnswer;
    }
    // A result can be put in while the answer stays false, so the generator still carries out the
    // write afterwards.
    bool HookBeforeSetFGCurrent(TSettingIndex, std::int64_t &, HRESULT &result) override
    {
        FLog.push_back(FName + " before set");
        if (SetResult != 0) {
            result = SetResult;
        }
        return false;
    }

private:
    // The log is held by reference and must outlive the extension's last hook call; here it
    // belongs to the generator.
    std::vector<std::string> &FLog;
    std::string FName;
};

TEST_F(CustomFGTest, ExtensionsSeeReadsAndWritesInListOrder)
{
    auto first = std::make_unique<TLoggingExtension>(Generator, Generator->Log, "first");
    auto second = std::make_unique<TLoggingExtension>(Generator, Generator->Log, "second");
    // AddExtension takes the pointers over, so the references are made before the moves and stay
    // usable while the generator owns the extensions.
    TLoggingExtension &a = *first;
    TLoggingExtension &b = *second;
    Generator->AddExtension(std::move(first));
    Generator->AddExtension(std::move(second));

    std::int64_t value = 0;
    EXPECT_EQ(Settings().Get(idx::Mode, value), S_OK);
    EXPECT_EQ(Generator->Log,
              (std::vector<std::string>{
                  "first before get", "second before get", "first after get", "second after get"}));

    // A before-hook that handles the read suppresses the generator's own read and every
    // after-hook.
    Generator->Log.clear();
    b.BeforeAnswer = true;
    // The generator's own value is 2, so reading 42 proves that its own read was passed over.
    Generator->Values[5] = 2;
    EXPECT_EQ(Settings().Get(idx::Mode, value), S_OK);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(Generator->Log, (std::vector<std::string>{"first before get", "second before get"}));

    // An after-hook that answers true ends the after-hooks.
    Generator->Log.clear();
    b.BeforeAnswer = false;
    a.AfterAnswer = true;
    EXPECT_EQ(Settings().Get(idx::Mode, value), S_OK);
    // Looking at the last entry is enough: had the after-hooks gone on, the second extension's
    // entry would stand there.
    EXPECT_EQ(Generator->Log.back(), "first after get");

    // A positive result an extension put in stays over the generator's plain success.
    a.SetResult = 1;
    // 1 is S_FALSE, which also counts as success, so it must not be overwritten by the S_OK from
    // the generator's own write.
    EXPECT_EQ(Settings().Put(idx::Mode, 2), 1);
    a.SetResult = 0;
    EXPECT_EQ(Settings().Put(idx::Mode, 2), S_OK);
}

TEST_F(TextTablesFixture, ItemsFollowTheNativeWriteMaskAndTheBurstMode)
{
    class TNarrowFG final : public TTestFG
    {
    public:
        TNarrowFG()
        {
            // One bit for each setting index that the generator can write itself. The item list is
            // cut down to match this mask, so a full generator would show more names than those
            // expected below.
            NativeWrite = (1u << 2) | (1u << 6) | (1u << 10) | (1u << 24);
            Values[24] = 1; // bmDisabled
        }
    };
    auto *generator = CreateObject<TNarrowFG>();
    TComPtr<IInterface> hold(generator->Self());
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < generator->GetCount(); ++i) {
        names.push_back(generator->GetInterfaceItem(i)->GetItemName());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "Close", "OutputOn", "Frequency", "BurstMode", "BurstCount", "ShowControlForm"}));
    auto burstCount = generator->InterfaceItems().InterfaceItemOf("BurstCount");
    // BurstCount is in the list because the burst mode can be changed to need it, but it stays
    // hidden while bursts are disabled.
    EXPECT_FALSE(burstCount->GetVisible());
    generator->Values[24] = 2; // bmCount
    // Writing to the array tells nobody. Changed announces index 24, and only then does the item's
    // visibility follow the new mode.
    generator->CurrentSettings().Changed(TSettingMask::FromBits(1u << 24));
    EXPECT_TRUE(burstCount->GetVisible());
    // The item is given up before hold releases the generator at the end of the scope.
    burstCount = nullptr;
}

TEST_F(CustomFGTest, HidingStopsAndSwitchesTheOutputOff)
{
    Generator->Hide();
    // The order counts: the stop at index 4 is written before the output at index 2 goes off.
    EXPECT_EQ(Generator->Log, (std::vector<std::string>{"put 4=0", "put 2=0"}));
}

TEST_F(CustomFGTest, RunningStateIsReportedButNeverLoaded)
{
    // Saved as if in full use: running at index 3, output on at index 2 and signal type 4 at index
    // 8.
    SetValue(3, 1);
    SetValue(2, 1);
    SetValue(8, 4);
    {
        TContainer saved;
        EXPECT_EQ(Save(saved), 0x1000u); // no samples
        // The values are changed after saving, so whatever differs from them after the load was
        // written by the load.
        SetValue(3, 0);
        SetValue(2, 0);
        SetValue(8, 1);
        Generator->Log.clear();
        // The saved running state comes back only as a bit in the result; the checks below show
        // that the values stay 0.
        EXPECT_EQ(Load(saved), 0x2000000u);
    }
    EXPECT_EQ(Generator->Values[3], 0);
    EXPECT_EQ(Generator->Values[2], 0);
    EXPECT_EQ(Generator->Values[8], 4);
    // The signal type and burst mode come first; no write reaches output, running or stop.
    ASSERT_GE(Generator->Log.size(), 2u);
    EXPECT_EQ(Generator->Log[0], "put 8=4");
    for (const std::string &entry : Generator->Log) {
        // Searching backwards from position 0 can match only at the start of the entry, so this
        // asks whether the entry begins with the text.
        EXPECT_NE(entry.rfind("put 2=", 0), 0u) << entry;
        EXPECT_NE(entry.rfind("put 3=", 0), 0u) << entry;
        EXPECT_NE(entry.rfind("put 4=", 0), 0u) << entry;
    }
}

TEST_F(CustomFGTest, SamplesAreSavedAsSixteenBitCodes)
{
    SetValue(18, 4);
    // 1.5 lies beyond full scale on purpose, to reach the clamping.
    Generator->Samples = {-1.0f, 0.0f, 0.5f, 1.5f};
    TContainer saved;
    EXPECT_EQ(Save(saved), 0u);
    // Bytes 4 and 5 hold the sample type 0x2012, low byte first.
    EXPECT_EQ(saved.Child("FMT "), Bytes({0, 0, 0, 0, 0x12, 0x20, 0, 0, 0, 0, 0, 0}));
    // A code is sample * 32768 + 32768, so -1 gives 0, 0 gives 0x8000 and 0.5 gives 0xC000. 1.5
    // would give 81920 and is held at 0xFFFF.
    EXPECT_EQ(saved.Child("DATA"), BytesOf<std::uint16_t>({0x0000, 0x8000, 0xC000, 0xFFFF}));
    EXPECT_EQ(saved.Child("DVID"), BytesOf<std::uint32_t>({0, 0}));
    const float top = 1.0f - 1.0f / 32768; // the top code's value
    // 0xFFFF stands for 65535 / 32768 - 1. Saving writes this value back to the generator's own
    // samples, so they match what a later load returns.
    EXPECT_EQ(Generator->Samples[3], top); // clamped in place

    // A wrong length is planted, so the load has to bring back 4 before all four samples fit.
    SetValue(18, 2);
    Generator->Log.clear();
    Load(saved);
    EXPECT_EQ(Generator->Values[18], 4);
    EXPECT_EQ(Generator->Samples, (std::vector<float>{-1.0f, 0.0f, 0.5f, top}));
    EXPECT_EQ(Generator->Log.back(), "unlock changed");

    // Without samples old ones are removed.
    EXPECT_EQ(Save(saved, 0x1000), 0x1000u);
    EXPECT_EQ(saved.Child("FMT "), "");
    EXPECT_EQ(saved.Child("DATA"), "");
}

TEST_F(CustomFGTest, WaveContainersGiveTheFirstChannelNormalised)
{
    struct TCase
    {
        const char *Name;
        std::uint16_t FormatTag, Channels, Bits;
        std::string Data;
        std::vector<float> Expected; // empty: nothing read
        std::size_t FormatSize = 16;
    };
    // Samples of the two channels alternate, so 16384 and -8192 are the first channel. As 0.5 and
    // -0.25 they are divided by the peak of 0.5 and scaled by 65535 / 65536, which gives the
    // expected values.
    const std::string stereo16 = BytesOf<std::int16_t>({16384, 1, -8192, 2});
    const TCase cases[] = {
        {"16-bit stereo", 1, 2, 16, stereo16, {65535.0f / 65536, -0.5f * 65535 / 65536}},
        {"24-bit PCM", 1, 1, 24, std::string(6, '\1'), {}},
        {"no channel", 1, 0, 16, stereo16, {}},
        {"17 channels", 1, 17, 16, stereo16, {}},
        {"float of 16 bits", 3, 1, 16, stereo16, {}},
        {"short format", 1, 2, 16, stereo16, {}, 14},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TContainer wave("WAVE");
        std::string format = BytesOf<std::uint16_t>({c.FormatTag, c.Channels});
        // The sample rate is followed by a byte rate of 0, and the block size below is 0 as well,
        // so the reader can only get the frame size from the channels and bits.
        format += BytesOf<std::uint32_t>({48000, 0});
        format += BytesOf<std::uint16_t>({0, c.Bits});
        // At 14 bytes the field with the bits per sample is cut off, which makes the format
        // unusable.
        format.resize(c.FormatSize);
        wave.Write("fmt ", format);
        wave.Write("data", c.Data);
        // The length 77 and signal type 1 are planted so that values left from before cannot pass
        // for loaded ones.
        SetValue(18, 77);
        SetValue(8, 1);
        Generator->Samples.clear();
        Load(wave);
        if (c.Expected.empty()) {
            // Unreadable data sets the length to 0 instead of leaving the 77.
            EXPECT_EQ(Generator->Values[18], 0);
            continue;
        }
        EXPECT_EQ(Generator->Values[18], static_cast<std::int64_t>(c.Expected.size()));
        EXPECT_EQ(Generator->Values[8], 0x20); // arbitrary
        ASSERT_EQ(Generator->Samples.size(), c.Expected.size());
        for (std::size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_NEAR(Generator->Samples[i], c.Expected[i], 1e-6);
        }
    }
}

TEST_F(CustomFGTest, SourceContainersSetTheLengthAndAreNormalised)
{
    TContainer source("SRC ");
    source.Write("FMT ", Bytes({0, 0, 0, 0, 0x04, 0x20, 0, 0, 0, 0, 0, 0}));
    source.Write("DATA", BytesOf<float>({0.25f, -0.5f, 0.125f}));
    SetValue(8, 1);
    Load(source);
    // No length is stored apart from the data: 12 bytes at 4 bytes per float give 3 samples.
    EXPECT_EQ(Generator->Values[18], 3);
    EXPECT_EQ(Generator->Values[8], 0x20);
    const float top = 65535.0f / 65536;
    // The largest magnitude is 0.5, so everything is doubled and then scaled by top. The peak is
    // negative here, which shows that the sign is kept.
    EXPECT_EQ(Generator->Samples, (std::vector<float>{0.5f * top, -top, 0.25f * top}));
}

// A container whose samples cannot be read leaves no waveform, not the one from before.
TEST_F(CustomFGTest, UnreadableSamplesLeaveNoWaveform)
{
    struct TCase
    {
        const char *Name;
        int VarType;
        std::string Data;
    };
    // The first case has enough bytes but a type the reader does not know; the second has a known
    // 16-bit type but only one byte of data.
    const TCase cases[] = {
        {"unknown sample format", 0x0011, std::string(8, '\0')},
        {"data shorter than one sample", 0x2012, std::string(1, '\0')},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TContainer saved;
        saved.Write("FMT ",
                    Bytes({0, 0, 0, 0, c.VarType & 0xFF, c.VarType >> 8, 0, 0, 0, 0, 0, 0}));
        saved.Write("DATA", c.Data);
        // Five samples from before are planted, so a load that merely did nothing would be
        // noticed.
        SetValue(18, 5);
        Generator->Samples.assign(5, 0.25f);
        Load(saved);
        EXPECT_EQ(Generator->Values[18], 0);
    }
}

// A window that records what the generator did to it.
struct TFakeWindow final : TGeneratorWindow
{
    TRect Bounds{};
    bool OnTop = false;
    // The counter lives in the test, so closings can still be counted when the window object is
    // gone.
    int *Closed;
    explicit TFakeWindow(int *closed)
        : Closed(closed)
    {}
    TRect BoundsRect() const override { return Bounds; }
    void SetBoundsRect(const TRect &bounds) override { Bounds = bounds; }
    bool AlwaysOnTop() const override { return OnTop; }
    void SetAlwaysOnTop(bool value) override { OnTop = value; }
    void BringForward() override {}
    void Close() override { ++*Closed; }
};

TEST_F(CustomFGTest, WindowBoundsTravelWithTheContainer)
{
    int closed = 0;
    std::vector<bool> events;
    struct TEvents
    {
        std::vector<bool> *Log;
        void OnShowClose(IFunctionGenerator *, bool shown) { Log->push_back(shown); }
    } sink{&events};
    Generator->GetOnControlFormShowClose().Add({&sink, &TEvents::OnShowClose});
    // The factory is set by a free function and outlasts the generator, while its lambda refers to
    // the local counter. It therefore has to be taken out before the test ends.
    SetGeneratorWindowFactory(
        [&](TCustomFG &, std::function<void()>) { return std::make_unique<TFakeWindow>(&closed); });

    Generator->ShowControlForm();
    // The cast holds only because the factory above makes every form a TFakeWindow.
    auto *window = static_cast<TFakeWindow *>(Generator->Form());
    ASSERT_NE(window, nullptr);
    window->Bounds = {10, 20, 310, 220};
    window->OnTop = true;
    TContainer saved;
    (void)Save(saved);
    EXPECT_EQ(saved.Child("RECT"), BytesOf<std::int32_t>({10, 20, 310, 220}));
    EXPECT_EQ(saved.Child("ATOP"), BytesOf<std::uint32_t>({1}));

    Generator->CloseControlForm();
    EXPECT_EQ(closed, 1);
    (void)Load(saved);
    // The load has opened a new window, so the pointer from before the close is stale and is
    // fetched again.
    window = static_cast<TFakeWindow *>(Generator->Form());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Bounds.Right, 310);
    EXPECT_TRUE(window->OnTop);

    TContainer withoutWindow;
    (void)Load(withoutWindow);
    // A container without window bounds closes the window that was open.
    EXPECT_EQ(Generator->Form(), nullptr);
    // In order: shown by the test, closed by the test, shown by the first load, closed by the
    // second.
    EXPECT_EQ(events, (std::vector<bool>{true, false, true, false}));

    // A place off the desktop is brought onto it, keeping the size.
    SetDesktopRectFunction([] { return TRect{0, 0, 1024, 768}; });
    TContainer offDesktop;
    offDesktop.Write("RECT", BytesOf<std::int32_t>({3000, 2000, 3300, 2200}));
    (void)Load(offDesktop);
    SetDesktopRectFunction(nullptr);
    window = static_cast<TFakeWindow *>(Generator->Form());
    ASSERT_NE(window, nullptr);
    // The window is 300 wide and 200 high. Its right and bottom edges are pulled in to 1024 and
    // 768, which puts the left at 724 and the top at 568.
    EXPECT_EQ(window->Bounds.Left, 724);
    EXPECT_EQ(window->Bounds.Top, 568);
    EXPECT_EQ(window->Bounds.Right, 1024);
    EXPECT_EQ(window->Bounds.Bottom, 768);
    // This container has bounds but no ATOP chunk, so the new window is not kept on top.
    EXPECT_FALSE(window->OnTop);
    Generator->CloseControlForm();
    SetGeneratorWindowFactory({});
}

} // namespace
} // namespace kelvara::test
