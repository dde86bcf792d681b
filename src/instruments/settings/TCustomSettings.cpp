/*
 * Gives access to 64 indexed numbers kept by an owner and tells subscribers which of them changed.
 * Typed access and the chunk code both go through the virtual Get and Put, so a descendant that
 * overrides these redirects both. Reported changes pass from Changed through Notify to the
 * handlers, or gather in FSavedChanges while FHoldCount is above 0. Saving and loading share one
 * layout, in which a value's place follows from the mask bits below its own.
 */
#include "instruments/settings/TCustomSettings.h"

#include "chunkfiles/TIFFStream.h"

#include <algorithm>
#include <array>
#include <bit>

namespace kelvara {

namespace {

constexpr std::uint32_t HeaderWords = 4;
// The size for a mask with all 64 bits set, 528 bytes, so a buffer this long holds whatever
// ChunkSizeFor can give.
constexpr std::uint32_t MaxChunkSize = 16 + 8 * 64;

std::uint64_t IndexBit(int index) noexcept
{
    return std::uint64_t{1} << index;
}

TSettingIndex IndexOf(int index) noexcept
{
    return static_cast<TSettingIndex>(index);
}

std::uint32_t ChunkSizeFor(std::uint64_t mask) noexcept
{
    // Indices 0 and 1 have no value words; counting them always, together with the 16, covers the
    // four header words. Mask 0xB gives 16 + 8 * 3 = 40 bytes: the header and the value of index
    // 3.
    return 16 + 8 * static_cast<std::uint32_t>(std::popcount(mask | 3));
}

void PutWord(unsigned char *bytes, std::uint64_t value) noexcept
{
    // Shifting fixes the byte order whatever the machine's own: 0x0102 is stored as 02 01 and six
    // zero bytes.
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

std::uint64_t WordAt(const unsigned char *bytes) noexcept
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

TCustomSettings::TCustomSettings(IInterface *controller,
                                 TPutFunction putFunction,
                                 TGetFunction getFunction,
                                 TGetSupports nativeSupportsGetFunction,
                                 TGetFunction verifyFunction)
    : TInterfaced(controller)
    , FPutFunction(putFunction)
    , FGetFunction(getFunction)
    , FNativeSupportsGetFunction(nativeSupportsGetFunction)
    , FVerifyFunction(verifyFunction)
{}

TCustomSettings::~TCustomSettings() = default;

bool TCustomSettings::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IChangeNotify::IID) {
        *obj = static_cast<IChangeNotify *>(static_cast<ISettings *>(this));
        return true;
    }
    return TInterfaced::GetInterface(iid, obj);
}

void TCustomSettings::AddChangeHandler(const TSettingsChangeHandler &handler)
{
    // A handler is kept once, so adding it again does not double its calls and one removal ends
    // them.
    if (std::find(FOnChanged.begin(), FOnChanged.end(), handler) == FOnChanged.end()) {
        FOnChanged.push_back(handler);
    }
}

void TCustomSettings::RemoveChangeHandler(const TSettingsChangeHandler &handler)
{
    auto it = std::find(FOnChanged.begin(), FOnChanged.end(), handler);
    if (it != FOnChanged.end()) {
        FOnChanged.erase(it);
    }
}

void TCustomSettings::HoldChanges()
{
    ++FHoldCount;
}

void TCustomSettings::ReleaseChanges()
{
    // A surplus release must not take the count below 0, or the next hold would only bring it back
    // to 0 and hold nothing.
    if (FHoldCount > 0) {
        --FHoldCount;
    }
    if (FHoldCount == 0) {
        // Taken and cleared before notifying: a handler that opens a hold may leave new bits here,
        // and clearing afterwards would lose them.
        const TSettingMask taken = FSavedChanges;
        FSavedChanges = {};
        Notify(taken);
    }
}

TComPtr<IInterface> TCustomSettings::GetController() noexcept
{
    return TOwnInterfacedObject::GetController();
}

TSettingMask TCustomSettings::GetSupportsGet()
{
    std::int64_t value = 0;
    (void)Get(TSettingIndex::si0, value);
    return TSettingMask::FromBits(static_cast<std::uint64_t>(value));
}

TSettingMask TCustomSettings::GetSupportsSet()
{
    std::int64_t value = 0;
    (void)Get(TSettingIndex::si1, value);
    return TSettingMask::FromBits(static_cast<std::uint64_t>(value));
}

TSettingMask TCustomSettings::GetNativeSupportsGet()
{
    return FNativeSupportsGetFunction ? FNativeSupportsGetFunction(0) : TSettingMask{};
}

TSettingMask TCustomSettings::GetNativeSupportsSet()
{
    return FNativeSupportsGetFunction ? FNativeSupportsGetFunction(1) : TSettingMask{};
}

HRESULT TCustomSettings::Put(TSettingIndex setting, std::int64_t value)
{
    return FPutFunction ? FPutFunction(setting, value) : E_NOTIMPL;
}

HRESULT TCustomSettings::Get(TSettingIndex setting, std::int64_t &value)
{
    return FGetFunction ? FGetFunction(setting, value) : E_NOTIMPL;
}

std::int64_t TCustomSettings::ReadSetting(TSettingIndex setting, std::int64_t preset)
{
    std::int64_t value = preset;
    return Succeeded(Get(setting, value)) ? value : 0;
}

void TCustomSettings::WriteSetting(TSettingIndex setting, std::optional<std::int64_t> value)
{
    if (value) {
        (void)Put(setting, *value);
    }
}

void TCustomSettings::Changed(TSettingMask settings)
{
    if (settings.Empty()) {
        return;
    }
    // Reports of index 3 and then index 5 during a hold gather as 0x28 and go out together.
    if (FHoldCount > 0) {
        FSavedChanges = FSavedChanges | settings;
    } else {
        Notify(settings);
    }
}

void TCustomSettings::Notify(TSettingMask settings)
{
    if (FOnChanging) {
        // The hook runs under a temporary hold, so what it reports joins the mask instead of
        // starting a nested notification. If index 2 changed and the hook reports index 4, the
        // handlers receive 0x14.
        FSavedChanges = settings;
        ++FHoldCount;
        try {
            FOnChanging(this);
        } catch (...) {
            // Without this, an exception would leave the count one too high and later changes
            // would be collected instead of delivered.
            --FHoldCount;
            throw;
        }
        --FHoldCount;
        if (FHoldCount > 0) {
            // The hook left a hold open: its release delivers the collected changes.
            return;
        }
        settings = FSavedChanges;
        FSavedChanges = {};
    }
    CallHandlers(settings);
}

void TCustomSettings::CallHandlers(TSettingMask settings)
{
    // Over a copy, so that handlers may add or remove handlers; the last added goes first.
    const std::vector<TSettingsChangeHandler> handlers = FOnChanged;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        (*it)(Self(), settings);
    }
}

void TCustomSettings::SaveToIFFStream(TIFFStream *iff,
                                      TChunkItem *chunk,
                                      bool parentChunk,
                                      TFourChars id)
{
    const TSettingMask saveMask = SaveMask();
    const std::uint64_t mask = (GetSupportsGet() & saveMask).Bits();
    const std::uint32_t size = ChunkSizeFor(mask);
    TChunkItem *target = chunk;
    if (parentChunk) {
        target = iff->FindChunkIn(chunk, id, 1);
        if (target) {
            // The readable mask, and with it the size, may differ from the previous save, so an
            // existing chunk is resized before it is written.
            iff->SetChunkSize(target, size);
        } else {
            target = iff->AddChunkIn(chunk, id, size);
        }
    } else if (target) {
        iff->SetChunkSize(target, size);
    }
    if (!target) {
        return;
    }
    std::array<unsigned char, MaxChunkSize> bytes{};
    PutWord(&bytes[0], (GetNativeSupportsGet() & saveMask).Bits());
    PutWord(&bytes[8], (GetNativeSupportsSet() & saveMask).Bits());
    PutWord(&bytes[16], mask);
    PutWord(&bytes[24], (GetSupportsSet() & saveMask).Bits());
    std::uint32_t offset = 8 * HeaderWords;
    // With mask 0x2B, index 3 is written at offset 32 and index 5 at 40, which fills the 48 bytes.
    for (int i = 2; i < 64; ++i) {
        if (mask & IndexBit(i)) {
            std::int64_t value = 0;
            if (Failed(Get(IndexOf(i), value))) {
                // The word is written even after a failed read, because leaving it out would shift
                // the values behind it.
                value = 0;
            }
            PutWord(&bytes[offset], static_cast<std::uint64_t>(value));
            offset += 8;
        }
    }
    iff->WriteChunkData(target, bytes.data(), size, 0);
}

TSettingMask
TCustomSettings::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, TSettingMask bitsToDo)
{
    if (bitsToDo.Empty()) {
        return {};
    }
    // Nothing can be restored without a chunk, so all bits come back, also those that were not
    // asked for.
    if (!chunk) {
        return TSettingMask::All();
    }
    // A chunk that does not hold what its mask names is damaged: nothing is restored, and the
    // stream notes it as a short record.
    const auto damaged = [iff] {
        iff->NoteShortRecord();
        return TSettingMask::All();
    };
    const std::uint32_t size = iff->GetChunkSize(chunk);
    // Checked before reading: a larger chunk would overrun the buffer, and a smaller one lacks
    // some of the four mask words.
    if (size < 8 * HeaderWords || size > MaxChunkSize) {
        return damaged();
    }
    std::array<unsigned char, MaxChunkSize> bytes{};
    if (!iff->ReadChunkData(chunk, bytes.data(), size, 0)) {
        return damaged();
    }
    const std::uint64_t mask = WordAt(&bytes[16]);
    // Once the size matches the mask exactly, the loop below can step through the values without
    // checking its offset.
    if (size != ChunkSizeFor(mask)) {
        return damaged();
    }
    std::uint64_t result = 0;
    std::uint64_t todo = bitsToDo.Bits();
    // The two masks are put before the values and outside the hold. Unlike the values they are not
    // read back; only a failed Put marks them.
    if ((todo & IndexBit(0)) && Failed(Put(TSettingIndex::si0, static_cast<std::int64_t>(mask)))) {
        result |= IndexBit(0);
    }
    if ((todo & IndexBit(1))
        && Failed(Put(TSettingIndex::si1, static_cast<std::int64_t>(WordAt(&bytes[24]))))) {
        result |= IndexBit(1);
    }
    // Requested indices that the chunk does not hold drop out here and are not answered as
    // unrestored.
    todo &= mask;
    // With no value to restore the hold is skipped, since releasing it can call the handlers even
    // with an empty mask.
    if (todo != 0) {
        WithHeldChanges(*this, [&] {
            std::uint32_t offset = 8 * HeaderWords;
            // Goes by the chunk's mask, so that the offset also passes values nobody asked for.
            // With mask 0x2B and only index 5 wanted, index 3 still moves the offset from 32 to
            // 40, where the value of index 5 lies.
            for (int i = 2; i < 64 && (todo >> i) != 0; ++i) {
                if (!(mask & IndexBit(i))) {
                    continue;
                }
                const auto value = static_cast<std::int64_t>(WordAt(&bytes[offset]));
                offset += 8;
                if (!(todo & IndexBit(i))) {
                    continue;
                }
                if (Failed(Put(IndexOf(i), value))) {
                    result |= IndexBit(i);
                    continue;
                }
                // A successful Put is not enough, as the owner may have kept a different value;
                // the index counts as restored only if the same number reads back.
                std::int64_t readBack = 0;
                if (Failed(Get(IndexOf(i), readBack)) || readBack != value) {
                    result |= IndexBit(i);
                }
            }
        });
    }
    return TSettingMask::FromBits(result);
}

} // namespace kelvara
