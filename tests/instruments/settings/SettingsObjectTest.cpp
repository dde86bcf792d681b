/*
 * Checks the behaviour shared by settings objects: collecting and announcing changes, caching
 * reads, counting references through an owner, and saving to and loading from a chunk. A change
 * passes the changing hook first and then the handlers, unless a hold keeps it back until the hold
 * count returns to 0. The fake device logs the reads and writes that reach it, so a missing log
 * entry proves that the cache answered. The chunk tests build on the same fixture and compare
 * exact bytes.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "instruments/SettingsFakes.h"
#include "instruments/settings/THoldSettings.h"
#include "platform/com/TInterfacedObject.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace kelvara::test {
namespace {

TSettingMask Mask(std::uint64_t bits)
{
    return TSettingMask::FromBits(bits);
}

class SettingsObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings = Device.MakeSettings();
        Settings->AddChangeHandler(Changes.Handler());
    }

    TFakeDevice Device;
    TOwned<TCachedSettings> Settings;
    TChangeLog Changes;
};

TEST_F(SettingsObjectTest, HeldChangesArriveOnceAsTheirUnion)
{
    // An empty mask is dropped outright; it does not produce a notification with mask 0.
    Settings->Changed(Mask(0));
    EXPECT_TRUE(Changes.Masks.empty());

    Settings->HoldChanges();
    Settings->HoldChanges();
    Settings->Changed(Mask(4));
    // The holds nest: this release takes the count from 2 to 1, so 4 stays collected and 8 joins
    // it. The last release delivers 4 | 8 = 12.
    Settings->ReleaseChanges();
    Settings->Changed(Mask(8));
    EXPECT_TRUE(Changes.Masks.empty());
    Settings->ReleaseChanges();
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{12}));

    // A release that reaches 0 with nothing collected, or finds 0 already, still notifies.
    Settings->ReleaseChanges();
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{12, 0}));
    EXPECT_EQ(Settings->HoldCount(), 0);
}

TEST_F(SettingsObjectTest, HandlersRunLastAddedFirstAndOnlyOnceEach)
{
    std::vector<std::string> order;
    struct TNamed
    {
        std::vector<std::string> *Order;
        std::string Name;
        void OnChanged(IInterface *, TSettingMask) { Order->push_back(Name); }
    } a{&order, "A"}, b{&order, "B"};
    Settings->RemoveChangeHandler(Changes.Handler());
    Settings->AddChangeHandler({&a, &TNamed::OnChanged});
    Settings->AddChangeHandler({&b, &TNamed::OnChanged});
    // Adding a handler again neither doubles it nor moves it. Had A moved to the end of the list,
    // it would run before B.
    Settings->AddChangeHandler({&a, &TNamed::OnChanged});
    Settings->Changed(Mask(2));
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));

    Settings->RemoveChangeHandler({&b, &TNamed::OnChanged});
    // The second removal finds nothing and must leave the other handler in place.
    Settings->RemoveChangeHandler({&b, &TNamed::OnChanged});
    Settings->Changed(Mask(2));
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A", "A"}));
}

TEST_F(SettingsObjectTest, HandlersGetTheObjectsIdentity)
{
    IInterface *sender = nullptr;
    struct TSender
    {
        IInterface **Out;
        void OnChanged(IInterface *s, TSettingMask) { *Out = s; }
    } probe{&sender};
    Settings->AddChangeHandler({&probe, &TSender::OnChanged});
    Settings->Changed(Mask(1));
    // The sender must be the same pointer as Self(), since receivers can tell objects apart only
    // by one agreed interface pointer.
    EXPECT_EQ(sender, Settings->Self());
}

// Records the changes pending when it is called and then acts on the settings from inside the
// notification: it reports `Add` as a further change, and can leave a hold open or throw. The
// pending mask is read first, so it shows the state before the hook's own addition.
struct TChangingHook
{
    TCustomSettings *Settings = nullptr;
    std::vector<std::uint64_t> Pending;
    std::uint64_t Add = 0;
    bool Raise = false;
    bool LeaveHeld = false;
    void OnChanging(TObject *)
    {
        Pending.push_back(Settings->PendingChanges().Bits());
        Settings->Changed(TSettingMask::FromBits(Add));
        if (LeaveHeld) {
            Settings->HoldChanges();
        }
        if (Raise) {
            throw std::runtime_error("hook");
        }
    }
};

TEST_F(SettingsObjectTest, ChangingHookSeesAndExtendsTheChangesFirst)
{
    // The hook adds 16 to the reported 4, and the handlers get one mask, 20. The hook's own call
    // to Changed does not start the hook again, as its single recorded entry shows.
    TChangingHook hook{Settings.get(), {}, 16};
    Settings->SetOnChanging({&hook, &TChangingHook::OnChanging});
    Settings->Changed(Mask(4));
    EXPECT_EQ(hook.Pending, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{20}));
    EXPECT_EQ(Settings->HoldCount(), 0);

    // A hook that leaves a hold open: its release delivers the collected changes.
    hook.LeaveHeld = true;
    hook.Add = 0;
    Settings->Changed(Mask(8));
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{20}));
    // Cleared before the release, so that a hook call made during the release cannot open another
    // hold and keep the 8 back.
    hook.LeaveHeld = false;
    Settings->ReleaseChanges();
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{20, 8}));
}

TEST_F(SettingsObjectTest, RaisingChangingHookRestoresTheHoldCount)
{
    TChangingHook hook{Settings.get(), {}, 0, /*Raise=*/true};
    Settings->SetOnChanging({&hook, &TChangingHook::OnChanging});
    // The exception reaches the caller of Changed. The hold count must be back at 0 afterwards, or
    // later changes would stay collected without being delivered, and the handlers are not told of
    // this change.
    EXPECT_THROW(Settings->Changed(Mask(4)), std::runtime_error);
    EXPECT_EQ(Settings->HoldCount(), 0);
    EXPECT_TRUE(Changes.Masks.empty());
}

TEST_F(SettingsObjectTest, HoldObjectHoldsWhileReferenced)
{
    // The hold lasts as long as the object, not the variable: both pointers share it, and dropping
    // the second one ends it and delivers the change.
    TComPtr<IInterface> hold = THoldSettings::Create(Settings.get());
    TComPtr<IInterface> second = hold;
    Settings->Changed(Mask(32));
    hold = nullptr;
    EXPECT_TRUE(Changes.Masks.empty());
    second = nullptr;
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{32}));
}

TEST_F(SettingsObjectTest, WithHeldChangesReleasesWhenTheBodyRaises)
{
    // The body's exception passes through, but the change made before it is still delivered and
    // the hold is closed.
    EXPECT_THROW(WithHeldChanges(*Settings,
                                 [&] {
                                     Settings->Changed(Mask(2));
                                     throw std::runtime_error("body");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(Settings->HoldCount(), 0);
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{2}));
}

TEST_F(SettingsObjectTest, ListQueriesAndPlainReadsAreCachedApart)
{
    // The value passed in selects the kind of read: -1 asks the list question, which the fake
    // answers with 1008, and 0 reads the stored 77. Each kind has its own mask of cachable
    // indices. If the two shared a cache slot, the second read would return the first one's
    // answer.
    Device.Values[0] = 0x1FF;
    Device.Values[8] = 77;
    Device.ListIndices = {8};
    Settings->SetCachable(Mask(0x101));
    Settings->SetCachableIndices(Mask(0x100));
    std::int64_t list = -1;
    std::int64_t plain = 0;
    ASSERT_EQ(Settings->Get(TSettingIndex::si8, list), S_OK);
    ASSERT_EQ(Settings->Get(TSettingIndex::si8, plain), S_OK);
    EXPECT_EQ(list, 1008);
    EXPECT_EQ(plain, 77);
    Device.Log.clear();
    // Get has overwritten the selector with the answer, so it must be set to -1 again to ask the
    // list question.
    list = -1;
    plain = 0;
    ASSERT_EQ(Settings->Get(TSettingIndex::si8, list), S_OK);
    ASSERT_EQ(Settings->Get(TSettingIndex::si8, plain), S_OK);
    EXPECT_EQ(list, 1008);
    EXPECT_EQ(plain, 77);
    EXPECT_TRUE(Device.Log.empty());

    // A change of index 8 drops both cached answers. The log shows no "get 0", because the
    // can-read mask was not part of the change and stays cached.
    Settings->Changed(Mask(0x100));
    list = -1;
    (void)Settings->Get(TSettingIndex::si8, list);
    (void)Settings->Get(TSettingIndex::si8, plain);
    EXPECT_EQ(Device.Log, (std::vector<std::string>{"list 8", "get 8"}));
}

TEST_F(SettingsObjectTest, FailuresAndUncachableIndicesAreReadEveryTime)
{
    Device.Values[0] = 0x3C;
    // The can-read mask is read once and then cached, while the refused read of index 3 is tried
    // again each time. Narrowing the cachable mask to 0x1 keeps the cached mask, so index 4 is
    // read twice without another "get 0".
    Settings->SetCachable(TSettingMask::All());
    Device.RefuseGet = {3};
    std::int64_t value = 0;
    EXPECT_EQ(Settings->Get(TSettingIndex::si3, value), E_NOTIMPL);
    EXPECT_EQ(Settings->Get(TSettingIndex::si3, value), E_NOTIMPL);
    Settings->SetCachable(Mask(0x1));
    (void)Settings->Get(TSettingIndex::si4, value);
    (void)Settings->Get(TSettingIndex::si4, value);
    EXPECT_EQ(Device.Log, (std::vector<std::string>{"get 0", "get 3", "get 3", "get 4", "get 4"}));

    // Dropping a cachable index drops its cached value.
    Settings->SetCachable(TSettingMask{});
    (void)Settings->Get(TSettingIndex::si4, value);
    // The last entry is the read of index 4; the one before it shows that the mask had to be
    // fetched again.
    EXPECT_EQ(Device.Log.end()[-2], "get 0");
}

TEST_F(SettingsObjectTest, UnreadableIndicesAnswerNotImplementedButMasksAlwaysRead)
{
    Device.Values[0] = 0;
    Device.Values[1] = 5;
    Device.Values[6] = 9;
    std::int64_t value = 123;
    // With an empty can-read mask index 6 is refused, and the 123 is replaced by 0 although the
    // call fails. Indices 0 and 1 cannot depend on that mask, since it is itself index 0.
    EXPECT_EQ(Settings->Get(TSettingIndex::si6, value), E_NOTIMPL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Settings->Get(TSettingIndex::si0, value), S_OK);
    EXPECT_EQ(Settings->Get(TSettingIndex::si1, value), S_OK);
    EXPECT_EQ(value, 5);
}

// References to the settings' interfaces are counted by the owner. Dropping the direct pointer
// therefore leaves the owner alive until the last of `notify` and `held` is gone.
TEST(SettingsAggregation, HeldSettingsKeepTheirOwnerAlive)
{
    struct TOwner final : TInterfacedObject<IInterface>
    {
        bool *Alive;
        explicit TOwner(bool *alive)
            : Alive(alive)
        {
            *alive = true;
        }
        ~TOwner() override { *Alive = false; }
    };
    bool alive = false;
    TFakeDevice device;
    TComPtr<IInterface> owner(new TOwner(&alive));
    TOwned<TCachedSettings> settings = device.MakeSettings(owner.Get());
    TComPtr<ISettings> held(static_cast<ISettings *>(settings.get()));
    TComPtr<IChangeNotify> notify = Query<IChangeNotify>(held.Get());
    EXPECT_TRUE(notify);
    EXPECT_EQ(held->GetController(), owner);
    owner = nullptr;
    EXPECT_TRUE(alive);
    notify = nullptr;
    held = nullptr;
    EXPECT_FALSE(alive);
}

class SettingsChunkTest : public SettingsObjectTest
{
protected:
    static std::string Container(const std::string &children)
    {
        using namespace chunk_test;
        return Chunk("RIFF", "TEST" + children);
    }
};

TEST_F(SettingsChunkTest, SavesMasksAndReadableValuesAsLittleEndianWords)
{
    using namespace chunk_test;
    Device.NativeGet = Mask(0xFF);
    Device.NativeSet = Mask(0x0F);
    // Index 0 says which values follow the four mask words: 0x23 has bits 0, 1 and 5, so one value
    // comes after them, that of index 5. Five words of 8 bytes make 40.
    Device.Values[0] = 0x23;
    Device.Values[1] = 0x21;
    Device.Values[5] = -7;
    TOpenIFF file(Container(""));
    PChunkItem riff = file.IFF->Root()->pDeeper;
    Settings->SaveToIFFStream(file.IFF, riff, /*parentChunk=*/true, ID("SACU"));
    const std::string data =
        Word(0xFF) + Word(0x0F) + Word(0x23) + Word(0x21) + Word(static_cast<std::uint64_t>(-7));
    ASSERT_EQ(data.size(), 40u);
    EXPECT_EQ(file.Bytes(), Container(Chunk("SACU", data)));

    // Saving again replaces the chunk: now index 2 is readable too.
    Device.Values[0] = 0x27;
    Device.Values[2] = 4;
    // The test wrote the table directly, so the settings must be told that index 0 changed before
    // they can be relied on to save the new mask.
    Settings->Changed(Mask(0x1));
    Settings->SaveToIFFStream(file.IFF, riff, /*parentChunk=*/true, ID("SACU"));
    EXPECT_EQ(file.Bytes(),
              Container(Chunk("SACU",
                              Word(0xFF) + Word(0x0F) + Word(0x27) + Word(0x21) + Word(4)
                                  + Word(static_cast<std::uint64_t>(-7)))));
}

TEST_F(SettingsChunkTest, LoadRestoresValuesWithOneNotification)
{
    using namespace chunk_test;
    const std::string data =
        Word(0) + Word(0) + Word(0x25) + Word(0x24) + Word(11) + Word(0xABCDEF0123);
    TOpenIFF file(Container(Chunk("SACU", data)));
    PChunkItem chunk = file.IFF->Root()->pDeeper->pDeeper;
    Device.Values[0] = 0x3F;
    const TSettingMask result = Settings->LoadFromIFFStream(file.IFF, chunk, TSettingMask::All());
    EXPECT_EQ(result.Bits(), 0u);
    EXPECT_EQ(Device.Values[0], 0x25);
    EXPECT_EQ(Device.Values[1], 0x24);
    EXPECT_EQ(Device.Values[2], 11);
    EXPECT_EQ(Device.Values[5], 0xABCDEF0123);
    // The load runs under a hold. The fake device reports no changes of its own, and a release
    // with nothing collected notifies with mask 0.
    EXPECT_EQ(Changes.Masks, (std::vector<std::uint64_t>{0}));
}

TEST_F(SettingsChunkTest, LoadReportsWhatWasNotRestored)
{
    using namespace chunk_test;
    struct TCase
    {
        const char *Name;
        std::string Data;
        std::uint64_t BitsToDo;
        std::set<int> RefusePut;
        std::uint64_t Result;
        std::vector<std::string> Log;
        // A chunk that does not hold what its mask names is noted as damaged on the stream.
        bool Noted = false;
    };
    const std::string valid = Word(0) + Word(0) + Word(0x23) + Word(0x21) + Word(9);
    // The mask 0x23 calls for exactly 40 bytes: four mask words and one value. A chunk of another
    // size is rejected before the first write, and all requested bits come back. Otherwise an
    // accepted value is read back, after the can-read mask has been fetched, whereas a refused
    // write is reported without that check. The logged 35 and 33 are the masks 0x23 and 0x21 in
    // decimal.
    const TCase cases[] = {
        {"31 bytes", valid.substr(0, 31), ~0ull, {}, ~0ull, {}, true},
        {"48 bytes for mask 0x23", valid + Word(1), ~0ull, {}, ~0ull, {}, true},
        {"32 bytes for mask 0x23", valid.substr(0, 32), ~0ull, {}, ~0ull, {}, true},
        {"nothing asked", valid, 0, {}, 0, {}},
        {"index 0 refused",
         valid,
         ~0ull,
         {0},
         1,
         {"put 0=35", "put 1=33", "put 5=9", "get 0", "get 5"}},
        {"index 5 refused", valid, 0x20, {5}, 0x20, {"put 5=9"}},
        {"only index 5 asked", valid, 0x20, {}, 0, {"put 5=9", "get 0", "get 5"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs a fresh device and settings object, because the log is compared as a
        // whole and cached masks would shorten it.
        TFakeDevice device;
        device.Values[0] = 0x23;
        device.RefusePut = c.RefusePut;
        TOwned<TCachedSettings> settings = device.MakeSettings();
        TOpenIFF file(Container(Chunk("SACU", c.Data)));
        PChunkItem chunk = file.IFF->Root()->pDeeper->pDeeper;
        EXPECT_EQ(settings->LoadFromIFFStream(file.IFF, chunk, Mask(c.BitsToDo)).Bits(), c.Result);
        EXPECT_EQ(device.Log, c.Log);
        EXPECT_EQ(file.IFF->TakeShortRecordNote(), c.Noted);
    }
}

TEST_F(SettingsChunkTest, AnAdjustedValueIsReportedAndLoadingGoesOn)
{
    using namespace chunk_test;
    struct TAdjusting : TFakeDevice
    {
        // Stands for a device that accepts a write but stores a different value. 0 stays 0, so
        // only the 6 saved for index 5 is altered.
        HRESULT PutHalf(TSettingIndex s, std::int64_t v) { return Put(s, v / 2); }
    } device;
    device.Values[0] = 0x6C;
    TFakeDevice *base = &device;
    TOwned<TCachedSettings> settings =
        CreateOwned<TCachedSettings>(nullptr,
                                     TPutFunction(&device, &TAdjusting::PutHalf),
                                     TGetFunction(base, &TFakeDevice::Get),
                                     TGetSupports(base, &TFakeDevice::Supports));
    const std::string data =
        Word(0) + Word(0) + Word(0x6C) + Word(0) + Word(0) + Word(0) + Word(6) + Word(0);
    TOpenIFF file(Container(Chunk("SACU", data)));
    PChunkItem chunk = file.IFF->Root()->pDeeper->pDeeper;
    // Index 5 reads back 3 instead of 6 and is reported as bit 0x20. The write of index 6 comes
    // later in the log, so the mismatch did not stop the loading.
    EXPECT_EQ(settings->LoadFromIFFStream(file.IFF, chunk, Mask(0x6C)).Bits(), 0x20u);
    EXPECT_EQ(device.Values[5], 3);
    EXPECT_EQ(device.Log.end()[-3], "put 6=0");
}

} // namespace
} // namespace kelvara::test
