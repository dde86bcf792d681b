#pragma once

#include "data/arrays/JXRecords.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

struct TSectionGroups;

class TWorkerDetectLevels;
class TWorkerSplitSections;
class TWorkerSectionToBitsReSync;
class TWorkerDestuffBits;
class TWorkerDecodeBitsCAN;

// The CAN decoder chain: one sampled bus signal (high while the bus is dominant, e.g. CAN-H
// minus CAN-L) into one TCANMessage record per frame over a base with each frame's sample
// range. Its stages run in this order, each result the next one's input: level sections
// (HighLevel / LowLevel), frames split at idle gaps of eight bit times, bits sampled and
// re-synchronised at every dominant edge (samples above the level are 0 bits), stuff bits
// removed (run of 5, not strict), frames decoded. Every stage keeps its own stream state. A
// stage that hands on nothing for a block (a dominant run covering the block) leaves the
// block without a result; a block without a complete frame gives no records over an empty
// vtSection32 base. Input without a base gives records without frame sections.
//
// The complete frames of a block over a time axis are taken from the splitter as they are
// and run through sampling, destuffing and decoding in one pass on buffers the decoder
// keeps, without a data object per frame and stage; the records, their numbers, frame
// sections and flags are those the stages give one after another.
//
// BitRate starts at 250000 and both levels at 0.7. Changes are announced as "BitRate",
// "HighLevel" and "LowLevel".
class TWorkerCANDecoder : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerCANDecoder();
    ~TWorkerCANDecoder() override;

    double GetBitRate() const noexcept { return FBitRate; }
    // Values below 0.001 and NaN are ignored. Sets the splitter's gap to 8 / value seconds
    // and the bit duration to 1 / value seconds.
    void SetBitRate(double value);
    double GetHighLevel() const noexcept;
    double GetLowLevel() const noexcept;
    // NaN and infinities raise Exception("Invalid property value!").
    void SetHighLevel(double value);
    void SetLowLevel(double value);

    // Announces the level detector's "ActiveLevel" as "HighLevel" and "InactiveLevel" as
    // "LowLevel"; passes nothing else on.
    void DoPropertyChanged(TObject *sender, std::string_view sName) override;

    bool HasEmptyResult() override { return true; }
    // The frame decoder's empty result.
    TComPtr<IJXData> GetEmptyResult() override;

    // The stages, for tests and owners that show them.
    TWorkerDetectLevels *DetectLevels() const noexcept { return FWorkerDetectLevels.Get(); }
    TWorkerSplitSections *SplitSections() const noexcept { return FWorkerSplitSections.Get(); }
    TWorkerSectionToBitsReSync *SectionToBits() const noexcept { return FWorkerSectionToBits.Get(); }
    TWorkerDestuffBits *DestuffBits() const noexcept { return FWorkerDestuffBits.Get(); }
    TWorkerDecodeBitsCAN *DecodeBitsCAN() const noexcept { return FWorkerDecodeBitsCAN.Get(); }

protected:
    void DoWork() override;

private:
    // The frames of a block in one pass into FFramesResult; false (nothing kept) for frames
    // the stages must take one after another.
    bool DecodeGroups(const TSectionGroups &groups);

    double FBitRate = 0;
    // Reused from block to block.
    std::vector<std::uint16_t> FBits;
    std::vector<std::uint16_t> FDestuffed;
    std::vector<TCANMessage> FMessages;
    TComPtr<IJXData> FFramesResult;
    TComPtr<TWorkerDetectLevels> FWorkerDetectLevels;
    TComPtr<TWorkerSplitSections> FWorkerSplitSections;
    TComPtr<TWorkerSectionToBitsReSync> FWorkerSectionToBits;
    TComPtr<TWorkerDestuffBits> FWorkerDestuffBits;
    TComPtr<TWorkerDecodeBitsCAN> FWorkerDecodeBitsCAN;
};

} // namespace kelvara
