#pragma once

#include "platform/rtl/TMemIniFile.h"
#include "signals/TCustomWorkerSIMO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TWorkerJ1939Ex;
struct TFieldInfo;

// The J1939 decoder block: its input is decoded CAN frames (a CAN decoder's output), and it
// has one output per J1939 parameter the user added, named after it, delivering the valid
// physical values of that parameter in every block (computed by its TWorkerJ1939Ex). The
// user adds parameters from the parameter database through the picker ("AddSPNs", offered
// when the database existed as the block was made) or from a definition file
// ("AddSPNsFromINI"); both need the J1939 dialogs installed. "Reset" removes them all.
//
// The definitions are kept as the text of a definition file: one section "[PGN.SPN]" per
// parameter in the order of addition with the keys Name, Position (start bit in the eight
// data bytes), Size (bits), Gain, Offset, Min, Max (Min = Max = 0: every value valid) and
// Unit. Only definitions that fit into the data bytes are taken: 1 ≤ Size ≤ 64, Position ≥ 0,
// Position + Size ≤ 64, a finite non-zero Gain and Min ≤ Max; the others are named in one
// message after a user command and logged (category "j1939") when a setup loads. The text
// is saved as "INI " (Windows-1252, lines ended by CR LF, an empty line after each section;
// no chunk without parameters); the outputs' data is never saved. Main thread only.
class TIOJ1939 : public TCustomWorkerSIMO
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{C3D734C6-F333-4533-86A5-1336C4757116}")

    explicit TIOJ1939(IInterface *controller = nullptr);
    ~TIOJ1939() override;

    // The published actions.
    void Reset();
    void AddSPNsFromINI();
    void AddSPNs();

    // Adds the parameters of the sections named "<PGN>.<SPN>" (both decimal integers from 0
    // to 2147483647; other sections are passed over). Answers the parameters skipped for
    // definitions that do not fit, as "<PGN>.<SPN>" followed by the name when there is one.
    std::vector<WideString> AddOutputsFromINI(const TMemIniFile &ini);

    // A bit field without range and scaling gets the range 0 … 2^size − 1.
    static void ApplyDefaultMax(TFieldInfo &info);

    // The definitions as the "INI " chunk holds them; empty without parameters.
    WideString DefinitionText() const;
    TWorkerJ1939Ex *WorkerJ1939Ex() const noexcept { return FWorkerJ1939Ex; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    struct TDefinition;

    // Adds one parameter with its output at the worker's index; nothing when the worker
    // already has it.
    void AddParameterOutput(const TDefinition &definition, const TFieldInfo &info);
    // Adds the definitions in order between one outputs update; answers the skipped ones.
    std::vector<WideString> AddDefinitions(const std::vector<TDefinition> &definitions);
    // Tells the user which parameters were skipped, when any were.
    static void ReportSkipped(const std::vector<WideString> &skipped);

    TWorkerJ1939Ex *FWorkerJ1939Ex;
    TMemIniFile FIniSettings;
};

} // namespace kelvara
