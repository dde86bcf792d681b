#include "app/desktop/CommandLineSaveRules.h"

#include "app/startup/TParamStrings.h"
#include "common/StringRoutines.h"

namespace kelvara {
namespace {

// The extension of the file's own name, without the dot; empty for none.
std::u16string_view ExtensionOf(std::u16string_view fileName) noexcept
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot + 1);
}

} // namespace

void ReadSaveSubParams(std::u16string_view value, TSubParams &params)
{
    if (!value.starts_with(u'"')) {
        params.SetParams(u"File=" + WideString(value));
        return;
    }
    const std::size_t close = value.find(u'"', 1);
    const std::u16string_view fileName =
        value.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
    std::u16string_view rest =
        close == std::u16string_view::npos ? std::u16string_view() : value.substr(close + 1);
    if (rest.starts_with(u',')) {
        rest.remove_prefix(1);
    }
    params.SetParams(rest);
    params.WriteString(TSubParams::Section, u"File", fileName);
}

TCommandLineSaveParams SaveParamsOf(const TSubParams &params)
{
    const std::u16string_view section = TSubParams::Section;
    TCommandLineSaveParams save;
    save.FileName = params.ReadString(section, u"File", u"");
    save.NoData = params.ReadBool(section, u"NoData", false);
    save.Index = params.ReadInteger(section, u"Index", 1) - 1;
    save.Width = params.ReadInteger(section, u"w", save.Width);
    save.Height = params.ReadInteger(section, u"h", save.Height);
    save.Scheme = params.ReadString(section, u"Scheme", save.Scheme);
    return save;
}

TCommandLineSaveTarget CommandLineSaveTarget(TCommandLineSaveKind kind,
                                             const TCommandLineSaveParams &params,
                                             std::u16string_view settingsExtension)
{
    TCommandLineSaveTarget target;
    if (params.FileName.empty()) {
        return target;
    }
    const std::u16string_view extension = ExtensionOf(params.FileName);
    if (kind == TCommandLineSaveKind::clsImage) {
        target.Image = GraphImageKindOfFile(params.FileName);
        if (target.Image && params.Width > 0 && params.Height > 0) {
            target.FileName = params.FileName;
        }
        return target;
    }
    target.FileName = params.FileName;
    if (extension.empty()) {
        if (!target.FileName.ends_with(u'.')) {
            target.FileName += u'.';
        }
        target.FileName += settingsExtension;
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
    return u"-" + WideString(CommandLineSaveSwitches.at(static_cast<std::size_t>(kind))) + u" "
           + WideString(value);
}

std::vector<WideString> TakeCommandLineSaves(TParamStrings &params)
{
    std::vector<WideString> saves;
    for (std::size_t kind = 0; kind < CommandLineSaveSwitches.size(); ++kind) {
        WideString value;
        while (params.ReadSwitchedParam(CommandLineSaveSwitches[kind], value, true, false)) {
            saves.push_back(SaveSwitchText(static_cast<TCommandLineSaveKind>(kind), value));
        }
    }
    return saves;
}

} // namespace kelvara
