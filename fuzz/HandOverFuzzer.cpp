// libFuzzer target: reads arbitrary bytes as a command-line hand-over message of a second
// start (the 8-byte head, then the text) and, when the head is accepted, hands the text to a
// command-line store and reads every item's sub-parameters. Any crash or sanitizer report
// is a finding, and so is
//  - a head accepted with a text length over the limit or odd;
//  - a delivered command line whose item 0 is not the program path, whose items hold a line
//    break, or whose items joined with CR LF do not give back the text's lines;
//  - a switch search that answers an index outside the list;
//  - a save switch's value whose target names a file its sub-parameters do not, or a
//    picture target without a picture kind;
//  - the relative names of a second start made full changing the number of items, a
//    found file that no value names, or a refusal of a save that names no save;
//  - a generator-write message (kind 0x8000) whose block is taken although shorter than its
//    writes need, or refused although long enough, or whose writes do not give back the
//    block's bytes.
// Built by KELVARA_FUZZER=HandOverFuzzer scripts/fuzz-chunks, not part of the test run.
#include "app/desktop/CommandLineSaveRules.h"
#include "app/startup/CommandLineSwitches.h"
#include "app/startup/TParamStrings.h"
#include "platform/system/GeneratorWriteBlock.h"
#include "platform/system/TSingleInstanceGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "hand-over fuzzer: %s\n", what);
        std::abort();
    }
}

void CheckGeneratorWrites(std::string_view bytes)
{
    TGeneratorWriteBlock block;
    const bool taken = ParseGeneratorWriteBlock(bytes, block);
    if (bytes.size() < 8) {
        Check(!taken, "short block taken");
        return;
    }
    const std::size_t count = static_cast<unsigned char>(bytes[6])
                              | static_cast<std::size_t>(static_cast<unsigned char>(bytes[7])) << 8;
    Check(taken == (bytes.size() >= 8 + 16 * count), "block length");
    if (!taken) {
        return;
    }
    Check(block.Writes.size() == count, "write count");
    std::vector<std::pair<std::int64_t, std::int64_t>> writes;
    for (std::size_t k = 0; k < count; ++k) {
        const TGeneratorWrite &write = block.Writes[k];
        Check(write.Setting >= -1 && write.Setting < 64, "setting index");
        std::int64_t selector = 0;
        std::memcpy(&selector, bytes.data() + 8 + 16 * k, 8);
        Check((selector == 0) == (write.Setting < 0), "selector of no setting");
        if (write.Setting >= 0) {
            Check((static_cast<std::uint64_t>(selector) >> write.Setting & 1) != 0, "lowest bit");
            selector = std::int64_t(1) << write.Setting;
        }
        writes.emplace_back(selector, write.Value);
    }
    const std::string again = MakeGeneratorWriteBlock(block.Generator, writes);
    Check(again.size() == 8 + 16 * count && again.compare(4, 4, bytes.substr(4, 4)) == 0,
          "block head");
}

void CheckSaveValue(const WideString &value)
{
    TSubParams params(u"");
    ReadSaveSubParams(value, params);
    for (std::size_t kind = 0; kind < CommandLineSaveSwitches.size(); ++kind) {
        const TCommandLineSaveParams save =
            SaveParamsOf(static_cast<TCommandLineSaveKind>(kind), params);
        const TCommandLineSaveTarget target =
            CommandLineSaveTarget(static_cast<TCommandLineSaveKind>(kind), save, u"jxs");
        Check(target.FileName.empty() || target.FileName.starts_with(save.FileName),
              "save target");
        Check(kind != static_cast<std::size_t>(TCommandLineSaveKind::clsImage)
                  || target.FileName.empty() || target.Image.has_value(),
              "picture kind");
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    if (size < 8) {
        return;
    }
    unsigned char head[8];
    std::memcpy(head, data, 8);
    std::uint32_t kind = 0;
    std::uint32_t payloadBytes = 0;
    if (CheckFrameHead(head, kind, payloadBytes)
        && kind == TSingleInstanceGuard::KindGeneratorWrite) {
        CheckGeneratorWrites(std::string_view(reinterpret_cast<const char *>(data + 8),
                                              std::min<std::size_t>(payloadBytes, size - 8)));
        return;
    }
    std::uint32_t textBytes = 0;
    if (!CheckHandOverHead(head, textBytes)) {
        return;
    }
    Check(textBytes <= TSingleInstanceGuard::MaxFrameBytes && textBytes % 2 == 0, "head");
    const std::size_t available = std::min<std::size_t>(textBytes, size - 8);
    const std::u16string text =
        DecodeHandOverText(std::string_view(reinterpret_cast<const char *>(data + 8), available));

    TAppParamStrings store({u"/opt/kelvara"});
    int announced = 0;
    store.SetOnNewParams([&](TParamStrings &) { ++announced; });
    store.HandOver(text);
    const std::vector<WideString> lines = SplitLines(text);
    Check(announced == (text.empty() ? 0 : 1), "announcements");
    if (text.empty()) {
        return;
    }
    Check(store.Get(0) == u"/opt/kelvara", "program path");
    Check(static_cast<std::size_t>(store.Count()) == lines.size() + 1, "item count");
    std::u16string joined;
    for (std::int32_t i = 1; i < store.Count(); ++i) {
        const WideString &item = store.Get(i);
        Check(item.find_first_of(u"\r\n") == WideString::npos, "line break in an item");
        joined += item;
        joined += u"\r\n";
        TSubParams params(item);
        (void)params.ReadString(TSubParams::Section, u"File", u"");
        CheckSaveValue(item);
    }
    const std::vector<WideString> parameters(store.Items().begin() + 1, store.Items().end());
    const THandOverParameters resolved = ResolveHandOverParameters(
        parameters, u"/base", u"jxs", [](const WideString &name) { return name.size() % 3 == 0; });
    Check(resolved.Items.size() == parameters.size(), "resolved items");
    Check(resolved.Missing.size() + resolved.Files.size() <= parameters.size() / 2,
          "missing and found files");
    for (const WideString &file : resolved.Files) {
        Check(std::ranges::find(parameters, file) != parameters.end()
                  || (file.ends_with(u".jxs")
                      && std::ranges::find(parameters, file.substr(0, file.size() - 4))
                             != parameters.end()),
              "a found file that no value names");
    }
    const std::vector<WideString> refusals = CommandLineSaveRefusals(parameters, u"jxs");
    Check(refusals.size() <= parameters.size() / 2, "refused saves");
    for (const WideString &refusal : refusals) {
        Check(refusal.find(u" -Save") != WideString::npos, "a refusal that names no save");
    }
    Check(SplitLines(joined) == lines, "lines");
    for (std::int32_t from = 0; from <= store.Count(); ++from) {
        const std::int32_t found = store.FindSwitchLess(from);
        Check(found == -1 || (found >= from && found < store.Count()), "switch-less index");
        const std::int32_t sw = store.FindSwitch(from);
        Check(sw == -1 || (sw >= from && TParamStrings::IsSwitch(store.Get(sw))), "switch");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Run(data, size);
    return 0;
}
