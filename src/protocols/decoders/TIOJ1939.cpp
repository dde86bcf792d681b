/*
 * Turns parameter definitions into block outputs and keeps three stores in step: the worker's
 * output values, the block's outputs, and the INI sections in FIniSettings. Definitions arrive
 * from a chosen INI file, from the database by way of the picker, or from the saved chunk, and all
 * of them pass through AddDefinitions, which checks each one and hands the good ones to
 * AddParameterOutput. That method alone fills the stores and Reset empties them. SaveData writes
 * the INI sections as text, and LoadData resets the block and feeds that text through the same
 * parser as a user's file.
 */
#include "protocols/decoders/TIOJ1939.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/IUserPrompts.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/objects/JXDataInterfaces.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/IJ1939Dialogs.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace kelvara {

// A parameter as a definition file or the database describes it, before it is checked.
struct TIOJ1939::TDefinition
{
    std::uint32_t PGN = 0;
    std::uint32_t SPN = 0;
    WideString Name;
    // Counted from the first data bit, so 0 to 63 is usable. Position and size are 64 bits wide so
    // that an absurd stored number reaches the check in AddDefinitions unchanged instead of being
    // cut to 16 bits first.
    std::int64_t Position = 0;
    std::int64_t Size = 0;
    double Gain = 1;
    double Offset = 0;
    double Min = 0;
    double Max = 0;
    WideString Unit;
};

namespace {

constexpr TFourChars J1939ChunkIni = TFourChars::FromText("INI ");
constexpr std::uint32_t TextReset = 0x100184;
constexpr std::uint32_t TextAddSPNsFromINI = 0x1002E7;
constexpr std::uint32_t TextAddSPNs = 0x1002E6;
constexpr std::uint32_t TextSkippedParameters = 0x18016A;
// The difference between a field's wOffset in the worker and the position kept in the INI text: a
// wOffset of 136 is written as Position 24.
constexpr std::uint16_t DataBitOffset = 112;
constexpr std::int64_t DataBits = 64;

constexpr std::u16string_view KeyName = u"Name";
constexpr std::u16string_view KeyBitPosition = u"Position";
constexpr std::u16string_view KeySize = u"Size";
constexpr std::u16string_view KeyGain = u"Gain";
constexpr std::u16string_view KeyOffset = u"Offset";
constexpr std::u16string_view KeyMin = u"Min";
constexpr std::u16string_view KeyMax = u"Max";
constexpr std::u16string_view KeyUnit = u"Unit";

// The shortest general-format text that reads back as the same number.
WideString NumberText(double value)
{
    WideString text = FloatToStr(value);
    // Each pass tests the text made before it and lengthens it only on failure. For 1/3, sixteen
    // digits (0.3333333333333333) already read back exactly. The 17-digit text is returned without
    // a test, since 17 significant digits identify every finite double.
    for (int precision = 16; precision <= 17; ++precision) {
        double readBack = 0;
        if (TryStrToFloat(text, readBack) && readBack == value) {
            break;
        }
        text = FloatToStrGeneral(value, precision, FormatSettings);
    }
    return text;
}

// A non-negative 32-bit integer, as section names and the database give the numbers.
bool ParameterNumber(std::u16string_view text, std::uint32_t &value)
{
    std::int32_t number = 0;
    // The signed conversion limits the number to 2147483647. On failure the caller's value is left
    // untouched.
    if (!TryStrToInt(text, number) || number < 0) {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Accepts the same range as the text overload, so a number taken from the database can be written
// into a section name and read again on load.
bool ParameterNumber(const TSQLiteValue &column, std::uint32_t &value)
{
    std::int64_t number = 0;
    if (!column.TryAsInt64(number) || number < 0
        || number > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// Gives for example 65262.110. AddOutputsFromINI splits the name at the dot, so this form is part
// of the saved format.
WideString SectionName(std::uint32_t dwPGN, std::uint32_t dwSPN)
{
    return IntToStr(dwPGN) + u"." + IntToStr(dwSPN);
}

WideString Described(std::uint32_t dwPGN, std::uint32_t dwSPN, const WideString &name)
{
    WideString text = SectionName(dwPGN, dwSPN);
    if (!name.empty()) {
        text += u" " + name;
    }
    return text;
}

// The definitions' columns, in this order.
constexpr std::string_view ParameterStatement =
    "SELECT PGN, SPN, Name, Unit, Position, Length, Gain, Offset, Min, Max FROM J1939_SPNs "
    "WHERE PGN=? AND SPN=?";

} // namespace

// The interface items in CreateSubObjects refer to these methods by the same texts.
constexpr TPublishedMethod IOJ1939Methods[] = {
    PublishedMethod<&TIOJ1939::Reset>("Reset"),
    PublishedMethod<&TIOJ1939::AddSPNsFromINI>("AddSPNsFromINI"),
    PublishedMethod<&TIOJ1939::AddSPNs>("AddSPNs"),
};
constinit const TPublishedClass TIOJ1939::Published{&TCustomMIMO::Published, {}, IOJ1939Methods};

TIOJ1939::TIOJ1939(IInterface *controller)
    : TCustomWorkerSIMO(&NewWorker<TWorkerJ1939Ex, TJXDataWorkerSIMO>, nullptr, controller)
    , FWorkerJ1939Ex(static_cast<TWorkerJ1939Ex *>(FWorker.Get()))
{
    FIsOutputCountVariable = true;
}

TIOJ1939::~TIOJ1939() = default;

TCustomSignal *TIOJ1939::NewInstance() const
{
    return CreateObject<TIOJ1939>();
}

void TIOJ1939::CreateSubObjects()
{
    TCustomWorkerSIMO::CreateSubObjects();
    SetNameID(0x1002E3);
    SetDescriptionID(0x1003E9);
    FImageIndex = 50;
    SetHelpContext(894);
    TJxInterfaceItemListObject &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "Reset", TextReset, DecoderSettingsCategory);
    items.RegisterInterfaceItem(
        this, "AddSPNsFromINI", TextAddSPNsFromINI, DecoderSettingsCategory);
    items.SetGroupable("AddSPNsFromINI", false);
    items.RegisterInterfaceItem(this, "AddSPNs", TextAddSPNs, DecoderSettingsCategory);
    items.SetGroupable("AddSPNs", false);
    // Both commands need the dialogs, and the picker also needs the database. This is decided
    // once, when the sub-objects are created; the methods still test the dialogs pointer
    // themselves.
    const bool dialogs = J1939Dialogs() != nullptr;
    items.SetEnabled("AddSPNsFromINI", dialogs);
    items.SetEnabled("AddSPNs", dialogs && TJ1939SPNSelectModel::DatabasePresent());
}

void TIOJ1939::ApplyDefaultMax(TFieldInfo &info)
{
    // Fills in a maximum for an unscaled field that is not a whole number of bytes and has both
    // limits at 0. A 3-bit field gets 2^3 - 1 = 7. Fields of 8, 16 or more whole bytes, and scaled
    // ones, keep the limits they came with.
    if (info.dMin == 0 && info.dMax == 0 && info.wSize % 8 != 0 && info.dGain == 1
        && info.dOffset == 0) {
        info.dMax = std::ldexp(1.0, info.wSize % 64) - 1;
    }
}

void TIOJ1939::AddParameterOutput(const TDefinition &definition, const TFieldInfo &info)
{
    // The count before the call shows whether the worker really took a new value. If it did not
    // grow, the method stops before touching the outputs or the INI text, which keeps the three
    // stores equal in length.
    const std::int32_t count = FWorkerJ1939Ex->GetOutputValueCount();
    const std::int32_t index = FWorkerJ1939Ex->AddOutputValue(definition.PGN, definition.SPN, info);
    if (FWorkerJ1939Ex->GetOutputValueCount() == count) {
        return;
    }
    HoldChanges(/*bFireChanging=*/true);
    try {
        // The output is inserted at the index the worker returned, so output and worker value stay
        // paired by position.
        TCustomBaseOutput *output = AddOutputOfClass(FOutputClass, index);
        output->SetName(definition.Name);
        SetOutputData(index, FWorkerJ1939Ex->GetEmptyResult(index).Get());
        // Written from the checked field info, not from the raw definition. A 3-bit field that
        // came with limits 0 and 0 is therefore stored with Max 7, and loading it again gives the
        // same field.
        const WideString section = SectionName(definition.PGN, definition.SPN);
        FIniSettings.WriteString(section, KeyName, definition.Name);
        FIniSettings.WriteString(section, KeyBitPosition, IntToStr(info.wOffset - DataBitOffset));
        FIniSettings.WriteString(section, KeySize, IntToStr(std::int32_t{info.wSize}));
        FIniSettings.WriteString(section, KeyGain, NumberText(info.dGain));
        FIniSettings.WriteString(section, KeyOffset, NumberText(info.dOffset));
        FIniSettings.WriteString(section, KeyMin, NumberText(info.dMin));
        FIniSettings.WriteString(section, KeyMax, NumberText(info.dMax));
        FIniSettings.WriteString(section, KeyUnit, UnitToStoredText(info.Unit_));
    } catch (...) {
        // The hold must be released on the error path too, or the block would stay silent about
        // later changes.
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
}

std::vector<WideString> TIOJ1939::AddDefinitions(const std::vector<TDefinition> &definitions)
{
    std::vector<WideString> skipped;
    if (definitions.empty()) {
        return skipped;
    }
    // One hold and one outputs update span the whole list, so the additions are grouped. They are
    // ended in reverse order on both the normal and the error path.
    HoldChanges(/*bFireChanging=*/true);
    BeginOutputsUpdate();
    try {
        for (const TDefinition &definition : definitions) {
            // A field outside the eight data bytes would read the frame's other fields as
            // data, or make every block fail.
            if (definition.Size < 1 || definition.Size > DataBits || definition.Position < 0
                || definition.Position + definition.Size > DataBits
                || !std::isfinite(definition.Gain) || definition.Gain == 0
                || !(definition.Min <= definition.Max)) {
                // A field at position 56 with size 8 ends at 64 and fits; with size 16 it ends at
                // 72 and lands here. The limits are tested by negating Min <= Max, so a NaN limit
                // is refused as well. One unfit definition does not stop the rest.
                skipped.push_back(Described(definition.PGN, definition.SPN, definition.Name));
                continue;
            }
            // The casts to 16 bits lose nothing, because the checks above leave positions 0 to 63
            // and sizes 1 to 64.
            TFieldInfo info = J1939FieldInfo(static_cast<std::uint16_t>(definition.Position),
                                             static_cast<std::uint16_t>(definition.Size),
                                             definition.Gain,
                                             definition.Offset,
                                             definition.Min,
                                             definition.Max,
                                             UnitFromStoredTextDef(definition.Unit, NoUnitText));
            ApplyDefaultMax(info);
            AddParameterOutput(definition, info);
        }
    } catch (...) {
        EndOutputsUpdate();
        ReleaseChanges();
        throw;
    }
    EndOutputsUpdate();
    ReleaseChanges();
    return skipped;
}

std::vector<WideString> TIOJ1939::AddOutputsFromINI(const TMemIniFile &ini)
{
    std::vector<TDefinition> definitions;
    // Only names made of two numbers and exactly one dot count as parameters; other sections are
    // passed over without being reported. All sections are read before the first output is added.
    for (const WideString &section : ini.ReadSections()) {
        const std::size_t dot = section.find(u'.');
        TDefinition definition;
        if (dot == WideString::npos || section.find(u'.', dot + 1) != WideString::npos
            || !ParameterNumber(std::u16string_view(section).substr(0, dot), definition.PGN)
            || !ParameterNumber(std::u16string_view(section).substr(dot + 1), definition.SPN)) {
            continue;
        }
        definition.Name = ini.ReadString(section, KeyName, u"");
        definition.Position = ini.ReadInteger(section, KeyBitPosition, 0);
        // A missing size reads as 0, which AddDefinitions refuses, so such a section ends up in
        // the skipped list. A missing gain or offset falls back to 1 and 0, which means no
        // scaling.
        definition.Size = ini.ReadInteger(section, KeySize, 0);
        definition.Gain = ini.ReadFloat(section, KeyGain, 1);
        definition.Offset = ini.ReadFloat(section, KeyOffset, 0);
        definition.Min = ini.ReadFloat(section, KeyMin, 0);
        definition.Max = ini.ReadFloat(section, KeyMax, 0);
        definition.Unit = ini.ReadString(section, KeyUnit, u"");
        definitions.push_back(std::move(definition));
    }
    return AddDefinitions(definitions);
}

void TIOJ1939::ReportSkipped(const std::vector<WideString> &skipped)
{
    if (skipped.empty()) {
        return;
    }
    WideString names;
    for (const WideString &name : skipped) {
        // The separator goes in front of every name but the first, giving one message for the
        // whole list.
        names += (names.empty() ? u"" : u", ") + name;
    }
    (void)PromptMessage(WideFormat(UITexts.GetItem(TextSkippedParameters), {Variant(names)}),
                        TPromptType::ptWarning,
                        TPromptButtons::pbOK,
                        0);
}

void TIOJ1939::AddSPNsFromINI()
{
    IJ1939Dialogs *dialogs = J1939Dialogs();
    WideString fileName;
    if (dialogs == nullptr
        || !dialogs->ChooseFileToOpen(fileName, u"INI Files (*.ini)|*.ini", u".ini")) {
        return;
    }
    std::vector<WideString> skipped;
    // Covers both reading the file and adding the outputs. Outputs that were added before an
    // exception stay in the block.
    try {
        const TMemIniFile ini(fileName);
        skipped = AddOutputsFromINI(ini);
    } catch (const Exception &error) {
        (void)PromptMessage(error.Message(), TPromptType::ptError, TPromptButtons::pbOK, 0);
        return;
    }
    ReportSkipped(skipped);
}

void TIOJ1939::AddSPNs()
{
    IJ1939Dialogs *dialogs = J1939Dialogs();
    if (dialogs == nullptr) {
        return;
    }
    TJ1939SPNSelectModel picker;
    // The counts gathered by the worker tell the picker which PGNs occurred in the data. Without
    // them, or with a base that is not linear, the picker opens with no preferred PGNs.
    TComPtr<IJXData> collected = FWorkerJ1939Ex->GetCollectedPGNs();
    if (collected && Supports<IJXDataLinear>(collected->GetBase().Get())) {
        const TComPtr<IArrayNew> counts = collected->GetArray();
        const TJXVarType type = counts ? counts->GetElementType() : vtUndefined;
        // Other element types are left out because the buffer below holds two bytes, just enough
        // for the wider of these two.
        if (type == vtUInt8 || type == vtUInt16) {
            for (std::int64_t i = counts->GetLow(), high = counts->GetHigh(); i <= high; ++i) {
                std::uint16_t count = 0;
                counts->GetItemRaw(i, &count);
                if ((type == vtUInt8 ? (count & 0xFF) : count) != 0) {
                    // An element's distance from the array's low bound is the PGN: with a low
                    // bound of 0, a non-zero count at index 65262 prefers PGN 65262.
                    picker.FPreferredPGNs.push_back(
                        static_cast<std::uint32_t>(i - counts->GetLow()));
                }
            }
        }
    }
    if (!dialogs->ShowParameterPicker(picker) || picker.FSelectedPairs.empty()) {
        return;
    }
    std::vector<TDefinition> definitions;
    std::vector<WideString> skipped;
    try {
        // Thrown so that a database that did not open is reported by the same handler as a failed
        // query.
        if (picker.Database() == nullptr) {
            throw ESQLiteError(picker.LastError());
        }
        for (const TFieldID &pair : picker.FSelectedPairs) {
            const TSQLiteParameter values[] = {std::int64_t{pair.dwPGN}, std::int64_t{pair.dwSPN}};
            for (const TSQLiteRow &row : picker.Database()->Query(ParameterStatement, values)) {
                TDefinition definition;
                // The column numbers follow the SELECT list. The length test comes first, so that
                // no later test reads past a short row.
                if (row.size() < 10 || !ParameterNumber(row[0], definition.PGN)
                    || !ParameterNumber(row[1], definition.SPN)
                    || !row[4].TryAsInt64(definition.Position)
                    || !row[5].TryAsInt64(definition.Size) || !row[6].TryAsDouble(definition.Gain)
                    || !row[7].TryAsDouble(definition.Offset) || !row[8].TryAsDouble(definition.Min)
                    || !row[9].TryAsDouble(definition.Max)) {
                    // Named by the picked pair, since the row's own PGN or SPN may be what could
                    // not be read.
                    skipped.push_back(Described(
                        pair.dwPGN, pair.dwSPN, row.size() > 2 ? row[2].AsText() : WideString()));
                    continue;
                }
                definition.Name = row[2].AsText();
                definition.Unit = row[3].AsText();
                definitions.push_back(std::move(definition));
            }
        }
    } catch (const ESQLiteError &error) {
        (void)PromptMessage(error.Message(), TPromptType::ptError, TPromptButtons::pbOK, 0);
        // Nothing has been added yet at this point, so a query that fails halfway leaves the block
        // as it was.
        return;
    }
    // Outputs appear in order of PGN and then SPN, whatever the order of picking. Rows with the
    // same pair keep the order in which the query gave them.
    std::stable_sort(
        definitions.begin(), definitions.end(), [](const TDefinition &a, const TDefinition &b) {
            return std::tie(a.PGN, a.SPN) < std::tie(b.PGN, b.SPN);
        });
    // Rows that could not be read and definitions that do not fit are joined, so the user gets a
    // single message.
    const std::vector<WideString> unfit = AddDefinitions(definitions);
    skipped.insert(skipped.end(), unfit.begin(), unfit.end());
    ReportSkipped(skipped);
}

void TIOJ1939::Reset()
{
    FWorkerJ1939Ex->Clear();
    FIniSettings.Clear();
    BeginOutputsUpdate();
    // Runs from the last output down, so that a deletion does not shift the indexes still to be
    // visited.
    for (std::int32_t i = GetOutputCount() - 1; i >= 0; --i) {
        DeleteOutput(i);
    }
    EndOutputsUpdate();
}

// Builds the text that SaveData stores: a bracketed section line, its key lines, then a blank
// line. Without parameters the result is empty, which SaveData takes as the sign to drop the
// chunk.
WideString TIOJ1939::DefinitionText() const
{
    WideString text;
    for (const WideString &section : FIniSettings.ReadSections()) {
        text += u"[" + section + u"]\r\n";
        for (const WideString &key : FIniSettings.ReadSection(section)) {
            text += key + u"=" + FIniSettings.ReadString(section, key, u"") + u"\r\n";
        }
        text += u"\r\n";
    }
    return text;
}

std::uint32_t TIOJ1939::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Comes first, so that the parameters of the chunk replace the present ones instead of joining
    // them. A chunk without definitions therefore leaves a block with no outputs.
    Reset();
    const std::uint32_t result = TCustomWorkerSIMO::LoadData(aIFF, aChunk, dwOptions);
    const AnsiString text =
        aChunk ? TIFFHelper(aIFF, aChunk).ReadAnsiString(J1939ChunkIni, {}) : AnsiString();
    if (text.empty()) {
        return result;
    }
    TMemIniFile ini;
    ini.SetText(AnsiToWide(text));
    // Loading writes unfit parameters to the log instead of opening a message, and they do not
    // change the returned result.
    for (const WideString &name : AddOutputsFromINI(ini)) {
        if (LogEnabled("j1939")) {
            LogLine("j1939",
                    "parameter skipped on load, it does not fit into a frame: " + WideToUtf8(name));
        }
    }
    return result;
}

std::uint32_t TIOJ1939::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result =
        TCustomWorkerSIMO::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    TIFFHelper helper(aIFF, aChunk);
    const WideString text = DefinitionText();
    if (text.empty()) {
        // A chunk that is saved over may still hold the text of an earlier save; left there, it
        // would bring deleted parameters back on the next load.
        helper.Remove(J1939ChunkIni);
    } else {
        (void)helper.WriteAnsiString(J1939ChunkIni, WideToAnsi(text), /*replaceIfPresent=*/true);
    }
    return result;
}

} // namespace kelvara
