// libFuzzer target for the J1939 parameter database as the program reads it: the input gives
// the rows of both tables (each column NULL, an integer, a real, a text or a blob, whatever
// the column), a filter text, the "only preferred" choice with its groups and the rows to
// tick. The rows are written into a database in a temporary folder; the picker lists what
// the filter lets through, the ticked pairs are imported into a J1939 decoder block, and the
// block is saved and loaded. Any crash or sanitizer report is a finding, and so is
//  - an exception leaving the picker or the import;
//  - a picker row that the filter's own words or groups cannot have chosen (only preferred
//    listing a group that is not preferred);
//  - a block without one output per parameter, or with more parameters than ticked pairs;
//  - an imported parameter whose field reaches outside the eight data bytes or has no gain;
//  - definitions that do not save and load back to the same text.
// Built by KELVARA_FUZZER=J1939DatabaseFuzzer scripts/fuzz-chunks, not part of the test run.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/IJ1939Dialogs.h"
#include "protocols/decoders/J1939Database.h"
#include "protocols/decoders/TIOJ1939.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/decoders/TSQLiteDatabase.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

class TReader
{
public:
    TReader(const std::uint8_t *data, std::size_t size)
        : FData(data)
        , FSize(size)
    {}
    bool AtEnd() const noexcept { return FPos >= FSize; }
    std::uint8_t Byte() noexcept { return FPos < FSize ? FData[FPos++] : 0; }
    std::uint64_t Bytes(int count) noexcept
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= std::uint64_t{Byte()} << (8 * i);
        }
        return value;
    }
    std::string Text(std::size_t length)
    {
        length = std::min(length, FSize - std::min(FPos, FSize));
        std::string text(reinterpret_cast<const char *>(FData + FPos), length);
        FPos += length;
        return text;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// One column's SQL literal, of the kind the input chooses.
std::string Literal(TReader &in)
{
    char buffer[40];
    switch (in.Byte() % 6) {
    case 0:
        return "NULL";
    case 1: {
        // Small numbers, near the numbers that matter (bits, groups), and any 64-bit value.
        const std::uint8_t width = in.Byte() % 4;
        const std::int64_t value = width == 0   ? static_cast<std::int8_t>(in.Byte())
                                   : width == 1 ? static_cast<std::int64_t>(in.Bytes(2))
                                   : width == 2 ? static_cast<std::int64_t>(in.Bytes(3))
                                                : static_cast<std::int64_t>(in.Bytes(8));
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
        return buffer;
    }
    case 2: {
        const double value = std::bit_cast<double>(in.Bytes(8));
        if (std::isnan(value)) {
            return "NULL";
        }
        if (std::isinf(value)) {
            return value > 0 ? "9e999" : "-9e999";
        }
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return buffer;
    }
    case 3:
    case 4:
        return "CAST(X'" + Hex(in.Text(in.Byte() % 24)) + "' AS TEXT)";
    default:
        return "X'" + Hex(in.Text(in.Byte() % 8)) + "'";
    }
}

// The J1939 dialogs of the import: the picker ticks the given pairs.
class TPickingDialogs final : public IJ1939Dialogs
{
public:
    bool ChooseFileToOpen(WideString &, const WideString &, const WideString &) override
    {
        return false;
    }
    bool ShowParameterPicker(TJ1939SPNSelectModel &model) override
    {
        model.Show();
        model.FSelectedPairs = Pairs;
        return true;
    }
    TFieldIDDynArray Pairs;
};

const WideString &DatabasePath()
{
    static const WideString path = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "kelvara-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            Finding("no temporary folder");
        }
        return Utf8ToWide(name + "/Data.jxr");
    }();
    return path;
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TReader in(data, size);
    std::string script =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
        "CREATE TABLE J1939_PGNs (PGN, Name, Description);"
        "CREATE TABLE J1939_SPNs (PGN, SPN, Name, Unit, Description, Position, Length,"
        " Gain, Offset, Min, Max);";
    for (int groups = in.Byte() % 6; groups > 0; --groups) {
        script += "INSERT INTO J1939_PGNs VALUES (" + Literal(in) + "," + Literal(in) + ","
                  + Literal(in) + ");";
    }
    for (int rows = in.Byte() % 24; rows > 0; --rows) {
        script += "INSERT INTO J1939_SPNs VALUES (";
        for (int column = 0; column < 11; ++column) {
            script += (column == 0 ? "" : ",") + Literal(in);
        }
        script += ");";
    }
    script += "COMMIT;";
    TSQLiteDatabase::CreateFromScript(DatabasePath(), script);
    SetJ1939DatabasePath(DatabasePath());

    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    TJ1939SPNSelectModel picker;
    const bool onlyPreferred = (in.Byte() & 1) != 0;
    for (int groups = in.Byte() % 4; groups > 0; --groups) {
        picker.FPreferredPGNs.push_back(static_cast<std::uint32_t>(in.Bytes(3) & 0x3FFFF));
    }
    picker.SetFilterText(Utf8ToWide(in.Text(in.Byte() % 32)));
    picker.SetOnlyPreferred(onlyPreferred);
    (void)picker.UpdateQuery();
    for (const TJ1939SPNRow &row : picker.Rows()) {
        if (onlyPreferred
            && std::find(picker.FPreferredPGNs.begin(), picker.FPreferredPGNs.end(), row.PGN)
                   == picker.FPreferredPGNs.end()) {
            Finding("only preferred lists a group that is not preferred");
        }
    }
    for (int ticks = in.Byte() % 16; ticks > 0 && !picker.Rows().empty(); --ticks) {
        picker.SetSelected(in.Byte() % picker.Rows().size(), true);
    }
    picker.Accept();

    TPickingDialogs dialogs;
    dialogs.Pairs = picker.FSelectedPairs;
    IJ1939Dialogs *before = SetJ1939Dialogs(&dialogs);
    const TComPtr<IMIMO> ref(static_cast<IMIMO *>(CreateObject<TIOJ1939>()));
    auto *block = static_cast<TIOJ1939 *>(ref.Get());
    block->AddSPNs();
    TWorkerJ1939 &worker = *block->WorkerJ1939Ex()->GetWorkerJ1939();
    if (block->GetOutputCount() != worker.GetOutputValueCount()
        || static_cast<std::size_t>(block->GetOutputCount()) > dialogs.Pairs.size()) {
        Finding("the import made outputs that are not one per ticked parameter");
    }
    for (std::int32_t i = 0; i < worker.GetOutputValueCount(); ++i) {
        const TFieldInfo &info = worker.GetOutputExtractor(i)->GetFieldInfo();
        if (info.wOffset < 112 || info.wSize < 1 || info.wOffset + info.wSize > 176
            || !std::isfinite(info.dGain) || info.dGain == 0) {
            Finding("an imported parameter reaches outside the data bytes or has no gain");
        }
    }
    const TComPtr<IMIMO> copyRef(static_cast<IMIMO *>(CreateObject<TIOJ1939>()));
    auto *copy = static_cast<TIOJ1939 *>(copyRef.Get());
    fuzz::SaveAndLoad(
        *block,
        0,
        [&](TIFFStream *saved, PChunkItem savedChunk) {
            (void)fuzz::LoadSignal(*copy, *saved, savedChunk, 0);
        },
        "a J1939 decoder with imported parameters does not save");
    if (copy->DefinitionText() != block->DefinitionText()) {
        Finding("imported definitions do not load back equal");
    }
    SetJ1939Dialogs(before);
    SetCurrentMessageLoop(nullptr);
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    kelvara::Run(data, size);
    return 0;
}
