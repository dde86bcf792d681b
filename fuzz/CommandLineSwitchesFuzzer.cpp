// libFuzzer target: reads arbitrary bytes as a command line (items split at line feeds, the
// first byte choosing the instrument kind, index and graph count) and runs the command-line
// rules over it with a probe whose answers follow the file names' last characters: the
// settings-file choice for three instruments of the kind, the object files, the unused l
// files, the reference-line values and the leftover items. Any crash or sanitizer report is a
// finding, and so is
//  - a rule that takes anything but a switch it names with the value after it, or takes the
//    switch for every instrument of the kind;
//  - an object file that the probe does not call one, or an l switch with a value left
//    after the unused files were taken;
//  - an accepted reference value outside the graphs, or with a line below -1;
//  - a leftover that is not an item of the store in order, or a switch that stays by design;
//  - read as the value of each save switch, a sub-parameter taken outside its range, a
//    decimal value in range refused, a fault naming a key the switch does not read, or a
//    picture size allowed beyond the largest picture.
// Built by KELVARA_FUZZER=CommandLineSwitchesFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "app/desktop/CommandLineSaveRules.h"
#include "app/startup/CommandLineSwitches.h"
#include "app/startup/TParamStrings.h"
#include "common/StringRoutines.h"
#include "platform/rtl/NumberFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "command-line fuzzer: %s\n", what);
        std::abort();
    }
}

// A name ending in '1' is an instrument settings file, '2' a generator settings file, '3' an
// object file; names ending in a digit are loadable, and '0' names no file when resolved.
class TNameProbe final : public TSwitchFileProbe
{
public:
    WideString FullPath(const WideString &name) const override { return u"/f/" + name; }
    WideString Resolve(const WideString &name) const override
    {
        return !name.empty() && name.back() == u'0' ? WideString() : FullPath(name);
    }
    bool HasRootForm(const WideString &fileName, std::string_view formType) const override
    {
        const char16_t last = fileName.empty() ? 0 : fileName.back();
        return (last == u'1' && formType == "INST") || (last == u'2' && formType == "AWG ");
    }
    bool IsObjectFile(const WideString &fileName) const override
    {
        return !fileName.empty() && fileName.back() == u'3';
    }
    bool IsLoadable(const WideString &fileName) const override
    {
        return !fileName.empty() && fileName.back() >= u'0' && fileName.back() <= u'9';
    }
};

bool IsSwitchNamed(const WideString &item, std::u16string_view name)
{
    return TParamStrings::IsSwitch(item)
           && SameTextAscii(std::u16string_view(item).substr(1), name);
}

// The items that could have been taken when `after` is `before` with one item and the item
// after it removed (neighbouring equal items leave more than one place); checks that shape.
std::vector<WideString> TakenSwitches(const std::vector<WideString> &before,
                                      const std::vector<WideString> &after)
{
    Check(after.size() + 2 == before.size(), "two items taken");
    std::vector<WideString> taken;
    for (std::size_t k = 0; k + 1 < before.size(); ++k) {
        bool same = true;
        for (std::size_t j = 0; same && j < after.size(); ++j) {
            same = after[j] == before[j < k ? j : j + 2];
        }
        if (same) {
            taken.push_back(before[k]);
        }
    }
    Check(!taken.empty(), "only a switch and its value taken");
    return taken;
}

bool AnyNamed(const std::vector<WideString> &items, std::u16string_view name)
{
    for (const WideString &item : items) {
        if (IsSwitchNamed(item, name)) {
            return true;
        }
    }
    return false;
}

// The decimal number of a text (blanks around it, a sign), read digit by digit; nothing for
// any other text or one beyond 18 digits.
std::optional<std::int64_t> PlainDecimal(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
        text.remove_suffix(1);
    }
    const bool negative = !text.empty() && text.front() == u'-';
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (c - u'0');
    }
    return negative ? -number : number;
}

// The item read as the value of each save switch.
void CheckSaveValue(const WideString &value)
{
    constexpr std::int64_t Largest = 2147483647;
    for (std::size_t k = 0; k < CommandLineSaveSwitches.size(); ++k) {
        const auto kind = static_cast<TCommandLineSaveKind>(k);
        const bool image = kind == TCommandLineSaveKind::clsImage;
        TSubParams sub(u"");
        ReadSaveSubParams(value, sub);
        const TCommandLineSaveParams save = SaveParamsOf(kind, sub);
        struct TKey
        {
            std::u16string_view Name;
            std::int64_t Min, Max;
            bool Read;
        };
        const TKey keys[] = {{u"NoData", 0, 1, true},
                             {u"Index", 1, Largest, true},
                             {u"w", 1, Largest, image},
                             {u"h", 1, Largest, image}};
        bool faultFound = false;
        for (const TKey &key : keys) {
            if (!key.Read || !sub.ValueExists(TSubParams::Section, key.Name)) {
                continue;
            }
            const std::optional<std::int64_t> number =
                PlainDecimal(sub.ReadString(TSubParams::Section, key.Name, u""));
            const bool inRange = number && *number >= key.Min && *number <= key.Max;
            if (save.Fault && save.Fault->Key == key.Name) {
                faultFound = true;
                Check(!inRange, "a decimal value in range refused");
                Check(save.Fault->Min == key.Min && save.Fault->Max == key.Max, "fault range");
            } else if (!save.Fault) {
                Check(!number || inRange, "a decimal value out of range taken");
                if (inRange) {
                    const std::int64_t taken = key.Name == u"NoData"  ? (save.NoData ? 1 : 0)
                                               : key.Name == u"Index" ? save.Index + 1
                                               : key.Name == u"w"     ? save.Width
                                                                      : save.Height;
                    Check(taken == *number, "a decimal value taken as it is");
                }
            }
        }
        Check(!save.Fault || faultFound, "a fault of a key the switch reads");
        if (!save.Fault) {
            Check(save.Index >= 0 && save.Index < Largest, "index taken in range");
            Check(!image || (save.Width >= 1 && save.Height >= 1), "size taken in range");
        }
        const std::int64_t pixels = std::int64_t{save.Width} * save.Height;
        Check(!IsGraphImageSizeAllowed(save.Width, save.Height)
                  || (pixels <= GraphImageMaxPixels && save.Width <= GraphImageMaxSide
                      && save.Height <= GraphImageMaxSide),
              "picture size beyond the largest allowed");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return;
    }
    const std::int32_t kind = data[0] & 1;
    const std::int32_t graphs = (data[0] >> 1) & 7;
    TParamStrings params;
    params.Add(u"/opt/kelvara");
    WideString item;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            params.Add(item);
            item.clear();
        } else {
            item.push_back(static_cast<char16_t>(data[i]));
        }
    }
    params.Add(item);
    const TNameProbe probe;
    for (const WideString &value : params.Items()) {
        CheckSaveValue(value);
    }

    const WideString letter(InstrumentSwitchKinds.at(static_cast<std::size_t>(kind)).Letter);
    bool used = false;
    for (std::int32_t n = 0; n < 3; ++n) {
        const std::vector<WideString> before = params.Items();
        const bool usedBefore = used;
        const TSettingsFileChoice choice = ChooseSettingsFile(params, kind, n, used, probe);
        if (params.Count() == static_cast<std::int32_t>(before.size())) {
            continue;
        }
        const std::vector<WideString> taken = TakenSwitches(before, params.Items());
        const bool specific = AnyNamed(taken, letter + IntToStr(n));
        const bool plain = AnyNamed(taken, letter) || AnyNamed(taken, u"l");
        Check(specific || (plain && !usedBefore && used), "switch taken");
        Check(!choice.FileName.empty() || specific, "file of a taken switch");
    }

    std::int32_t from = 0;
    for (;;) {
        const std::vector<WideString> before = params.Items();
        const WideString file = TakeObjectFileSwitch(params, from, probe);
        if (file.empty()) {
            Check(params.Items() == before, "nothing taken without an object file");
            break;
        }
        Check(probe.IsObjectFile(file), "object file");
        Check(AnyNamed(TakenSwitches(before, params.Items()), u"l"), "l switch taken");
    }

    const TUnusedFileSwitches unused = TakeUnusedFileSwitches(params, probe);
    const std::int32_t l = params.IndexOfSwitch(u"l", false, 0);
    Check(l < 0 || l == params.Count() - 1, "l switch with a value left");
    (void)UnusedFileSwitchesText(unused);

    for (const WideString &value : params.Items()) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        std::int32_t line = 0;
        if (ParseGraphLineRef(value, graphs, first, last, line)) {
            Check(first >= 0 && first <= last + 1 && last < graphs, "graphs");
            Check(line >= -1, "line");
        }
    }

    const std::vector<WideString> leftovers = LeftoverItems(params);
    std::size_t at = 1;
    for (const WideString &leftover : leftovers) {
        while (at < params.Items().size() && params.Items()[at] != leftover) {
            ++at;
        }
        Check(at < params.Items().size(), "leftover in order");
        ++at;
        for (const char16_t *kept : {u"title", u"CC", u"ClearObjects", u"sa", u"ga"}) {
            Check(!IsSwitchNamed(leftover, kept), "kept switch reported");
        }
    }
    (void)LeftoverItemsText(leftovers);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Run(data, size);
    return 0;
}
