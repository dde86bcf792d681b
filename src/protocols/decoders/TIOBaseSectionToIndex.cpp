/*
 * Puts the section-to-index worker into a signal block: it publishes the worker's two settings as
 * interface items and stores them with the setup. The worker holds the values, and this class
 * keeps no copy of them. Loading and saving pass through a small ini text inside the chunk, and a
 * load changes both settings under one hold.
 */
#include "protocols/decoders/TIOBaseSectionToIndex.h"

#include "chunkfiles/TIFFHelper.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/TWorkerBaseSectionToIndex.h"
#include "signals/SignalFlags.h"

#include <array>

namespace kelvara {
namespace {

constexpr TFourChars ChunkIni = TFourChars::FromText("INI ");
constexpr std::u16string_view Section = u"Properties";
constexpr std::u16string_view KeyContinuous = u"Continuous";
constexpr std::u16string_view KeyPosition = u"Position";
// Goes in step with PositionTextIDs: entry i of one belongs to entry i of the other, so 0.5 is
// shown with text 0x100336. Change both together.
constexpr std::array<double, 3> Positions{0, 0.5, 1};
constexpr std::array<std::uint32_t, 3> PositionTextIDs{0x1002B0, 0x100336, 0x1002B1};

} // namespace

// The base constructor creates the worker, so FWorker is ready when the typed pointer is taken.
// The cast is valid because the factory function passed along names this very class.
TIOBaseSectionToIndex::TIOBaseSectionToIndex(IInterface *controller)
    : TCustomWorkerSISO(&NewWorker<TWorkerBaseSectionToIndex, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerBaseSectionToIndex(static_cast<TWorkerBaseSectionToIndex *>(FWorker.Get()))
{}

TCustomSignal *TIOBaseSectionToIndex::NewInstance() const
{
    return CreateObject<TIOBaseSectionToIndex>();
}

void TIOBaseSectionToIndex::CreateSubObjects()
{
    TCustomWorkerSISO::CreateSubObjects();
    SetNameID(0x10032E);
    FImageIndex = 25;
    SetDescriptionID(0x1003E1);
    SetHelpContext(1163);
    TJxInterfaceItemListObject &items = InterfaceItems();
    // The item comes back as a general type; if it is no property object, the cast gives null and
    // the choices are left out.
    if (auto *position = dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            FWorkerBaseSectionToIndex, "Position", 0x1002C3, DecoderSettingsCategory))) {
        position->AddAttributeAllowedSet(std::span<const double>(Positions));
        position->AddAttributeValueAliases(std::span<const double>(Positions),
                                           std::span<const std::uint32_t>(PositionTextIDs));
    }
    items.RegisterInterfaceItem(
        FWorkerBaseSectionToIndex, "Continuous", 0x100308, DecoderSettingsCategory);
}

std::uint32_t
TIOBaseSectionToIndex::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomWorkerSISO::LoadData(aIFF, aChunk, dwOptions);
    // No chunk and an empty record both end as empty text, which returns before any setting is
    // touched.
    const AnsiString text = aChunk ? TIFFHelper(aIFF, aChunk).ReadAnsiString(ChunkIni, {}) : AnsiString();
    if (text.empty()) {
        return result;
    }
    TMemIniFile ini;
    ini.SetText(AnsiToWide(text));
    // Holds back the reaction to the setters, so that the input is not processed once for each
    // setting.
    HoldSettingsChanges();
    try {
        // A missing key sets its default, true here and 0 for the position, and does not keep the
        // present value.
        FWorkerBaseSectionToIndex->SetContinuous(ini.ReadBool(Section, KeyContinuous, true));
        FWorkerBaseSectionToIndex->SetPosition(ini.ReadFloat(Section, KeyPosition, 0));
    } catch (...) {
        // The hold must be released on failure as well, or later changes of the settings would
        // stay held back.
        ReleaseSettingsChanges();
        throw;
    }
    ReleaseSettingsChanges();
    return result;
}

std::uint32_t
TIOBaseSectionToIndex::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The added option keeps the output's data out of the file; it can be processed again from the
    // input.
    const std::uint32_t result =
        TCustomWorkerSISO::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    TMemIniFile ini;
    ini.WriteBool(Section, KeyContinuous, FWorkerBaseSectionToIndex->GetContinuous());
    // The shortest of the general formats that reads back as the same number.
    const double position = FWorkerBaseSectionToIndex->GetPosition();
    // A position such as 0.5 reads back equal and keeps its short text. If 1/3 came out as
    // 0.333333333333333, reading it would give a different number, so it is written with 17
    // significant digits, which are enough to identify any double.
    WideString positionText = FloatToStr(position);
    double readBack = 0;
    if (!TryStrToFloat(positionText, readBack) || readBack != position) {
        positionText = FloatToStrGeneral(position, 17, FormatSettings);
    }
    ini.WriteString(Section, KeyPosition, positionText);
    (void)TIFFHelper(aIFF, aChunk).WriteAnsiString(ChunkIni, WideToAnsi(ini.GetText()), true);
    return result;
}

} // namespace kelvara
