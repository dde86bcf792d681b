/*
 * Builds the nameless matrices with which MAT files describe sources, and writes the samples
 * themselves. Each Add helper takes the element it follows and returns the matrix it made, so a
 * caller chains the fields by passing each result on as the next `previous`. The values have to be
 * added in the order in which SourceFieldNames lists the names, since the matrices carry no name
 * of their own. Sample data is sized and checked by MATDataBytes and written by WriteMATSamples;
 * what cannot be stored ends in an EMATException.
 */
#include "files/MATFields.h"

#include "common/SampleRoutines.h"
#include "common/UnitRoutines.h"
#include "platform/rtl/TStream.h"
#include "signals/ISource.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kelvara {

namespace {

// Room left in every element for the fields around the samples.
constexpr std::int64_t FieldRoom = 65536;
constexpr std::int64_t ConversionPiece = 8192;
// 262144 samples. A whole multiple of ConversionPiece, so the pieces fill a run without a gap and
// just the last piece of the last run can be shorter.
constexpr std::int64_t WriteRun = 32 * ConversionPiece;

PMATItem AddNameless(TMATStream &writer,
                     std::uint8_t byClass,
                     std::vector<std::int32_t> dims,
                     PMATItem previous)
{
    return writer.AddNewMatrix(0, byClass, dims, "", previous, /*bBelow=*/true);
}

// With `below` the matrix follows anItem on the same level; without it the matrix goes inside
// anItem, which is how a cell gets its contents. A code unit takes two bytes: "abc" becomes a 1 x
// 3 matrix with 6 bytes of data.
PMATItem AddCharsInto(TMATStream &writer, const WideString &text, PMATItem anItem, bool below)
{
    const PMATItem matrix = writer.AddNewMatrix(
        0, mxCHAR_CLASS, {1, static_cast<std::int32_t>(text.size())}, "", anItem, below);
    writer.AddDataBlock(matrix,
                        miUINT16,
                        static_cast<std::uint32_t>(2 * text.size()),
                        text.data(),
                        /*bSmallFormatIfPossible=*/true);
    return matrix;
}

// The fields of a source record, with those of one domain or of both.
std::vector<std::string> SourceFieldNames(bool time, bool frequency)
{
    // The order here is a contract with AddMATTimingFields, which adds DateTime to StartValue in
    // the same sequence. A name moved here without its value there would label the wrong field.
    std::vector<std::string> names{"Name", "DateTime", "RangeMin", "RangeMax"};
    if (time) {
        names.insert(names.end(), {"SampleFrequency", "PreSampleCount"});
    }
    if (frequency) {
        names.emplace_back("BinsPerHz");
    }
    names.insert(names.end(), {"StartValue", "Unit", "Data"});
    return names;
}

} // namespace

std::vector<std::string> MATSourceFieldNames(TDomain domain)
{
    // Whatever is not dmTime gets the frequency fields, the same split AddMATTimingFields makes.
    const bool time = domain == TDomain::dmTime;
    return SourceFieldNames(time, !time);
}

std::vector<std::string> MATMixedSourceFieldNames()
{
    return SourceFieldNames(/*time=*/true, /*frequency=*/true);
}

// The result holds no references: `sources` has to keep the objects alive for as long as the raw
// pointers are used.
std::vector<ISource *> MATRawSources(const std::vector<TComPtr<ISource>> &sources)
{
    std::vector<ISource *> raw;
    for (const auto &s : sources) {
        raw.push_back(s.Get());
    }
    return raw;
}

// The matrix must already have a child, as pDeeper is followed without a check. The walk then goes
// along pLower to the end of the chain.
PMATItem MATLastChild(PMATItem matrix)
{
    PMATItem child = matrix->pDeeper;
    while (child->pLower != nullptr) {
        child = child->pLower;
    }
    return child;
}

// One source above 32 bits makes the whole variable double, since its samples share one type.
// Exactly 32 bits still gives single, and so does an empty list.
TMatResolution MATResolutionOf(std::span<ISource *const> sources)
{
    return std::any_of(
               sources.begin(), sources.end(), [](ISource *s) { return s->GetResolution() > 32; })
               ? TMatResolution::mrDouble
               : TMatResolution::mrSingle;
}

WideString MATObjectName(IInterface *object, TNameFlags options)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(object);
    return named ? named->GetName(0, options) : WideString();
}

double MATDateNumber(double dateTime) noexcept
{
    // Moves the day count to another day zero; the fraction, the time of day, is kept: 0.5 becomes
    // 693960.5.
    return dateTime + 693960.0;
}

PMATItem AddMATChars(TMATStream &writer, const WideString &text, PMATItem previous)
{
    return AddCharsInto(writer, text, previous, /*below=*/true);
}

// Three values give a 1 x 3 matrix with 24 bytes. An empty list still gets a data block, of 0
// bytes.
PMATItem AddMATDoubles(TMATStream &writer, std::span<const double> values, PMATItem previous)
{
    const auto count = static_cast<std::int32_t>(values.size());
    const PMATItem matrix =
        AddNameless(writer,
                    mxDOUBLE_CLASS,
                    count == 0 ? std::vector<std::int32_t>{0, 0} : std::vector{1, count},
                    previous);
    writer.AddDataBlock(matrix,
                        miDOUBLE,
                        static_cast<std::uint32_t>(8 * values.size()),
                        values.data(),
                        /*bSmallFormatIfPossible=*/false);
    return matrix;
}

PMATItem AddMATUInt32(TMATStream &writer, std::uint32_t value, PMATItem previous)
{
    const PMATItem matrix = AddNameless(writer, mxUINT32_CLASS, {1, 1}, previous);
    writer.AddDataBlock(matrix, miUINT32, 4, &value, /*bSmallFormatIfPossible=*/true);
    return matrix;
}

PMATItem AddMATCharCell(TMATStream &writer, const std::vector<WideString> &texts, PMATItem previous)
{
    const PMATItem cell =
        AddNameless(writer, mxCELL_CLASS, {1, static_cast<std::int32_t>(texts.size())}, previous);
    for (const WideString &text : texts) {
        // Each text goes inside the cell itself, not after the text before it. The cell is what
        // the caller gets back, so the next field follows the cell and not its last text.
        AddCharsInto(writer, text, cell, /*below=*/false);
    }
    return cell;
}

std::vector<WideString> MATSourceNames(std::span<ISource *const> sources)
{
    std::vector<WideString> names;
    for (ISource *source : sources) {
        names.push_back(MATObjectName(source, MATSourceNameOptions));
    }
    return names;
}

// One text per source in the order of `sources`, the order RangeMin and RangeMax use too, so equal
// positions belong to the same source.
std::vector<WideString> MATSourceUnits(std::span<ISource *const> sources)
{
    std::vector<WideString> units;
    for (ISource *source : sources) {
        units.push_back(UnitToStoredText(source->GetUnit()));
    }
    return units;
}

PMATItem
AddMATTimingFields(TMATStream &writer, std::span<ISource *const> sources, PMATItem previous)
{
    // The list must not be empty. The scalars come from this source alone, so the caller has to
    // pass sources that share domain, start and rate.
    ISource *first = sources.front();
    std::vector<double> mins;
    std::vector<double> maxs;
    for (ISource *source : sources) {
        mins.push_back(source->GetMinVal());
        maxs.push_back(source->GetMaxVal());
    }
    PMATItem item =
        AddMATDoubles(writer, std::array{MATDateNumber(first->GetDateTime())}, previous);
    item = AddMATDoubles(writer, mins, item);
    item = AddMATDoubles(writer, maxs, item);
    if (first->GetDomain() == TDomain::dmTime) {
        item = AddMATDoubles(writer, std::array{first->GetSampleFrequency()}, item);
        // The pre-sample count is stored as a uint32 matrix, unlike the doubles around it.
        item = AddMATUInt32(writer, static_cast<std::uint32_t>(first->GetPreSamples()), item);
    } else {
        item = AddMATDoubles(writer, std::array{first->GetBinsPerHz()}, item);
    }
    return AddMATDoubles(writer, std::array{first->GetStartVal()}, item);
}

void WriteMATSamples(TStream &stream,
                     ISource &source,
                     std::int64_t count,
                     TMatResolution resolution)
{
    const std::uint32_t target = MatResolutionSampleType[MatIndex(resolution)];
    const std::uint32_t type = source.GetDataTypeSI();
    const auto *data = static_cast<const std::uint8_t *>(source.GetDataPointer());
    // Tested before the data pointer, so a source without samples is no error when nothing is to
    // be written.
    if (count <= 0) {
        return;
    }
    if (data == nullptr) {
        throw EMATException("Unable to add data. Source holds no samples.");
    }
    if (type == target) {
        stream.WriteBuffer(data, count * MatResolutionSampleSize[MatIndex(resolution)]);
        return;
    }
    const std::int64_t sampleSize = DataTypeSize(type);
    const std::int64_t targetSize = MatResolutionSampleSize[MatIndex(resolution)];
    // Pieces of 8192 samples are converted one after the other and written in runs of
    // WriteRun samples: one write per piece costs more than the conversion.
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min(count, WriteRun) * targetSize));
    const double rangeMin = source.GetMinVal();
    const double rangeMax = source.GetMaxVal();
    // 300000 samples make two runs, 262144 and 37856; the second is converted as four pieces of
    // 8192 and one of 5088, then written at once.
    for (std::int64_t run = 0; run < count; run += WriteRun) {
        const std::int64_t runCount = std::min(WriteRun, count - run);
        for (std::int64_t done = 0; done < runCount; done += ConversionPiece) {
            const std::int64_t piece = std::min(ConversionPiece, runCount - done);
            if (!ConvertSamples(data + (run + done) * sampleSize,
                                buffer.data() + done * targetSize,
                                type,
                                target,
                                static_cast<std::uint32_t>(piece),
                                rangeMin,
                                rangeMax)) {
                // The current run is dropped, but runs before it are already in the stream, so a
                // caller that catches this has a partly written element.
                throw EMATException("Unable to add data. Samples cannot be converted.");
            }
        }
        stream.WriteBuffer(buffer.data(), runCount * targetSize);
    }
}

void CheckMATElementBytes(std::int64_t bytes)
{
    // The largest size accepted is 4294967295 - 65536 = 4294901759 bytes. The sum is formed in 64
    // bits and so does not wrap before the comparison.
    if (bytes + FieldRoom > static_cast<std::int64_t>(UINT32_MAX)) {
        throw EMATException("Unable to add data. Too many samples for a MAT file.");
    }
}

std::uint32_t MATDataBytes(std::int64_t count, TMatResolution resolution)
{
    const std::int64_t bytes =
        std::max<std::int64_t>(count, 0) * MatResolutionSampleSize[MatIndex(resolution)];
    // Matrix dimensions are 32-bit signed, so the count has a limit of its own besides the bytes.
    // With 8-byte samples 600000000 pass here, but their 4800000000 bytes are refused by the next
    // check. A negative count gives 0 bytes.
    if (count > INT32_MAX) {
        throw EMATException("Unable to add data. Too many samples for a MAT file.");
    }
    CheckMATElementBytes(bytes);
    return static_cast<std::uint32_t>(bytes);
}

} // namespace kelvara
