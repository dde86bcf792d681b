/*
 * Loads a recording made of a data file and a settings file of the same name with the extension
 * .GEG, with measured channels in the first half of the outputs and references in the second.
 * SetFileName works out the layout, ranges, units and time axis and sets up a reader for binary or
 * text records; DoWork lets that reader fill the outputs and then brings the values to their
 * units. Without a settings file the layout is judged from the data itself. Ranges, gains and
 * offsets pass from SetFileName to DoWork through members, so SetFileName has to come first.
 */
#include "files/import/TWorkerLoadDorvik.h"

#include "common/FieldReplace.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXJoinData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/DateText.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvara {

namespace {

std::filesystem::path PathOf(const WideString &fileName)
{
    return std::filesystem::path(WideToUtf8(fileName));
}

// Folds only A to Z, whatever the locale. The sizes are compared first because std::equal with
// three iterators would read past the end of a shorter b.
bool SameTextAscii(std::string_view a, std::string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; };
               return lower(x) == lower(y);
           });
}

bool SameText(std::u16string_view a, std::u16string_view b) noexcept
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; };
               return lower(x) == lower(y);
           });
}

bool Contains(std::u16string_view text, std::u16string_view part) noexcept
{
    return text.find(part) != std::u16string_view::npos;
}

std::int64_t FileSizeOf(const WideString &fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    return stream.Size();
}

// Lines of the data file read from its start, as the header examination needs them.
class THeaderLines
{
public:
    explicit THeaderLines(const WideString &fileName)
        : FStream(fileName, fmOpenRead | fmShareDenyWrite)
    {}
    // An empty line at the end of the file.
    std::string Next()
    {
        // The end of the file and an empty line look alike to the caller; the loop over comment
        // lines in DetermineEnabledOutputs relies on this to stop.
        std::string line;
        for (;;) {
            if (FPos == FLen) {
                const std::int64_t got = FStream.Read(FBuffer, sizeof FBuffer);
                FPos = 0;
                FLen = got > 0 ? static_cast<std::size_t>(got) : 0;
                if (FLen == 0) {
                    break;
                }
            }
            const char ch = FBuffer[FPos++];
            if (ch == '\n') {
                break;
            }
            line += ch;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }

private:
    TFileStream FStream;
    char FBuffer[4096];
    std::size_t FPos = 0;
    std::size_t FLen = 0;
};

} // namespace

// Gives a name even when no settings file exists, so callers must test for it. For run1.dat it
// tries run1.GEG first, then searches the folder, which finds run1.Geg where file names are
// case-sensitive.
WideString DorvikSettingFileName(const WideString &dataFileName)
{
    std::filesystem::path path = PathOf(dataFileName);
    std::filesystem::path wanted = path;
    wanted.replace_extension(".GEG");
    std::error_code error;
    if (std::filesystem::exists(wanted, error)) {
        return Utf8ToWide(wanted.string());
    }
    // The extension in any case; the rest of the name as the file system compares it.
    const std::string stem = wanted.stem().string();
    const std::filesystem::path folder =
        wanted.has_parent_path() ? wanted.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path name = it->path().filename();
        if (name.stem().string() == stem && SameTextAscii(name.extension().string(), ".geg")) {
            return Utf8ToWide((wanted.parent_path() / name).string());
        }
    }
    return Utf8ToWide(wanted.string());
}

// A missing file gives an empty object, not null, so the callers' reads return the defaults they
// pass.
std::unique_ptr<TMemIniFile> LoadDorvikIni(const WideString &fileName)
{
    auto ini = std::make_unique<TMemIniFile>();
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathOf(fileName), error)) {
        return ini;
    }
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::string bytes;
    char buffer[65536];
    for (std::int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ini->SetText(AnsiToWide(bytes));
    return ini;
}

TWorkerLoadDorvik::~TWorkerLoadDorvik() = default;

void TWorkerLoadDorvik::SetDataCount(std::int32_t value)
{
    TWorkerLoadInterleaved::SetDataCount(value);
    FGains.resize(static_cast<std::size_t>(FDataCount), 0.0);
    FOffsets.resize(static_cast<std::size_t>(FDataCount), 0.0);
}

// Returns 2n entries for n channels: entry k for channel k + 1 and entry n + k for its reference.
// nOffset counts bytes for a binary file but lines for a text file, matching StartOffset of the
// two readers.
std::vector<bool> TWorkerLoadDorvik::DetermineEnabledOutputs(const WideString &fileName,
                                                             bool &bVersion200,
                                                             std::int64_t &nOffset,
                                                             bool &bBinary)
{
    const WideString gegName = DorvikSettingFileName(fileName);
    std::error_code error;
    const bool bGeg = std::filesystem::is_regular_file(PathOf(gegName), error);
    const std::unique_ptr<TMemIniFile> ini = LoadDorvikIni(gegName);
    bVersion200 = false;
    bBinary = false;
    nOffset = 0;
    std::int32_t n = 0;
    std::int32_t nGeg = 0;
    if (bGeg) {
        n = ini->SectionExists(u"Ch3") ? 4 : 2;
        nGeg = n;
        bBinary = SameText(ini->ReadString(u"Common", u"DataFileType", u"ASCII"), u"Binary");
    }
    if (!bGeg || bBinary) {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        std::uint8_t head[128] = {};
        const std::int64_t size = stream.Size();
        const std::int64_t got = stream.Read(head, sizeof head);
        // The signature fixes four channels whatever the settings gave, and the records start
        // behind its 12 bytes.
        if (got >= 12 && std::memcmp(head, DorvikVersion200Signature, 12) == 0) {
            bVersion200 = true;
            nOffset = 12;
            n = 4;
            bBinary = true;
        } else if (!bGeg && size % 8 == 0) {
            // Without settings, two channels and two references of 2 bytes each make records of 8
            // bytes, hence the size test. A byte above 127 among the first 128 rules out plain
            // ASCII; an empty file stays text.
            const std::int64_t k = std::min<std::int64_t>({size, got, 128});
            if (std::any_of(head, head + std::max<std::int64_t>(k, 0),
                            [](std::uint8_t b) { return b > 127; })) {
                bBinary = true;
                n = 2;
                nOffset = 0;
            }
        }
    }
    if (!bBinary) {
        THeaderLines lines(fileName);
        std::string line;
        // Counts the header lines so that nOffset ends at the first record: two comment lines, a
        // V200 line and a [SCOPE] line give 4.
        do {
            line = lines.Next();
            ++nOffset;
        } while (!line.empty() && line.front() == ';');
        if (line.find("<V200>") != std::string::npos) {
            bVersion200 = true;
            n = 4;
            line = lines.Next();
            ++nOffset;
        }
        if (line.find("[SCOPE]") == std::string::npos &&
            line.find("[TRANS]") == std::string::npos &&
            line.find("[SPECTRUM]") == std::string::npos) {
            throw EJXDInvalidData();
        }
        if (!bGeg && !bVersion200) {
            // nOffset is not raised for this line, because it is the first record and has to be
            // read again as data.
            const std::string record = lines.Next();
            std::vector<std::string_view> fields;
            for (std::size_t start = 0;;) {
                const std::size_t end = record.find(',', start);
                fields.push_back(std::string_view(record).substr(
                    start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
            // The first two columns are no channels, and SetFileName skips them, so a record of
            // four fields gives n = 2. A channel field that is no number sets n to 0, which leaves
            // no outputs.
            n = std::clamp<std::int32_t>(static_cast<std::int32_t>(fields.size()) - 2, 0, 2);
            for (std::int32_t k = 2; k < n + 2; ++k) {
                double value;
                if (!TryStrToFloat(AnsiToWide(fields[static_cast<std::size_t>(k)]), value)) {
                    n = 0;
                    break;
                }
            }
        }
    }
    // n follows the data and m the settings. With a version 200 signature and settings for two
    // channels, n = 4 and m = 2: eight entries are returned, and only the first two channels can
    // be present.
    const std::int32_t m = bGeg ? nGeg : n;
    std::vector<bool> present(static_cast<std::size_t>(2 * n), false);
    for (std::int32_t k = 0; k < std::min(m, 2 * n); ++k) {
        present[static_cast<std::size_t>(k)] = true;
    }
    if (bGeg) {
        // Only the channel entries within the result are narrowed.
        const std::int32_t channels = std::min(m, n);
        const WideString mode = ini->ReadString(u"Mode", u"MeasureMode", u"None");
        for (std::int32_t k = 0; k < channels; ++k) {
            bool keep = true;
            // Chop has to be tested before the search for Ch, which it contains as well; it holds
            // no digit, so that branch would drop all channels. A mode such as Ch2 keeps channel 2
            // only.
            if (SameText(mode, u"Chop")) {
                keep = k < 2;
            } else if (Contains(mode, u"Ch")) {
                keep = Contains(mode, Utf8ToWide(std::to_string(k + 1)));
            } else if (SameText(mode, u"None")) {
                keep = false;
            } else {
                keep = k < 2;
            }
            present[static_cast<std::size_t>(k)] = present[static_cast<std::size_t>(k)] && keep;
        }
        const WideString device = ini->ReadString(u"Common", u"Active device", u"None");
        const WideString refMode = ini->ReadString(u"Mode", u"ReferenceMode", u"None");
        // References start out absent and are added here. With n = 4 and the mode Ref2, only entry
        // 4 + 1 = 5 becomes true; a mode that is neither Both nor contains Ref turns on all m.
        if (!SameText(device, u"Spectrum analyzer") && !SameText(refMode, u"None")) {
            for (std::int32_t k = 0; k < m && n + k < 2 * n; ++k) {
                bool keep = true;
                if (SameText(refMode, u"Both")) {
                    keep = k < 2;
                } else if (Contains(refMode, u"Ref")) {
                    keep = Contains(refMode, Utf8ToWide(std::to_string(k + 1)));
                }
                present[static_cast<std::size_t>(n + k)] = keep;
            }
        }
    }
    return present;
}

// FUnGainChannels must be set before this call and stay the same until DoWork, as it decides
// ranges and units here and the values there.
void TWorkerLoadDorvik::SetFileName(const WideString &fileName, bool bCreateBase)
{
    if (!Replace(FFileName, fileName)) {
        return;
    }
    bool bVersion200;
    std::int64_t nOffset;
    bool bBinary;
    FDataPresent = DetermineEnabledOutputs(fileName, bVersion200, nOffset, bBinary);
    FBinary = bBinary;
    SetDataCount(static_cast<std::int32_t>(FDataPresent.size()));
    const std::int32_t n = FDataCount / 2;

    // Whole records the file holds after its start (binary records hold every output).
    std::int64_t fileRecords = -1;
    if (FBinary && FDataCount > 0) {
        // Each output takes 2 bytes: a file of 4012 bytes with offset 12 and 8 outputs holds 4000
        // / 16 = 250 records.
        fileRecords = std::max<std::int64_t>(0, FileSizeOf(fileName) - nOffset) /
                      (2 * std::int64_t(FDataCount));
    }
    const std::int64_t r0 = fileRecords >= 0 ? fileRecords : LoadAllBlock;

    const std::unique_ptr<TMemIniFile> ini = LoadDorvikIni(DorvikSettingFileName(fileName));
    FResolution = ini->ReadInteger(u"Common", u"HardwareResolution", 0);
    FLoadAll = !ini->ValueExists(u"Horizontal", u"RecordLength");
    double recordLength = ini->ReadFloat(u"Horizontal", u"RecordLength", double(r0));
    // Written as a negated test so that NaN is caught along with negative values.
    if (!(recordLength >= 0)) {
        recordLength = 0;
    }
    // The bound of 4e18 keeps the cast inside the int64 range.
    std::int64_t total = static_cast<std::int64_t>(std::min(recordLength, 4e18));
    if (fileRecords >= 0) {
        total = std::min(total, fileRecords);
    }
    FTotalDataLength = total;
    FDataLength = static_cast<std::int32_t>(std::min<std::int64_t>(total, MaxDataLength));
    double post = ini->ReadFloat(u"Horizontal", u"PostSamples", double(total));
    // NaN is sorted out first because std::clamp would pass it on.
    post = std::isnan(post) ? double(total) : std::clamp(post, 0.0, double(total));
    // Index 0 is the first of the post samples: with total = 1000 and post = 800 the data runs
    // from -200 to 799.
    FLowIndex = static_cast<std::int64_t>(post) - total;

    const WideString volt = GlobalUnitText(VoltUnitTextID);
    for (std::int32_t i = 0; i < FDataCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A reference shares the section of its channel: with n = 2, outputs 0 to 3 read Ch1, Ch2,
        // Ch1, Ch2. With n = 0 there are no outputs, so the remainder is not evaluated.
        const WideString section = u"Ch" + Utf8ToWide(std::to_string(i % n + 1));
        double full = ini->ReadFloat(section, u"Sensitivity", 0.2);
        if (!std::isfinite(full)) {
            full = 0.2;
        }
        if (ini->ReadBool(section, u"Probe x10", false)) {
            full *= 10;
        }
        FMaxs[k] = full;
        FMins[k] = -full;
        FGains[k] = ini->ReadFloat(section, u"UnitsGain", 1);
        FOffsets[k] = ini->ReadFloat(section, u"UnitsOffset", 0);
        // Ungained channels stay in volts, while references take gain and offset in either case. A
        // full scale of 0.2 with gain 10 and offset 1 becomes the range -1 to 3.
        if (FUnGainChannels && i < n) {
            FUnits[k] = volt;
        } else {
            FMins[k] = FMins[k] * FGains[k] + FOffsets[k];
            FMaxs[k] = FMaxs[k] * FGains[k] + FOffsets[k];
            FUnits[k] = UnitFromStoredTextDef(ini->ReadString(section, u"Units", u"V"), volt);
        }
    }

    FSubWorker.reset();
    if (FBinary) {
        auto *reader = CreateObject<TWorkerLoadInterleavedBinary>();
        FSubWorker.reset(reader);
        reader->SetStream(new TFileStream(fileName, fmOpenRead | fmShareDenyWrite), true);
        reader->SetStartOffset(nOffset);
        reader->SetDataCount(FDataCount);
        // The reader's own ranges are left at 0, because DoWork scales the raw counts with FMins
        // and FMaxs.
        std::fill(reader->Types().begin(), reader->Types().end(), vtUInt16);
    } else {
        if (!SameText(ini->ReadString(u"Common", u"DataFileType", u"ASCII"), u"ASCII")) {
            throw EJXDUnsupportedData();
        }
        auto *reader = CreateObject<TWorkerLoadInterleavedASCII>();
        FSubWorker.reset(reader);
        reader->SetFileName(fileName);
        reader->SetStartOffset(nOffset);
        // These two columns are the ones left out of the channel count above; the indices are
        // added in rising order, as the reader requires.
        reader->AddSkipGap(0);
        reader->AddSkipGap(1);
        reader->SetDataCount(FDataCount);
        std::fill(reader->Types().begin(), reader->Types().end(), vtFloat32);
        reader->Units() = FUnits;
    }
    FSubWorker->Reset();
    FSubWorker->SetTotalDataLength(FTotalDataLength);
    FSubWorker->SetLowIndex(FLowIndex);

    if (bCreateBase) {
        FBase = nullptr;
        // A frequency that is no number is as invalid as one that is not above 0.
        double frequency = 25000000;
        const WideString text = ini->ReadString(u"Horizontal", u"SampleFrequency", u"");
        // An empty setting keeps the default of 25 MHz, a delta of 40 ns. The negated comparison
        // catches NaN, the last test infinity.
        if ((!text.empty() && !TryStrToFloat(text, frequency)) || !(frequency > 0) ||
            !std::isfinite(frequency)) {
            throw EJXDInvalidData();
        }
        try {
            TComPtr<TJXDataLinear> base = NewData<TJXDataLinear>(/*continuous=*/true);
            base->SetDelta(1 / frequency);
            base->SetUnit(UnitTime);
            double moment = 0;
            const WideString text = ini->ReadString(u"Common", u"MeasureMoment", u"");
            if (text.empty() || !TryTextToDate(text, moment)) {
                moment = 0;
            }
            base->SetTimeStamp(DateTimeToUnixNanoseconds(moment));
            FBase = base;
        } catch (const Exception &) {
            // A failure here costs the time axis but not the data, unlike an invalid frequency,
            // which is thrown outside the try.
            FBase = nullptr;
        }
    }
}

void TWorkerLoadDorvik::DoWork()
{
    if (!FSubWorker) {
        return;
    }
    const std::int32_t n = std::min<std::int32_t>(FDataCount, FOutputCount);
    // The slots point at the caller's outputs, so the reader writes into them directly; null
    // entries mark outputs that are absent or not asked for.
    std::vector<PIJXData> slots(static_cast<std::size_t>(FDataCount), nullptr);
    for (std::int32_t i = 0; i < n; ++i) {
        if (FDataPresent[static_cast<std::size_t>(i)]) {
            slots[static_cast<std::size_t>(i)] = GetOutput(i);
        }
    }
    auto *text = FBinary ? nullptr : static_cast<TWorkerLoadInterleavedASCII *>(FSubWorker.get());
    // A text file read to its end is joined block by block and put on its part of the
    // time axis once joined.
    // Every further block reads at least one line of a wanted column, so the file's end is
    // reached; without a wanted output nothing is read at all.
    const bool bJoin = FLoadAll && text &&
                       std::any_of(slots.begin(), slots.end(), [](PIJXData slot) { return slot; });
    // Blocks that are to be joined get no base or time stamp, since both are set for the whole
    // once its length is known.
    FSubWorker->SetBase(bJoin ? nullptr : FBase);
    FSubWorker->SetDataLength(FDataLength);
    if (!FBinary) {
        FSubWorker->Mins() = FMins;
        FSubWorker->Maxs() = FMaxs;
    }
    FSubWorker->Process(slots);

    if (bJoin) {
        text->SetDataLength(LoadAllBlock);
        std::vector<TComPtr<IJXData>> parts(slots.size());
        std::vector<PIJXData> partSlots(slots.size(), nullptr);
        while (!text->IsEndOfFile()) {
            // Raising the total before each pass gives the reader room for another block;
            // otherwise NextBlockLength would reach 0 and the loop would make no progress.
            text->SetTotalDataLength(text->TotalDataLength() + LoadAllBlock);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                partSlots[i] = slots[i] ? &parts[i] : nullptr;
            }
            text->Process(partSlots);
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (slots[i] && parts[i]) {
                    *slots[i] = CatDataNested(slots[i]->Get(), parts[i].Get());
                }
            }
        }
        FTotalDataLength = text->ReadCount();
        for (PIJXData slot : slots) {
            if (!slot || !*slot || !FBase) {
                continue;
            }
            TComPtr<IArrayNew> array = (*slot)->GetArray();
            TComPtr<TJXCustomData> placed = CreateDataLike(slot->Get());
            placed->SetArray(array);
            // The joined data is first and last block at once, hence both flags; its low index
            // picks the matching part of the axis.
            placed->SetBase(InterleavedBlockBase(FBase.Get(), array->GetLow(), array->GetLength(),
                                                 true, true));
            placed->SetTimeStamp(InterleavedBlockTimeStamp(FBase.Get(), array->GetLow()));
            *slot = placed;
        }
    }

    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (!slots[k] || !*slots[k]) {
            continue;
        }
        // Raw counts run from 0 to 65535, so FMins belongs to 0 and one count is 1/65536 of the
        // range: with -0.2 to 0.2, 32768 becomes 0. The range already reflects FUnGainChannels, so
        // no gain has to be undone.
        if (FBinary) {
            *slots[k] = ScaleData(slots[k]->Get(), (FMaxs[k] - FMins[k]) / 65536, FMins[k],
                                  FUnits[k]);
        } else if (FUnGainChannels && i < FDataCount / 2) {
            const double gain = FGains[k];
            const double offset = FOffsets[k];
            // Undoes value * gain + offset for text data, in place: with gain 10 and offset 1, a
            // stored 3 becomes 3 * 0.1 - 0.1 = 0.2. A gain of 0 cannot be inverted and leaves the
            // values alone.
            if ((gain != 1 || offset != 0) && gain != 0) {
                TComPtr<IArrayNew> array = (*slots[k])->GetArray();
                TComPtr<IArrayNewAccessor> access = array->GetAccessor();
                auto *values = static_cast<float *>(access->GetDataPointer());
                const double scale = 1 / gain;
                const double shift = -offset * scale;
                for (std::int32_t j = 0, len = array->GetLength(); j < len; ++j) {
                    values[j] = static_cast<float>(values[j] * scale + shift);
                }
            }
        }
    }
}

} // namespace kelvara
