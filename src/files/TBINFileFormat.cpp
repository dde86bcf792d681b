/*
 * Saves the samples of sources with equal timing as headerless interleaved binary data in one
 * chosen type. The options methods translate between the type's name in the ini and its code,
 * while a save takes its type from the ini passed in and leaves the conversion and writing to
 * WriteStreamData. Everything that can refuse the list runs before the file is created.
 */
#include "files/TBINFileFormat.h"

#include "common/SampleRoutines.h"
#include "files/ElementTimes.h"
#include "files/MATFields.h"
#include "files/StreamData.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>

namespace kelvara {

// The position follows the order of BINDataTypes: 0x400 gives 0, 0x8000 gives 5 and 0x80000 gives
// 9. Other code uses a negative answer as the test for a type that is not offered.
std::int32_t BINDataTypeIndex(std::uint32_t dataType) noexcept
{
    const auto *found = std::find(BINDataTypes.begin(), BINDataTypes.end(), dataType);
    return found == BINDataTypes.end() ? -1 : static_cast<std::int32_t>(found - BINDataTypes.begin());
}

TBINFileFormat::TBINFileFormat()
    : TDataFileFormatWithOptions(u"Binary files", u"bin", 3)
{
    FSaveOptionsFrameClass = "TBINSaveOptionsFrame";
}

void TBINFileFormat::ReadOptions(TMemIniFile &options, const WideString &section)
{
    const std::uint32_t type = StrToDataType(options.ReadString(section, u"DataType", u"UINT16"));
    // A type outside the list leaves the current choice as it was.
    if (BINDataTypeIndex(type) >= 0) {
        FOptions.DataType = type;
    }
}

void TBINFileFormat::WriteOptions(TMemIniFile &options, const WideString &section) const
{
    options.WriteString(section, u"DataType", DataTypeToStr(FOptions.DataType));
}

bool TBINFileFormat::CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects)
{
    if (!AreAllSourcesOrSourceContainers(objects)) {
        return false;
    }
    TInterfaceList sources;
    ExpandSources(objects, sources);
    if (sources.empty()) {
        return false;
    }
    // Values at times of their own are taken so that the save can say why it refuses them.
    if (AnySourceHasOwnElementTimes(ExpandedSourcesOf(objects))) {
        return true;
    }
    const TComPtr<ISource> first = Query<ISource>(sources[0]);
    // An empty first source is refused, so there is at least one sample to write.
    return first && first->GetDataSize() > 0 && SourcesHaveEqualTiming(sources);
}

bool TBINFileFormat::SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                                    const WideString &wsFilename,
                                    TMemIniFile *options)
{
    if (!CanSaveObjectData(objects)) {
        return false;
    }
    const std::vector<TComPtr<ISource>> held = ExpandedSourcesOf(objects);
    // Stands before the file is created, so a refusal leaves an existing file of that name
    // untouched.
    RefuseOwnElementTimes(held, Description());
    std::uint32_t type = FDefaultOutType;
    if (options != nullptr) {
        const std::uint32_t named =
            StrToDataType(options->ReadString(GetOptionsSection(), u"DataType", u""));
        // Code 0 means that no type was recognised.
        type = named != 0 ? named : FDefaultOutType;
    }
    const std::vector<ISource *> sources = MATRawSources(held);
    const std::int64_t n = sources[0]->GetDataSize();
    TFileStream file(wsFilename, fmCreate);
    // The length is tested before the cast because WriteStreamData counts in 32 bits: 2147483648
    // samples would otherwise arrive as a negative count.
    const bool result =
        n <= INT32_MAX
        && WriteStreamData(file, sources, 0, static_cast<std::int32_t>(n), type, /*clamp=*/true);
    file.Close();
    return result;
}

} // namespace kelvara
