/*
 * Saves sources and source containers as the variables of one MAT file, each a 1 x 1 struct.
 * SaveObjectData runs its refusals, creates the file and lets WriteVariables pick a layout per
 * object, which the Write...Variable functions then build. A MAT struct ties values to field names
 * by position alone, so each function must add its values in the order of the names it gave to
 * AddStruct. The calls are chained by element pointers: each takes the element written last and
 * answers the new one, and the old pointer must not be used again, since TMATStream frees a data
 * element once a sibling follows it.
 */
#include "files/TMATFileFormat.h"

#include "common/UnitRoutines.h"
#include "files/ElementTimes.h"
#include "files/MATFields.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/TFileStream.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <array>

namespace kelvara {

namespace {

// Null outputs are dropped, so callers use the entries unchecked. This also steers the layout: a
// container with one real and one null output counts as having one output and is saved as a "src"
// variable.
std::vector<TComPtr<ISource>> OutputsOf(ISourceContainer *container)
{
    std::vector<TComPtr<ISource>> outputs;
    for (std::int32_t i = 0; i < container->GetOutputCount(); ++i) {
        outputs.push_back(container->GetOutput(i));
    }
    std::erase_if(outputs, [](const auto &o) { return !o; });
    return outputs;
}

// Refuses, before the file is made, an object whose variable would not fit a MAT element.
void CheckSize(IInterface *object)
{
    std::vector<TComPtr<ISource>> sources;
    if (const TComPtr<ISource> source = Query<ISource>(object)) {
        sources.push_back(source);
    } else if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(object)) {
        sources = OutputsOf(container.Get());
    }
    // The outputs are added up because they all end inside one variable, whose element has a
    // single byte count: three outputs of 1000 single precision samples make 3 * 1000 * 4 = 12000
    // bytes. A negative size counts as 0, so that it cannot lower the sum of the others.
    std::int64_t total = 0;
    for (const auto &source : sources) {
        total += std::max<std::int64_t>(source->GetDataSize(), 0)
                 * MatResolutionSampleSize[MatIndex(MATResolutionOf(std::array{source.Get()}))];
    }
    CheckMATElementBytes(total);
}

// Adds a numeric matrix after `previous` with its data only announced: the null pointer makes
// AddDataBlock write the tag alone. The caller must write exactly `bytes` bytes of samples next,
// before it adds anything else. The small format is ruled out because it would put the (zero) data
// into the tag itself, where samples written afterwards have no place.
PMATItem AddDataMatrix(TMATStream &writer,
                       std::vector<std::int32_t> dims,
                       TMatResolution resolution,
                       std::uint32_t bytes,
                       PMATItem previous)
{
    const PMATItem matrix = writer.AddNewMatrix(
        0, MatResolutionClass[MatIndex(resolution)], dims, "", previous, /*bBelow=*/true);
    writer.AddDataBlock(matrix,
                        MatResolutionDataType[MatIndex(resolution)],
                        bytes,
                        nullptr,
                        /*bSmallFormatIfPossible=*/false);
    return matrix;
}

// `below` decides what `parentOrPrevious` is: with false the parent, where null makes a variable
// at the top of the file; with true the sibling after which the struct goes. The field names are
// added at once because they must stand before the first value.
PMATItem AddStruct(TMATStream &writer,
                   const std::string &name,
                   std::vector<std::int32_t> dims,
                   const std::vector<std::string> &fields,
                   PMATItem parentOrPrevious,
                   bool below)
{
    const PMATItem matrix =
        writer.AddNewMatrix(0, mxSTRUCT_CLASS, dims, name, parentOrPrevious, below);
    writer.AddFieldNames(matrix, fields);
    return matrix;
}

// One variable per object, in order, until one cannot be written; the last one's result.
bool WriteVariables(TMATStream &writer, const std::vector<TComPtr<IInterface>> &objects)
{
    // Each layout has a counter of its own, so a source, a container with shared timing and
    // another source become "src1", "msrc1" and "src2".
    std::int32_t src = 1;
    std::int32_t msrc = 1;
    std::int32_t amsrc = 1;
    bool result = false;
    for (const auto &object : objects) {
        if (const TComPtr<ISource> source = Query<ISource>(object)) {
            result = WriteSourceVariable(writer, source.Get(), "src" + std::to_string(src++));
        } else if (const TComPtr<ISourceContainer> container = Query<ISourceContainer>(object)) {
            const std::vector<TComPtr<ISource>> outputs = OutputsOf(container.Get());
            // A container without outputs falls through to one of the two branches below; both
            // functions answer false for it, which ends the loop.
            if (outputs.size() == 1) {
                result =
                    WriteSourceVariable(writer, outputs[0].Get(), "src" + std::to_string(src++));
            } else if (SourceListHasEqualTiming(outputs)) {
                result = WriteEqualSourcesVariable(
                    writer, container.Get(), "msrc" + std::to_string(msrc++));
            } else {
                result = WriteUnequalSourcesVariable(
                    writer, container.Get(), "amsrc" + std::to_string(amsrc++));
            }
        } else {
            result = false;
        }
        if (!result) {
            break;
        }
    }
    return result;
}

} // namespace

TMATFileFormat::TMATFileFormat()
    : TCustomDataFileFormat(u"Matlab files", u"mat", 1)
{}

bool TMATFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects)
{
    if (!AreAllSourcesOrSourceContainers(objects)) {
        return false;
    }
    // Values at times of their own are taken so that the save can say why it refuses them.
    const std::vector<TComPtr<ISource>> sources = ExpandedSourcesOf(objects);
    return std::any_of(sources.begin(), sources.end(), [](const TComPtr<ISource> &source) {
        return source->GetDataSize() > 0 || SourceHasOwnElementTimes(source.Get());
    });
}

bool TMATFileFormat::SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                    const WideString &wsFilename,
                                    TMemIniFile * /*options*/)
{
    if (!CanSaveObjectData(objects)) {
        return false;
    }
    // Both checks must stay ahead of the file stream: fmCreate empties a file that already exists,
    // so a refusal after it would cost the user the old contents.
    RefuseOwnElementTimes(ExpandedSourcesOf(objects), Description());
    for (const auto &object : objects) {
        CheckSize(object.Get());
    }
    TFileStream file(wsFilename, fmCreate);
    bool result = false;
    {
        // The block ends the writer before the file is closed, because its destructor calls Finish
        // once more and still needs the stream.
        TMATStream writer(file);
        writer.WriteHeader();
        result = WriteVariables(writer, objects);
        // Runs also when a variable could not be written, so that the variables before it get
        // their final byte counts. Called here and not left to the destructor, which swallows
        // exceptions: a failing disk is reported this way.
        writer.Finish();
    }
    file.Close();
    return result;
}

bool WriteSourceVariable(TMATStream &writer, ISource *source, const std::string &name)
{
    if (source == nullptr || source->GetDataSize() <= 0 || name.empty()) {
        return false;
    }
    const std::vector<std::string> fields = MATSourceFieldNames(source->GetDomain());
    // The same list names the fields and drives WriteSourceFields, which keeps names and values in
    // step.
    const PMATItem root = AddStruct(writer, name, {1, 1}, fields, nullptr, /*below=*/false);
    WriteSourceFields(writer, source, MATLastChild(root), fields);
    return true;
}

bool WriteEqualSourcesVariable(TMATStream &writer,
                               ISourceContainer *container,
                               const std::string &name)
{
    const std::vector<TComPtr<ISource>> outputs = OutputsOf(container);
    if (outputs.empty() || outputs[0]->GetDataSize() <= 0) {
        return false;
    }
    const std::vector<ISource *> sources = MATRawSources(outputs);
    ISource *first = sources[0];
    // One matrix has one number type, so a single resolution is taken over all sources, and each
    // of them is written with it.
    const TMatResolution resolution = MATResolutionOf(sources);
    const bool time = first->GetDomain() == TDomain::dmTime;
    std::vector<std::string> fields{"Name", "SrcNames", "DateTime", "RangeMin", "RangeMax"};
    if (time) {
        fields.insert(fields.end(), {"SampleFrequency", "PreSampleCount"});
    } else {
        fields.emplace_back("BinsPerHz");
    }
    fields.insert(fields.end(), {"StartValue", "Unit", "Data"});

    // The first source's size stands for all, as the outputs share one timing; each column below
    // is written with exactly n samples, and `bytes` counts on that.
    const std::int64_t n = first->GetDataSize();
    const auto c = static_cast<std::int64_t>(sources.size());
    const std::uint32_t bytes = MATDataBytes(n * c, resolution);
    const PMATItem root = AddStruct(writer, name, {1, 1}, fields, nullptr, /*below=*/false);
    // From here the values must follow `fields`: Name, SrcNames, the timing fields from DateTime
    // to StartValue in one call, Unit, Data. A field added to the list needs its value at the same
    // place here.
    PMATItem item =
        AddMATChars(writer, MATObjectName(container, MATContainerNameOptions), MATLastChild(root));
    item = AddMATCharCell(writer, MATSourceNames(sources), item);
    item = AddMATTimingFields(writer, sources, item);
    item = AddMATCharCell(writer, MATSourceUnits(sources), item);
    AddDataMatrix(writer,
                  {static_cast<std::int32_t>(n), static_cast<std::int32_t>(c)},
                  resolution,
                  bytes,
                  item);
    // MAT matrices are stored column by column, so each source goes out whole before the next:
    // with n = 3 and sources a and b the order is a1 a2 a3 b1 b2 b3.
    for (ISource *source : sources) {
        WriteMATSamples(writer.Stream(), *source, n, resolution);
    }
    return true;
}

bool WriteUnequalSourcesVariable(TMATStream &writer,
                                 ISourceContainer *container,
                                 const std::string &name)
{
    const std::vector<TComPtr<ISource>> outputs = OutputsOf(container);
    if (outputs.empty()) {
        return false;
    }
    // All elements of a struct array share one list of field names, so outputs of different
    // domains need the mixed list; WriteSourceFields leaves empty what a source has no value for.
    const bool mixed = std::any_of(outputs.begin(), outputs.end(), [&](const auto &o) {
        return o->GetDomain() != outputs[0]->GetDomain();
    });
    const std::vector<std::string> fields =
        mixed ? MATMixedSourceFieldNames() : MATSourceFieldNames(outputs[0]->GetDomain());
    const PMATItem root =
        AddStruct(writer, name, {1, 1}, {"Name", "DateTime", "Srcs"}, nullptr, /*below=*/false);
    PMATItem item =
        AddMATChars(writer, MATObjectName(container, MATSourceNameOptions), MATLastChild(root));
    // The container's DateTime is the time of saving; each source keeps its own in its element of
    // Srcs.
    item = AddMATDoubles(writer, std::array{MATDateNumber(NowDateTime())}, item);
    // Goes beside DateTime as the third field of the root. It has no name of its own, since a
    // field's value is named by the struct's field list.
    const PMATItem srcs = AddStruct(writer,
                                    "",
                                    {static_cast<std::int32_t>(outputs.size()), 1},
                                    fields,
                                    item,
                                    /*below=*/true);
    // The array is written element by element: all fields of the first source, then all of the
    // second. `previous` carries the end of one source over to the next.
    PMATItem previous = MATLastChild(srcs);
    for (const auto &output : outputs) {
        previous = WriteSourceFields(writer, output.Get(), previous, fields);
    }
    return true;
}

// The list alone decides what is written and in which order. A name without a branch here writes
// nothing, and all values after it would then land under the wrong names.
PMATItem WriteSourceFields(TMATStream &writer,
                           ISource *source,
                           PMATItem previous,
                           const std::vector<std::string> &fieldNames)
{
    const bool time = source->GetDomain() == TDomain::dmTime;
    // A source without data can come from WriteUnequalSourcesVariable; it gets a 1 x 0 Data
    // matrix, so that its element still has every field.
    const std::int64_t n = std::max<std::int64_t>(source->GetDataSize(), 0);
    const TMatResolution resolution = MATResolutionOf(std::array{source});
    const std::uint32_t bytes = MATDataBytes(n, resolution);
    PMATItem item = previous;
    for (const std::string &field : fieldNames) {
        if (field == "Name") {
            item = AddMATChars(writer, MATObjectName(source, MATSourceNameOptions), item);
        } else if (field == "DateTime") {
            item = AddMATDoubles(writer, std::array{MATDateNumber(source->GetDateTime())}, item);
        } else if (field == "RangeMin") {
            item = AddMATDoubles(writer, std::array{source->GetMinVal()}, item);
        } else if (field == "RangeMax") {
            item = AddMATDoubles(writer, std::array{source->GetMaxVal()}, item);
        } else if (field == "SampleFrequency") {
            // The empty matrix holds the field's place for a source outside the time domain;
            // skipping it would shift the values that follow.
            item = time ? AddMATDoubles(writer, std::array{source->GetSampleFrequency()}, item)
                        : AddMATDoubles(writer, {}, item);
        } else if (field == "PreSampleCount") {
            item = time ? AddMATUInt32(
                       writer, static_cast<std::uint32_t>(source->GetPreSamples()), item)
                        : AddMATDoubles(writer, {}, item);
        } else if (field == "BinsPerHz") {
            item = time ? AddMATDoubles(writer, {}, item)
                        : AddMATDoubles(writer, std::array{source->GetBinsPerHz()}, item);
        } else if (field == "StartValue") {
            item = AddMATDoubles(writer, std::array{source->GetStartVal()}, item);
        } else if (field == "Unit") {
            item = AddMATChars(writer, UnitToStoredText(source->GetUnit()), item);
        } else if (field == "Data") {
            item =
                AddDataMatrix(writer, {1, static_cast<std::int32_t>(n)}, resolution, bytes, item);
            // Must directly follow AddDataMatrix, which left the stream just behind the data tag.
            WriteMATSamples(writer.Stream(), *source, n, resolution);
        }
    }
    return item;
}

} // namespace kelvara
