#pragma once

#include "protocols/elements/TWorkerValueExtractor.h"
#include "signals/TJXDataWorkerSIMO.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TElementFilterJ1939PGN;
class TWorkerDataFilter;

// The field description of a J1939 parameter of `bits` bits from data bit `startBit` of a
// frame (bit n is bit n mod 8 of data byte n div 8; the data bytes begin at bit 112 of a
// TCANMessage record), read as the smallest unsigned type that holds the length taken
// modulo 256 (vtUndefined above 64 bits: no such parameter is added).
TFieldInfo J1939FieldInfo(std::uint16_t startBit,
                          std::uint16_t bits,
                          double gain,
                          double offset,
                          double min,
                          double max,
                          std::u16string_view unit);

// Evaluates J1939 parameters from one block of decoded CAN frames (TCANMessage records):
// the frames are split by parameter group, then every parameter (SPN) of a group has its
// field read out of the group's frames by a value extractor of its own. One output per
// parameter, numbered over the groups in the order their first parameter was added and,
// within a group, in the order of addition; adding a parameter to an earlier group moves
// the outputs of the later groups up by one. A group without frames in a block leaves its
// outputs nil.
//
// FilterFullCheck (on by default) looks only at error-free extended frames; the J1939
// chain turns it off as it filters those before. Owned by its user (the J1939 chain);
// main thread.
class TWorkerJ1939 : public TJXDataWorkerSIMO
{
public:
    TWorkerJ1939();
    ~TWorkerJ1939() override;

    // Adds a parameter and returns its output index. A parameter already there keeps its
    // first description; the caller tells a new one by a grown GetOutputValueCount.
    std::int32_t AddOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN, const TFieldInfo &info);
    // Removes a parameter (and its group with its last one); the output index it had, or -1.
    std::int32_t RemoveOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN);
    // Removes every parameter.
    void Clear();

    // The index functions raise EListError ("List index out of bounds (n)") for an index
    // outside the outputs or groups.
    void GetOutputPGNAndSPN(std::int32_t nOutputIndex, std::uint32_t &dwPGN, std::uint32_t &dwSPN);
    std::uint32_t GetPGN(std::int32_t nIndex) const;
    std::int32_t GetParameterGroupCount() const noexcept;
    std::int32_t GetOutputValueCount() const noexcept;
    // Group and position within the group of an output; both -1 beyond the last output.
    void FindOutputPosition(std::int32_t nOutputIndex,
                            std::int32_t &nGroup,
                            std::int32_t &nItem) const noexcept;
    TWorkerValueExtractor *GetOutputExtractor(std::int32_t nOutputIndex) const;

    bool GetFilterFullCheck() const noexcept;
    void SetFilterFullCheck(bool value) noexcept;

    bool HasEmptyResult() override { return true; }
    // The empty result of the output's value extractor.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

protected:
    // Fewer output slots than parameters: EJXDUnsupportedInputCount, nothing written.
    // Exceptions of the split or of an extractor leave every output nil.
    void DoWork() override;

private:
    struct TGroup
    {
        std::uint32_t PGN = 0;
        std::vector<std::uint32_t> SPNs;
        // One per SPN, freed with it.
        std::vector<TComPtr<TWorkerValueExtractor>> Extractors;
    };

    // The output index of the first parameter of group nGroup.
    std::int32_t FirstOutputOf(std::size_t nGroup) const noexcept;
    void FreeExtractors(TGroup &group) noexcept;

    std::vector<TGroup> FGroups;
    TComPtr<TWorkerDataFilter> FDataFilterPGN;
    TComPtr<TElementFilterJ1939PGN> FElementFilterPGN;
};

} // namespace kelvara
