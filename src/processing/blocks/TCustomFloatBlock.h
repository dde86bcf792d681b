#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/ArrayTypes.h"
#include "signals/TCustomMIMO.h"

#include <cstdint>
#include <span>
#include <utility>

namespace kelvara {

class ISource;
class TJxPropertyObject;

// The most bytes an older block's output holds: a larger size (from a damaged file) leaves
// the samples as they are.
inline constexpr std::int64_t MaxBlockOutputBytes = std::int64_t{1} << 31;

// The base of the older processing blocks: blocks with exactly one output of 64-bit floats
// that compute in their own change handling from the samples of their inputs.
//
// The block owns the output's samples (FData); the output serves them through the four data
// callbacks, so resizing the array announces the data-size change on the output and on the
// block. The output is made in CreateSubObjects with its range and unit items shown and its
// range snapping to standard values. Connecting an input makes the event sink pretend that
// the input reported every flag but "stream continues", so the output's description and
// samples are computed at once. The output's changes are held while an input's change is
// handled (TCustomMIMO holds them for single inputs; blocks that wait on all inputs use
// TOutputChangeHold), so its sinks hear one notification after the samples are in place.
//
// Failures: a floating-point fault (EMathError) raised while computing ends the handling of
// that notification; the samples written so far stay, the rest keep their values, the held
// changes are released on the way out and the input never hears of it. A whole-setup save
// (LoadSaveInputsInside) with a connected input leaves the output's samples out
// (TCustomMIMO::SaveData), because they are recomputed after loading. Main thread only.
class TCustomFloatBlock : public TCustomMIMO
{
public:
    explicit TCustomFloatBlock(IInterface *controller = nullptr);
    ~TCustomFloatBlock() override;

    std::int64_t GetOutputDataSize(TObject *sender) override;
    // Resizes the array (kept values below the old length, zeros above) and announces the
    // data-size change on the output and the block when the length differs. Within
    // LoadDataSizedByStoredSamples no longer than the stored samples can fill.
    bool SetOutputDataSize(TObject *sender, std::int64_t nDataSize) override;
    // Nil while the array is empty.
    void *GetOutputDataPointer(TObject *sender) override;

    TCustomOutput *Output() const noexcept;
    const TOwnFloatArray &Data() const noexcept { return FData; }

protected:
    // Holds the output's changes for a scope and releases them on every way out.
    class TOutputChangeHold
    {
    public:
        explicit TOutputChangeHold(TCustomFloatBlock &block);
        ~TOutputChangeHold();
        TOutputChangeHold(const TOutputChangeHold &) = delete;
        TOutputChangeHold &operator=(const TOutputChangeHold &) = delete;

    private:
        TComPtr<IInterface> FKeep;
        TCustomOutput *FOutput;
    };

    void CreateSubObjects() override;
    // The base's loading, with the output no longer than the stored samples ("DATA",
    // "CDAT" below the block's chunk) can fill, so that a stored data size alone never makes
    // a large allocation.
    [[nodiscard]] std::uint32_t
    LoadDataSizedByStoredSamples(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    // A single-input block that takes inputs of either domain (FTakeInputDomain) first gives
    // its output the new input's domain; then the pretended flags; then the base behaviour.
    void SourceConnected() override;
    // Runs the change handling; a floating-point fault ends it quietly.
    void SourceChangedEvent(TObject *sender, IInterface *aSource, std::uint32_t dwChanges) override;

    // Makes the event sink pretend that `source` (the first input when nil) reported
    // `changes`: the way settings recompute the output. Nothing without inputs; a
    // floating-point fault of the computation ends it quietly.
    void PretendInputChanges(std::uint32_t changes, ISource *source = nullptr);
    // The first n = min(array length, input DataSize) samples of a FLOAT64 input; empty
    // for an input without samples.
    std::span<const double> InputSamples(ISource *aSource) const;
    // Whether a block with dwChanges goes on with the stream of the block before: flagged as
    // continuing, and with the same range, sample frequency and unit.
    static bool ContinuesSameStream(std::uint32_t dwChanges) noexcept;
    // The first input's unit; without input the volt.
    WideString FirstInputUnit() const;
    // Sets every element of the array to 0.
    void ZeroData() noexcept;
    // Changes the length of the array; true when it changed (no announcement). A length of
    // more than MaxBlockOutputBytes leaves it.
    bool ResizeData(std::int64_t length);

    // Registers the property item `name` (category 5500) with the attributes "Min", "Max",
    // the offered values and, when not empty, the unit.
    TJxPropertyObject *AddFloatItem(const char *name,
                                    std::uint32_t textID,
                                    double min,
                                    double max,
                                    std::span<const double> offered,
                                    const WideString &unit = {});
    // Reads the fixed record `id` over `record`, which holds the defaults: as many bytes as
    // the chunk holds, at most the record's size. Nothing when the chunk is missing; a chunk
    // shorter than `minimum` (what every version of the record holds) reads nothing and is
    // noted on the stream as a short record.
    static void ReadRecord(TIFFStream *aIFF,
                           PChunkItem aChunk,
                           TFourChars id,
                           std::span<std::uint8_t> record,
                           std::uint32_t minimum);
    // A record of two doubles over the defaults given (a chunk shorter than `minimum` is
    // noted and reads nothing), and its writing.
    using TDoublePair = std::pair<double, double>;
    static TDoublePair ReadDoublePair(TIFFStream *aIFF,
                                      PChunkItem aChunk,
                                      TFourChars id,
                                      TDoublePair defaults,
                                      std::uint32_t minimum);
    static void
    WriteDoublePair(TIFFStream *aIFF, PChunkItem aChunk, TFourChars id, TDoublePair values);
    // Writes the record `id`, replacing an existing one.
    static void WriteRecord(TIFFStream *aIFF,
                            PChunkItem aChunk,
                            TFourChars id,
                            std::span<const std::uint8_t> record);

    TOwnFloatArray FData;
    // Whether the output takes the domain of a newly connected input (single-input blocks).
    bool FTakeInputDomain = true;
    // Whether the block sets up the output's range and unit items and its range snapping at
    // all; off, the output keeps the defaults of its class.
    bool FSetUpOutputItems = true;
    // Whether the output shows its "UnitUI" item.
    bool FShowUnitItem = true;
    // Whether the output snaps its range to standard values.
    bool FSnapRangeToStd = true;

private:
    // The most samples SetOutputDataSize takes while a sized load runs; -1 outside one.
    std::int64_t FLoadSizeLimit = -1;
    TCustomOutput *FOutput = nullptr;
};

} // namespace kelvara
