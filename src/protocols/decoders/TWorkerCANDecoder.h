#pragma once

#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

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
    double FBitRate = 0;
    TComPtr<TWorkerDetectLevels> FWorkerDetectLevels;
    TComPtr<TWorkerSplitSections> FWorkerSplitSections;
    TComPtr<TWorkerSectionToBitsReSync> FWorkerSectionToBits;
    TComPtr<TWorkerDestuffBits> FWorkerDestuffBits;
    TComPtr<TWorkerDecodeBitsCAN> FWorkerDecodeBitsCAN;
};

} // namespace kelvara
