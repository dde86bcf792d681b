#pragma once

#include "app/desktop/GraphImageKinds.h"
#include "app/startup/CommandLineSwitches.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvara {

class TParamStrings;
class TSubParams;

// The save switches (CommandLineSaveSwitches), in the order they are carried out.
enum class TCommandLineSaveKind { clsAll, clsScope, clsGenerator, clsObject, clsImage };

// The value of a save switch as sub-parameters: the first field is the file name ("File"),
// read with quotes first, so `"a,b.jxs",NoData` names the file a,b.jxs; the other fields
// are Key=Value or a bare key (True).
void ReadSaveSubParams(std::u16string_view value, TSubParams &params);

// A sub-parameter whose value a save does not take: not a whole number (decimal, or
// hexadecimal after "$" or "0x"), or one outside Min .. Max.
struct TSaveValueFault
{
    WideString Key;
    WideString Value;
    std::int64_t Min = 0;
    std::int64_t Max = 0;
};

// The sub-parameters one save uses, with their defaults. Index is 0-based (the value gives
// it 1-based). The numbers are whole numbers in range, NoData 0 or 1 (alone it is 1); w and
// h are read for a picture only (for the other switches they are no sub-parameters of
// theirs). Fault names the first value, in that order, that is not taken: the save is then
// not done, and the field keeps its default.
struct TCommandLineSaveParams
{
    WideString FileName;
    bool NoData = false;
    std::int32_t Index = 0;
    std::int32_t Width = 800;
    std::int32_t Height = 600;
    WideString Scheme = u"Image standard";
    std::optional<TSaveValueFault> Fault;
};
TCommandLineSaveParams SaveParamsOf(TCommandLineSaveKind kind, const TSubParams &params);

// Where a save goes: the file (with the settings extension added where the switch adds it),
// whether it is a chunk file the object saves itself into, else the extension (without dot)
// whose data format writes it, or the picture kind. Refused (empty FileName) for a switch
// without a file and a picture without a known picture extension. The values of `params`
// are those a save takes (no Fault); the picture's size is checked on its own
// (IsGraphImageSizeAllowed).
struct TCommandLineSaveTarget
{
    WideString FileName;
    bool ChunkFile = false;
    WideString FormatExtension;
    std::optional<TGraphImageKind> Image;
};
TCommandLineSaveTarget CommandLineSaveTarget(TCommandLineSaveKind kind,
                                             const TCommandLineSaveParams &params,
                                             std::u16string_view settingsExtension);

// How reports name one save: "-", the switch, a blank and its value.
WideString SaveSwitchText(TCommandLineSaveKind kind, std::u16string_view value);
// The error line of a save refused for its value alone, whatever the program holds: a
// sub-parameter that is not taken (text 0x180126 with the key and its range), no file it can
// save (0x18011D), a picture size the program does not make (GraphImageSizeMessage); each
// followed by a blank and SaveSwitchText of `value`. Empty for a save that goes on to find
// what it saves.
WideString SaveRefusal(TCommandLineSaveKind kind,
                       std::u16string_view value,
                       const TCommandLineSaveParams &params,
                       const TCommandLineSaveTarget &target);
// The refusals (SaveRefusal) of the saves that the command line `parameters` (without the
// program path) names, in the order the saves are carried out: what a second start reports
// before it hands the line over.
std::vector<WideString> CommandLineSaveRefusals(const std::vector<WideString> &parameters,
                                                std::u16string_view settingsExtension);
// Takes every save switch with its value out of the store, in the order the saves are
// carried out, and answers their texts; a switch without a value stays.
std::vector<WideString> TakeCommandLineSaves(TParamStrings &params);

} // namespace kelvara
