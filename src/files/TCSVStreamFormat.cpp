/*
 * Writes sampled signals as text tables through the base's write-behind streams. CreateFile opens
 * the stream, commits the header and keeps the first source's timing; WriteBlock then adds the
 * rows of each block and commits them, so a rollback loses no finished block. FFiles carries the
 * state between these calls, above all the running sample number. Index -1 shares entry 0 there,
 * but its stream has a key of its own.
 */
#include "files/TCSVStreamFormat.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "files/ElementTimes.h"
#include "files/MATFields.h"
#include "files/TSinkDiskWriter.h"
#include "files/TTextFileWriter.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelvara {

namespace {

constexpr std::int64_t BytesPerColumn = 30;
constexpr std::int64_t HeaderBytes = 300;
const TFourChars CSVSettingsID = TFourChars::FromText("WRCS");

} // namespace

TCSVStreamFormat::TCSVStreamFormat(TSinkDiskWriter &diskWriter)
    : TCSVStreamFormatBase(diskWriter, "TASCIISaveOptionsFrame", "CSV block not written")
{
    FExtension = u"csv";
    // Any value but 1 lets AllSourcesInOne follow the disk writer's wish.
    FMaxSourcesPerFile = 0;
}

// Here, where the writers of the records are complete.
TCSVStreamFormat::~TCSVStreamFormat() = default;

// Takes the sample count from the first source alone. For -1 each entry of FFiles counts as one
// column: 1000 samples, three entries and the sample number column give 1000 * 4 * 30 = 120000
// bytes. A missing source or a negative size gives 0.
std::int64_t TCSVStreamFormat::Estimate(std::int32_t nIndex)
{
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex < 0 ? 0 : nIndex);
    if (sources.empty()) {
        return 0;
    }
    const std::int64_t columns = (nIndex < 0 ? static_cast<std::int64_t>(FFiles.size()) : 1)
                                 + (FOptions.SampleNumber ? 1 : 0) + (FOptions.Base ? 1 : 0);
    return std::max<std::int64_t>(sources[0]->GetDataSize(), 0) * columns * BytesPerColumn;
}

std::int64_t TCSVStreamFormat::BlockByteCount(std::int32_t nIndex)
{
    return Estimate(nIndex);
}

bool TCSVStreamFormat::CanCreateFile(std::int32_t nIndex)
{
    return DiskHasRoom(Estimate(nIndex) + HeaderBytes);
}

bool TCSVStreamFormat::CreateFile(std::int32_t nIndex, const WideString &wsFileName)
{
    const std::size_t entry = Entry(nIndex);
    if (entry >= FFiles.size()) {
        return false;
    }
    try {
        const std::vector<TComPtr<ISource>> held = SourcesOf(nIndex);
        const std::vector<ISource *> sources = MATRawSources(held);
        if (sources.empty()) {
            return false;
        }
        CloseFile(nIndex);
        TWriteBehindStream &stream = OpenStream(nIndex, wsFileName);
        TCSVStreamFile &file = FFiles[entry];
        file.Writer = std::make_unique<TTextFileWriter>(stream);
        file.Open = true;
        file.Timing = CSVTimingOf(sources[0]);
        file.SampleNumber = file.Timing.FirstSampleNumber;
        if (!WriteCSVHeader(
                *file.Writer, sources, FOptions.SampleNumber, FOptions.Base, FOptions.ColumnSep)) {
            return false;
        }
        // Makes the header the point RollBack cuts back to if the first block fails.
        stream.Commit();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

void TCSVStreamFormat::CloseFile(std::int32_t nIndex)
{
    if (nIndex >= 0) {
        TCSVStreamFormatBase::CloseFile(nIndex);
        return;
    }
    for (std::int32_t i = static_cast<std::int32_t>(FFiles.size()) - 1; i >= 0; --i) {
        TCSVStreamFormatBase::CloseFile(i);
    }
    // The shared stream is kept under key -1, which the loop never reaches. Without such a stream
    // the call does nothing.
    CloseStream(-1);
}

bool TCSVStreamFormat::CanAddChunk(std::int32_t nIndex)
{
    // The size on disk in whole 128-byte units.
    return FileHasRoom(nIndex, Estimate(nIndex), /*unit=*/128);
}

bool TCSVStreamFormat::WriteBlock(std::int32_t nIndex)
{
    TCSVStreamFile *file = FileOf(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    if (file == nullptr || !file->Open || stream == nullptr) {
        return false;
    }
    const std::vector<TComPtr<ISource>> held = SourcesOf(nIndex);
    // These rows carry the sample numbers of the values themselves, so this branch neither reads
    // nor advances file->SampleNumber.
    if (AnySourceHasOwnElementTimes(held)) {
        // One row per value at its own time; values of a file share the rows only when
        // they stand at the same times.
        TTimedElements times;
        std::vector<std::vector<double>> columns;
        if (!ReadTimedColumns(held, times, columns)
            || !WriteCSVRowsAt(*file->Writer, times.SampleNumbers, columns, times.Axis, FOptions)) {
            return false;
        }
        stream->Commit();
        return true;
    }
    const std::vector<ISource *> sources = MATRawSources(held);
    if (sources.empty()) {
        return false;
    }
    // A block whose sources are all empty passes with count 0. A negative size becomes 0 here and
    // then fails the comparison below, which asks the source again.
    const std::int64_t count = std::max<std::int64_t>(sources[0]->GetDataSize(), 0);
    if (std::any_of(sources.begin(), sources.end(),
                    [&](ISource *s) { return s->GetDataSize() != count; })) {
        return false;
    }
    // Works on a copy so that the timing kept by CreateFile stays unchanged. With a first sample
    // number of 1000 and blocks of 500, the second block starts at 1500.
    TCSVTiming timing = file->Timing;
    timing.FirstSampleNumber = file->SampleNumber;
    if (!WriteCSVRows(*file->Writer, sources, 0, count, timing, FOptions)) {
        return false;
    }
    stream->Commit();
    // Moves on only after the commit, so a failed block does not shift the numbering.
    file->SampleNumber += count;
    return true;
}

// Rows in a new layout would not match a header already written, so a change ends the open files
// and the next CreateFile writes a header from the new FOptions.
template <class T>
void TCSVStreamFormat::SetHeaderOption(T &field, T value)
{
    if (Replace(field, value)) {
        CloseAll();
    }
}

void TCSVStreamFormat::SetColumnSep(char16_t value)
{
    SetHeaderOption(
        FOptions.ColumnSep, CSVColumnSeparators[CSVSeparatorIndex(CSVColumnSeparators, value)].Char);
}

void TCSVStreamFormat::SetDecimalSep(char16_t value)
{
    SetHeaderOption(FOptions.DecimalSep,
                    CSVDecimalSeparators[CSVSeparatorIndex(CSVDecimalSeparators, value)].Char);
}

void TCSVStreamFormat::SetStoreSampleNumber(bool value)
{
    SetHeaderOption(FOptions.SampleNumber, value);
}

void TCSVStreamFormat::SetStoreBase(bool value)
{
    SetHeaderOption(FOptions.Base, value);
}

// Leaves the files open, because WriteCSVHeader is not given the number format; the next
// WriteBlock picks it up. All three values are set before clamping, so they are clamped together.
void TCSVStreamFormat::SetFloatFormat(TFloatTextFormat format,
                                      std::int32_t precision,
                                      std::int32_t digits)
{
    TCSVOptions options = FOptions;
    options.FloatFormat = format;
    options.Precision = precision;
    options.Digits = digits;
    FOptions = ClampedCSVOptions(options);
}

// Applies the record through the setters, so loading a different separator or column also closes
// the open files.
std::uint32_t TCSVStreamFormat::LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    std::array<std::uint8_t, 16> bytes{';', 0, '.', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 8, 0};
    // Settings without the column separator are short; longer ones keep the defaults of
    // what they do not reach.
    (void)TIFFHelper(aIFF, aChunk).ReadRecord(CSVSettingsID, bytes.data(), 16, 2);
    auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8);
    };
    // A flag spans four bytes and is set when any of them is nonzero.
    auto flag = [&](std::size_t at) { return (word(at) | word(at + 2)) != 0; };
    SetColumnSep(static_cast<char16_t>(word(0)));
    SetDecimalSep(static_cast<char16_t>(word(2)));
    SetStoreSampleNumber(flag(4));
    SetStoreBase(flag(8));
    const std::uint32_t format = word(12);
    std::int32_t precision = bytes[14];
    std::int32_t digits = bytes[15];
    // Digits stored beside a zero precision are dropped: 0 and 3 load as 8 and 0.
    if (precision == 0) {
        precision = 8;
        digits = 0;
    }
    // A number format this writer does not know loads as the general one, and the load
    // names it.
    (void)StoredInRange(aIFF, format, 0, 2);
    SetFloatFormat(format == 1   ? TFloatTextFormat::Fixed
                   : format == 2 ? TFloatTextFormat::Exponent
                                 : TFloatTextFormat::General,
                   precision,
                   digits);
    return 0;
}

// Has to keep the layout LoadSettings reads: separators low byte first, each flag repeated over
// four bytes, then the format with a zero high byte. The format is stored as its enumerator value,
// so Fixed has to be 1 and Exponent 2 to load again. Precision and digits keep only their low
// eight bits.
std::uint32_t TCSVStreamFormat::SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    const std::uint8_t t = FOptions.SampleNumber ? 0xFF : 0;
    const std::uint8_t b = FOptions.Base ? 0xFF : 0;
    const std::array<std::uint8_t, 16> bytes{
        static_cast<std::uint8_t>(FOptions.ColumnSep), static_cast<std::uint8_t>(FOptions.ColumnSep >> 8),
        static_cast<std::uint8_t>(FOptions.DecimalSep), static_cast<std::uint8_t>(FOptions.DecimalSep >> 8),
        t, t, t, t, b, b, b, b,
        static_cast<std::uint8_t>(FOptions.FloatFormat), 0,
        static_cast<std::uint8_t>(FOptions.Precision), static_cast<std::uint8_t>(FOptions.Digits)};
    aIFF->WriteChunkIn(aChunk, CSVSettingsID, bytes.data(), 16, true);
    return 0;
}

} // namespace kelvara
