#pragma once

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "generator/model/TCustomFG.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <string>
#include <vector>

namespace kelvara::test {

// A generator that keeps its values itself, accepts every write and hands out a sample
// buffer whose length follows the arbitrary length; every call that reaches it is logged.
class TTestFG : public TCustomFG
{
public:
    KELVARA_CLASS_GUID("{6C1A0E55-4B2D-4F7E-8D93-1A2B3C4D5E6F}")

    TTestFG() { Values[0] = Values[1] = -1; }

    std::array<std::int64_t, 64> Values{};
    std::uint64_t NativeWrite = ~std::uint64_t{0};
    std::vector<float> Samples;
    std::vector<std::string> Log;

    float *LockData(std::int32_t &dwCount) override
    {
        Log.push_back("lock");
        dwCount = static_cast<std::int32_t>(Samples.size());
        return Samples.empty() ? nullptr : Samples.data();
    }
    void UnlockData(bool bDataWasChanged) override
    {
        Log.push_back(bDataWasChanged ? "unlock changed" : "unlock");
    }
    TSettingMask GetNativeSupports(std::uint32_t dwOptions) override
    {
        return TSettingMask::FromBits((dwOptions & 1) ? NativeWrite : ~std::uint64_t{0});
    }

protected:
    HRESULT GetFGCurrent(TSettingIndex aSetting, std::int64_t &value) override
    {
        value = Values[static_cast<std::size_t>(aSetting)];
        return S_OK;
    }
    HRESULT SetFGCurrent(TSettingIndex aSetting, std::int64_t value) override
    {
        const auto index = static_cast<std::size_t>(aSetting);
        Log.push_back("put " + std::to_string(index) + "=" + std::to_string(value));
        Values[index] = value;
        if (aSetting == fg_index::DataSizeArbitrary) {
            Samples.assign(static_cast<std::size_t>(value), 0.0f);
        }
        return S_OK;
    }
};

// A test generator that reports each written setting as changed, as a real device does,
// so that its settings drop the cached value and tell their handlers.
class TNotifyingTestFG : public TTestFG
{
public:
    KELVARA_CLASS_GUID("{0F3B9C61-2E7A-4D58-9B14-6C2D8E1A7F30}")

protected:
    HRESULT SetFGCurrent(TSettingIndex aSetting, std::int64_t value) override
    {
        const HRESULT result = TTestFG::SetFGCurrent(aSetting, value);
        CurrentSettings().Changed(TSettingMask{aSetting});
        return result;
    }
};

// A chunk stream in memory with one top-level container ("RIFF", type).
struct TContainer
{
    explicit TContainer(const char *type = "AWG ")
    {
        IFF = CreateObject<TIFFStream>(&Stream, false, false);
        Chunk = IFF->AddStdChunkIn(IFF->Root(), kIFFRiffID, TFourChars::FromText(type));
    }
    TContainer(const TContainer &) = delete;
    TContainer &operator=(const TContainer &) = delete;
    ~TContainer() { IFF->Free(); }

    TIFFHelper Helper() { return TIFFHelper(IFF, Chunk); }
    std::string Child(const char *id)
    {
        const TFourChars fourChars = TFourChars::FromText(id);
        std::string bytes(Helper().GetSize(fourChars), '\0');
        if (!bytes.empty()) {
            Helper().Read(fourChars, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }
        return bytes;
    }
    void Write(const char *id, const std::string &bytes)
    {
        Helper().Write(TFourChars::FromText(id),
                       bytes.data(),
                       static_cast<std::uint32_t>(bytes.size()),
                       /*replaceIfPresent=*/true);
    }

    TMemoryStream Stream;
    TIFFStream *IFF = nullptr;
    PChunkItem Chunk = nullptr;
};

} // namespace kelvara::test
