#pragma once

#include "platform/rtl/TypeInfo.h"
#include "processing/blocks/TCustomFloatBlock.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// A block that folds the successive data blocks of one 64-bit float source into one held
// trace. It counts the blocks of the current accumulation (up to Count), can stop after
// Count blocks (StopAfterCount: later data is ignored, property changes are kept for when
// data is accepted again), can let a growing record extend the held trace (OnlyExpand), and
// starts a new accumulation when the output's timing, size or unit changes, after each
// connection and on Clear. The held samples are saved with the setup only when they cannot
// be taken again from the source (two or more blocks accumulated). Settings in "SAIO".
//
// Data of another sample type leaves the held samples as they are while the count still
// advances. Main thread only.
class TCustomSaverMIMO : public TCustomFloatBlock
{
public:
    KELVARA_PUBLISHED_CLASS

    // (GetCount names the count of contained objects.)
    std::uint32_t CountValue() const noexcept { return FCount; }
    // 1 … 100000; a lower count lowers CurrentCount with it.
    void SetCount(std::uint32_t value);
    std::uint32_t GetCurrentCount() const noexcept { return FCurrentCount; }
    // At most Count; no notification.
    void SetCurrentCount(std::uint32_t value) noexcept;
    bool GetStopAfterCount() const noexcept { return FStopAfterCount; }
    void SetStopAfterCount(bool value);
    bool GetOnlyExpand() const noexcept { return FOnlyExpand; }
    void SetOnlyExpand(bool value);
    bool AcceptsData() const noexcept { return FAcceptData; }
    bool DataLoaded() const noexcept { return FDataLoaded; }

    // Empties the held trace (zeros over the source's length and range) and starts a new
    // accumulation; the action "Clear".
    virtual void Clear();

protected:
    explicit TCustomSaverMIMO(IInterface *controller);

    // Folds the source's current block into the held samples (FCurrentCount counts it).
    virtual void NewData(ISource *aSource) = 0;

    void CreateSubObjects() override;
    void SourceConnected() override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    void AfterLoad(TIFFStream *aIFF,
                   PChunkItem aChunk,
                   std::uint32_t dwOptions,
                   std::uint32_t &result) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    // With nothing accumulated, or in a desktop save with one block accumulated and a source
    // connected (the held samples then equal the source's); the held trace of two or more
    // blocks is kept also when the source is saved beside it.
    bool SavesOutputsWithoutData(std::uint32_t dwOptions) override;

    // The first m samples of a source of 64-bit floats (m: the smaller of the held length
    // and the source's size); empty for other sample types.
    std::span<const double> FloatSamples(ISource *aSource) const;

    bool FResetBeforeNewData = true;

private:
    bool FDataLoaded = false;
    bool FNoDataLoaded = false;
    bool FLoadSourceDataOnConnect = false;
    std::uint32_t FSavedChanges = 0;
    bool FAcceptData = true;
    bool FOnlyExpand = false;
    std::uint32_t FCount = 8;
    std::uint32_t FCurrentCount = 0;
    bool FStopAfterCount = false;
};

// The averaging block.
class IAverage : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E11E0D4A-3A85-4565-9DC8-2F1CAD78D1E5}");

    virtual void SetCount(std::uint32_t value) = 0;
    virtual std::uint32_t GetAverageCount() = 0;
    virtual void SetCurrentCount(std::uint32_t value) = 0;
    virtual std::uint32_t GetCurrentCount() = 0;
    virtual void SetRunningAverage(bool value) = 0;
    virtual bool GetRunningAverage() = 0;

protected:
    ~IAverage() = default;
};

// The mean of the blocks of an accumulation: a block average that starts afresh after Count
// blocks, or (RunningAverage) an exponential average that mixes every further block in with
// weight 1/Count. Settings in "AVG " after "SAIO".
class TIOAverage : public TInterfaced<TCustomSaverMIMO, IAverage>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{DBAA445F-4402-4BD7-BCAC-B2ADC0B3B847}")

    explicit TIOAverage(IInterface *controller = nullptr);

    void SetCount(std::uint32_t value) override { TCustomSaverMIMO::SetCount(value); }
    std::uint32_t GetAverageCount() override { return CountValue(); }
    void SetCurrentCount(std::uint32_t value) override
    {
        TCustomSaverMIMO::SetCurrentCount(value);
    }
    std::uint32_t GetCurrentCount() override { return TCustomSaverMIMO::GetCurrentCount(); }
    void SetRunningAverage(bool value) override;
    bool GetRunningAverage() override { return FRunningAverage; }
    bool RunningAverageValue() const noexcept { return FRunningAverage; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    void NewData(ISource *aSource) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    bool FRunningAverage = true;
};

enum class TMinimumMaximum : std::uint8_t { mmMin, mmMax };

inline constexpr std::array<std::string_view, 2> MinimumMaximumNames{"mmMin", "mmMax"};
// Its display texts are registered by RegisterProcessingBlocks.
inline constexpr TTypeInfo TypeInfoMinimumMaximum =
    EnumerationTypeInfo("TMinimumMaximum", MinimumMaximumNames);

// The per-sample minimum or maximum of the blocks of an accumulation; with a FallOffFactor f
// the held value follows new extremes at once and otherwise moves toward the input by the
// fraction f per block. Settings in "MIMA".
class TIOMinimumMaximum : public TCustomSaverMIMO
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{FA64236F-6305-4E84-AFE4-893E94633F88}")

    explicit TIOMinimumMaximum(IInterface *controller = nullptr);

    TMinimumMaximum GetMode() const noexcept { return FMode; }
    // A different mode clears the held trace.
    void SetMode(TMinimumMaximum value);
    double GetFallOffFactor() const noexcept { return FFallOffFactor; }
    // 0 … 1.
    void SetFallOffFactor(double value);

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    void NewData(ISource *aSource) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    TMinimumMaximum FMode = TMinimumMaximum::mmMax;
    double FFallOffFactor = 0;
};

} // namespace kelvara
