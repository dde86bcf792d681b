#pragma once

#include "platform/rtl/TypeInfo.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/ILoadable.h"
#include "signals/TCustomMIMO.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class TMessageTarget;
class TPositionOutput;

// On which side the collector's buffer fills: new samples appended from the left edge, or
// entering at the right edge and pushing the older ones left.
enum class TDataCollectorFillMode : std::uint8_t { fmLeftToRight, fmRightToLeft };
inline constexpr std::array<std::string_view, 2> DataCollectorFillModeNames{"fmLeftToRight",
                                                                            "fmRightToLeft"};
inline constexpr TTypeInfo TypeInfoDataCollectorFillMode =
    EnumerationTypeInfo("TDataCollectorFillMode", DataCollectorFillModeNames);

// What a full buffer does with the next samples. foGrow is never accepted.
enum class TDataCollectorFullOption : std::uint8_t {
    foContinue,
    foStop,
    foFlush,
    foSaveAndFlush,
    foOverwrite,
    foGrow,
};
inline constexpr std::array<std::string_view, 6> DataCollectorFullOptionNames{
    "foContinue", "foStop", "foFlush", "foSaveAndFlush", "foOverwrite", "foGrow"};
inline constexpr TTypeInfo TypeInfoDataCollectorFullOption =
    EnumerationTypeInfo("TDataCollectorFullOption", DataCollectorFullOptionNames);

// A set of full options: bit i for the option of value i.
using TDataCollectorFullOptions = std::uint32_t;
constexpr TDataCollectorFullOptions FullOptionBit(TDataCollectorFullOption option) noexcept
{
    return 1U << static_cast<unsigned>(option);
}

// Gathers the successive blocks of one time-domain source (a streaming measurement) into
// one buffer of DataSize samples, kept as raw bytes in the source's own sample type, and
// shows the buffer as its output (a TPositionOutput whose current position is the x just
// after the newest sample). Every block that does not continue a stream starts a new
// collection. FillMode and FullOption say where samples enter and what a full buffer does:
// scroll on, stop, empty itself, save itself as the next file of a series and empty itself
// (DataCollectorSeries.h: the folder from [DataCollector]; the collector does not create
// it), or overwrite from the start.
//
// A series lasts from one reset of the buffer to the next: its time stamp is taken once, at
// its first file, and becomes unique in the folder ("_1", "_2", ... added) when files of
// that prefix already lie there. A save that fails is reported once per series (posted to
// the main loop, shown through the user prompts, and logged); the samples that did not
// reach the disk stay in the buffer and the next block tries again.
//
// Settings: the output's chunk (data size, sample type, samples) and "DCOO" (fill mode and
// stored full-option code). While loading, a buffer larger than 16 MiB is made only when
// the output's chunk holds at least half its bytes as samples; otherwise it is made when a
// source connects. Main thread only.
class TIODataCollector : public TInterfaced<TCustomMIMO, IDataCollector, ILoadable>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{9DA02FC4-8141-481E-BD83-5E3CD0830265}")

    static constexpr std::int64_t DataSizeMaxContinue = 1000000;
    static constexpr std::int64_t DataSizeMaxOther = 50000000;

    explicit TIODataCollector(IInterface *controller = nullptr);
    ~TIODataCollector() override;

    std::int64_t GetDataSize() const noexcept { return FDataSize; }
    // Clamped to 1 .. DataSizeMax; keeps the newest samples and their time axis.
    void SetDataSize(std::int64_t value) override;
    TDataCollectorFillMode GetFillMode() const noexcept { return FFillMode; }
    void SetFillMode(TDataCollectorFillMode value);
    TDataCollectorFullOption GetFullOption() const noexcept { return FFullOption; }
    void SetFullOption(TDataCollectorFullOption value);
    // The options the user is offered.
    TDataCollectorFullOptions GetFullOptions() const noexcept { return FFullOptions; }
    std::int64_t GetDataSizeMax() const noexcept;
    // The standard lengths up to DataSizeMax.
    std::vector<std::int64_t> GetDataSizes() const;
    // The index file of the current series; empty before its first file.
    WideString GetSeriesIndexFile() const { return FSeriesIndexFile; }
    // How many places hold collected samples (in overwrite mode, the write position).
    std::int64_t SamplesInBuffer() const noexcept { return FSamplesInBuf; }
    bool IsEmpty() const noexcept { return FEmpty; }
    bool AcceptsData() const noexcept { return FAcceptData; }
    std::int32_t ElementSize() const noexcept { return FElementSize; }
    const std::vector<std::uint8_t> &Buffer() const noexcept { return FData; }
    std::int32_t SaveToDiskCounter() const noexcept { return FSaveToDiskCounter; }
    TPositionOutput *Output() const noexcept { return FOutput; }

    // ILoadable
    std::int64_t GetSampleCount() override;
    void Clear() override;
    void LoadDataArray(const void *pData,
                       std::uint32_t dwType,
                       std::uint32_t dwCount,
                       std::uint32_t dwFromSample,
                       double rMinRange,
                       double rMaxRange) override;

    bool Compatible(ISource *aSource) override;

    std::int64_t GetOutputDataSize(TObject *sender) override;
    bool SetOutputDataSize(TObject *sender, std::int64_t nDataSize) override;
    void *GetOutputDataPointer(TObject *sender) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void SourceConnected() override;
    // Only while the buffer is empty: collected samples cannot be made again from the source,
    // so a desktop save keeps them too.
    bool SavesOutputsWithoutData(std::uint32_t dwOptions) override;

private:
    class TPromptTarget;

    void FillSilence(std::int64_t from, std::int64_t count) noexcept;
    bool BufferReady() const noexcept;
    void AdvanceTimeOrigin(std::int64_t n);
    void SetSamplesInBuffer(std::int64_t k);
    void EmptyBuffer(std::int64_t n);
    void ResetSeries() noexcept;
    void NewData(ISource *aSource);
    // Saves the buffer as the next file of the series; false (reported) when it failed.
    bool SaveSeriesFile();
    void ReportSaveFailure(const WideString &reason);
    double SampleFrequency() const;

    std::vector<std::uint8_t> FData;
    std::int32_t FElementSize = 0;
    std::int64_t FDataSize = 0;
    bool FSaving = false;
    std::uint32_t FSavedChanges = 0;
    bool FAcceptData = true;
    std::int64_t FSamplesInBuf = 0;
    TDataCollectorFillMode FFillMode = TDataCollectorFillMode::fmLeftToRight;
    TDataCollectorFullOption FFullOption = TDataCollectorFullOption::foStop;
    TDataCollectorFullOptions FFullOptions = 0;
    bool FEmpty = true;
    std::int32_t FSaveToDiskCounter = 0;
    TPositionOutput *FOutput = nullptr;
    // The current series: its time stamp (with a suffix that makes it unique), index file,
    // and whether its failure was reported.
    WideString FSeriesStamp;
    WideString FSeriesIndexFile;
    bool FSeriesFailureReported = false;
    bool FLoading = false;
    std::int64_t FLoadBudget = 0;
    std::unique_ptr<TPromptTarget> FPromptTarget;
    WideString FPendingPrompt;
};

} // namespace kelvara
