/*
 * Turns the save switches of a command line into file targets, or into messages that say why a
 * save is refused. The text after a switch goes through ReadSaveSubParams into a TSubParams store,
 * SaveParamsOf reads typed values out of it, and CommandLineSaveTarget derives the file name and
 * format from those. SaveRefusal then judges the values and the target together, so both must come
 * from the same kind and text. Bad input does not stop the reading: a bad number travels as Fault
 * and an unusable name as an empty target FileName.
 */
#include "app/desktop/CommandLineSaveRules.h"

#include "app/startup/TParamStrings.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TextFormat.h"

#include <limits>

namespace kelvara {
namespace {

constexpr std::uint32_t InvalidSaveValueTextID = 0x18011D;
constexpr std::uint32_t SaveValueTextID = 0x180126;

// The extension of the file's own name, without the dot; empty for none.
std::u16string_view ExtensionOf(std::u16string_view fileName) noexcept
{
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension. A name that ends
    // in a dot, such as "plot.", also gives an empty one.
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot + 1);
}

// Reads the sub-parameter `key` as a whole number from `min` to `max` into `value`; a key
// that is not given keeps `value`. False, with the fault noted when none is yet, for a value
// that is not taken.
template <class T>
bool ReadWholeNumber(const TSubParams &params,
                     std::u16string_view key,
                     std::int64_t min,
                     std::int64_t max,
                     T &value,
                     std::optional<TSaveValueFault> &fault)
{
    const std::u16string_view section = TSubParams::Section;
    if (!params.ValueExists(section, key)) {
        return true;
    }
    const WideString text = params.ReadString(section, key, u"");
    std::int64_t number = 0;
    // The range test runs on a number that was parsed, and since the callers' bounds fit in 32
    // bits, the cast below loses nothing. On failure `value` keeps what the caller put in.
    if (!TryStrToInt64(text, number) || number < min || number > max) {
        // The first fault is kept, so the message names the first bad key in the order
        // SaveParamsOf reads them, not in the order typed.
        if (!fault) {
            fault = TSaveValueFault{WideString(key), text, min, max};
        }
        return false;
    }
    value = static_cast<T>(number);
    return true;
}

} // namespace

void ReadSaveSubParams(std::u16string_view value, TSubParams &params)
{
    // Without a leading quote the name is simply the first sub-parameter: out.png,w=800 becomes
    // File=out.png,w=800.
    if (!value.starts_with(u'"')) {
        params.SetParams(u"File=" + WideString(value));
        return;
    }
    // For "a b",w=5 the closing quote is at 4, so the name is the 3 characters from 1 and the rest
    // is w=5. Without a closing quote everything after the first one is the name and no
    // sub-parameters remain.
    const std::size_t close = value.find(u'"', 1);
    const std::u16string_view fileName =
        value.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
    std::u16string_view rest =
        close == std::u16string_view::npos ? std::u16string_view() : value.substr(close + 1);
    if (rest.starts_with(u',')) {
        rest.remove_prefix(1);
    }
    params.SetParams(rest);
    // The quoted name is stored directly instead of being put into the parsed text, so a comma
    // inside it stays part of the name.
    params.WriteString(TSubParams::Section, u"File", fileName);
}

TCommandLineSaveParams SaveParamsOf(TCommandLineSaveKind kind, const TSubParams &params)
{
    constexpr std::int64_t Largest = std::numeric_limits<std::int32_t>::max();
    const std::u16string_view section = TSubParams::Section;
    TCommandLineSaveParams save;
    save.FileName = params.ReadString(section, u"File", u"");
    std::int32_t noData = 0;
    if (ReadWholeNumber(params, u"NoData", 0, 1, noData, save.Fault)) {
        save.NoData = noData != 0;
    }
    // The command line counts from 1 and the stored index from 0: Index=3 is kept as 2, and a
    // missing key gives 0.
    std::int32_t index = 1;
    if (ReadWholeNumber(params, u"Index", 1, Largest, index, save.Fault)) {
        save.Index = index - 1;
    }
    // The size keys are read for images alone, so a bad w or h given with another kind raises no
    // fault.
    if (kind == TCommandLineSaveKind::clsImage) {
        std::int32_t width = save.Width;
        std::int32_t height = save.Height;
        if (ReadWholeNumber(params, u"w", 1, Largest, width, save.Fault)) {
            save.Width = width;
        }
        if (ReadWholeNumber(params, u"h", 1, Largest, height, save.Fault)) {
            save.Height = height;
        }
    }
    save.Scheme = params.ReadString(section, u"Scheme", save.Scheme);
    return save;
}

TCommandLineSaveTarget CommandLineSaveTarget(TCommandLineSaveKind kind,
                                             const TCommandLineSaveParams &params,
                                             std::u16string_view settingsExtension)
{
    TCommandLineSaveTarget target;
    // A target with an empty FileName means that nothing can be written; SaveRefusal relies on
    // this.
    if (params.FileName.empty()) {
        return target;
    }
    const std::u16string_view extension = ExtensionOf(params.FileName);
    if (kind == TCommandLineSaveKind::clsImage) {
        // The image format follows from the file name. A name that yields no format leaves
        // FileName empty, which leads to a refusal.
        target.Image = GraphImageKindOfFile(params.FileName);
        if (target.Image) {
            target.FileName = params.FileName;
        }
        return target;
    }
    target.FileName = params.FileName;
    if (extension.empty()) {
        // Both "setup" and "setup." end up with a single dot before the settings extension, which
        // is passed without its own dot.
        if (!target.FileName.ends_with(u'.')) {
            target.FileName += u'.';
        }
        target.FileName += settingsExtension;
        // These two kinds write a chunk file whatever extension was typed, and the name stays as
        // given. Other kinds do so when the extension matches the settings extension, ignoring
        // ASCII case; otherwise the extension selects the format.
        target.ChunkFile = true;
    } else if (kind == TCommandLineSaveKind::clsAll || kind == TCommandLineSaveKind::clsGenerator
               || SameTextAscii(extension, settingsExtension)) {
        target.ChunkFile = true;
    } else {
        target.FormatExtension = WideString(extension);
    }
    return target;
}

WideString SaveSwitchText(TCommandLineSaveKind kind, std::u16string_view value)
{
    // The kind's number is the position in CommandLineSaveSwitches, so the enumerators and that
    // array must keep the same order.
    return u"-" + WideString(CommandLineSaveSwitches.at(static_cast<std::size_t>(kind))) + u" "
           + WideString(value);
}

WideString SaveRefusal(TCommandLineSaveKind kind,
                       std::u16string_view value,
                       const TCommandLineSaveParams &params,
                       const TCommandLineSaveTarget &target)
{
    WideString refusal;
    // Faults come first because a refused number left its default in place, and checking the size
    // would then judge a value the user never typed. An empty result means the save is accepted.
    if (params.Fault) {
        refusal = WideFormat(UITexts.GetItem(SaveValueTextID),
                             {Variant(params.Fault->Key),
                              Variant(IntToStr(params.Fault->Min)),
                              Variant(IntToStr(params.Fault->Max))});
    } else if (target.FileName.empty()) {
        refusal = UITexts.GetItem(InvalidSaveValueTextID);
    } else if (target.Image && !IsGraphImageSizeAllowed(params.Width, params.Height)) {
        refusal = GraphImageSizeMessage(params.Width, params.Height);
    } else {
        return {};
    }
    return refusal + u" " + SaveSwitchText(kind, value);
}

std::vector<WideString> CommandLineSaveRefusals(const std::vector<WideString> &parameters,
                                                std::u16string_view settingsExtension)
{
    // The saves are read as the running program reads them, from a store of their own.
    TParamStrings params;
    for (const WideString &parameter : parameters) {
        params.Add(parameter);
    }
    std::vector<WideString> refusals;
    // Refusals are grouped by switch in array order, not in the order of the command line. The
    // inner loop picks up a switch that is given more than once.
    for (std::size_t k = 0; k < CommandLineSaveSwitches.size(); ++k) {
        const auto kind = static_cast<TCommandLineSaveKind>(k);
        WideString value;
        while (params.ReadSwitchedParam(CommandLineSaveSwitches[k], value, true, false)) {
            // A new store for each save keeps the keys of one from leaking into the next.
            TSubParams subParams(u"");
            ReadSaveSubParams(value, subParams);
            const TCommandLineSaveParams save = SaveParamsOf(kind, subParams);
            WideString refusal = SaveRefusal(
                kind, value, save, CommandLineSaveTarget(kind, save, settingsExtension));
            if (!refusal.empty()) {
                refusals.push_back(std::move(refusal));
            }
        }
    }
    return refusals;
}

std::vector<WideString> TakeCommandLineSaves(TParamStrings &params)
{
    std::vector<WideString> saves;
    // This reads from the caller's own store, unlike CommandLineSaveRefusals, and returns the
    // saves as switch texts without checking them.
    for (std::size_t kind = 0; kind < CommandLineSaveSwitches.size(); ++kind) {
        WideString value;
        while (params.ReadSwitchedParam(CommandLineSaveSwitches[kind], value, true, false)) {
            saves.push_back(SaveSwitchText(static_cast<TCommandLineSaveKind>(kind), value));
        }
    }
    return saves;
}

} // namespace kelvara
