#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/TJXDataWorkerMIMO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Which clock changes sample the data lines.
enum class TEdgesToBooleanClockEdge : std::uint8_t { ceRising, ceFalling, ceBoth };

inline constexpr std::array<std::string_view, 3> EdgesToBooleanClockEdgeNames{
    "ceRising", "ceFalling", "ceBoth"};
inline constexpr TTypeInfo TypeInfoEdgesToBooleanClockEdge =
    EnumerationTypeInfo("TEdgesToBooleanClockEdge", EdgesToBooleanClockEdgeNames);

// Reads data lines at the edges of a clock. Input 0 is the clock, inputs 1 .. N - 1 the data
// lines, all vtBool16 data over the very same merged positions (vtIndex32 or vtIndex64, as the
// same-index merge gives them); output d carries data line d + 1 (extra lines or slots are
// left alone). At every element where the clock changes in the chosen direction the outputs
// get the data lines' levels there, over one new position object holding the positions of
// those elements; each call's outputs are numbered from 0 and flagged 1 together with the
// clock's block-type bits (2 continues, 4 ends a stream). Inputs of any other
// shape give no output and raise nothing.
//
// Element 0 of a call is compared with the clock's last level of the previous call when the
// clock continues a stream, so that a stream cut into calls gives the samples of one long call;
// at a stream start element 0 is only the reference for element 1.
class TWorkerEdgesToBoolean : public TJXDataWorkerMIMO
{
public:
    // A different value is stored, resets the worker and is announced as "ClockEdge".
    void SetClockEdge(TEdgesToBooleanClockEdge value);
    TEdgesToBooleanClockEdge GetClockEdge() const noexcept { return FClockEdge; }

    // Forgets the clock's last level.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // vtBool16 without elements over vtIndex32 without elements, both flagged 4.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

protected:
    void DoWork() override;

private:
    TEdgesToBooleanClockEdge FClockEdge = TEdgesToBooleanClockEdge::ceRising;
    // The clock's level at the last element of the previous call of a stream.
    bool bHasLastClock = false;
    bool bLastClock = false;
};

} // namespace kelvara
