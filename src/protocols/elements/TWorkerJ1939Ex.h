#pragma once

#include "protocols/elements/TWorkerValueExtractor.h"
#include "signals/TJXDataWorkerSIMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TWorkerDataFilter;
class TWorkerHistogram;
class TWorkerJ1939;

// The J1939 decoder's worker: one block of decoded CAN frames in, per added parameter the
// valid values of that block out. The error-free extended frames are kept, split by
// parameter group and read out by the J1939 worker; each parameter's values outside the
// raw range its description declares are dropped (parameters without a range pass whole).
// Beside that the parameter group numbers of the kept frames are counted, per block or
// over a stream, into CollectedPGNs (bins 0 to 262141, one per group number; nil after a
// block without such a frame), from which the parameter picker offers the groups seen on
// the bus. Owned by the J1939 decoder block; main thread.
class TWorkerJ1939Ex : public TJXDataWorkerSIMO
{
public:
    TWorkerJ1939Ex();
    ~TWorkerJ1939Ex() override;

    // As those of TWorkerJ1939; the chain keeps one range filter per parameter beside them.
    std::int32_t AddOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN, const TFieldInfo &info);
    std::int32_t RemoveOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN);
    // Removes every parameter; the collected group counts stay until the next block.
    void Clear();
    std::uint32_t GetPGN(std::int32_t nIndex) const;
    std::int32_t GetParameterGroupCount() const noexcept;
    std::int32_t GetOutputValueCount() const noexcept;

    // The counts per parameter group number of the last block (or of the stream so far).
    TComPtr<IJXData> GetCollectedPGNs() const { return FCollectedPGNs; }
    TWorkerJ1939 *GetWorkerJ1939() const noexcept { return FWrkJ1939.Get(); }

    bool HasEmptyResult() override { return true; }
    // The J1939 worker's empty result of that output.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

protected:
    // Input that is not TCANMessage records: EJXDUnsupportedInputDataType. Fewer output
    // slots than parameters: EJXDUnsupportedInputCount. Any exception leaves every output
    // nil.
    void DoWork() override;

private:
    TComPtr<TWorkerDataFilter> FWrkFilterValidExtendedCAN;
    TComPtr<TWorkerJ1939> FWrkJ1939;
    // One per output, in output order.
    std::vector<TComPtr<TWorkerDataFilter>> FWrkFilterInRangeList;
    TComPtr<TWorkerValueExtractor> FWrkValueExtractorPGN;
    TComPtr<TWorkerHistogram> FWrkHistogram;
    TComPtr<IJXData> FCollectedPGNs;
};

} // namespace kelvara
