/*
 * Fills the registry of data-file formats and the list of stream formats, and gives the file-name
 * options their display texts. A format is looked up before it is added, so an entry already
 * present stays as it is. Missing formats go in by the order of the calls in RegisterFilesLibrary,
 * except that the MAT stream format is put at the front.
 */
#include "files/FilesRegistration.h"

#include "files/FileNameOptions.h"
#include "files/TASCIIFileFormat.h"
#include "files/TBINFileFormat.h"
#include "files/TBINStreamFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TMATFileFormat.h"
#include "files/TMATStreamFormat.h"
#include "files/TWAVFileFormat.h"
#include "files/TWAVStreamFormat.h"
#include "foundation/EnumItemInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvara {

namespace {

// A temporary T is made just to ask for its type ID, so T needs a default constructor. A
// registered format with the same ID, whatever its class, keeps its place.
template <class T>
void AddDataFileFormat()
{
    TDataFileFormats &formats = DataFileFormats();
    if (formats.GetFormatFromID(T().FileTypeID()) == nullptr) {
        formats.Add(std::make_unique<T>());
    }
}

template <class T>
void AddStreamFormatClass()
{
    std::vector<TStreamFormatClass> &formats = StreamFormatClasses();
    // The address of FormatName identifies the class; no name texts are compared.
    if (std::none_of(formats.begin(), formats.end(), [](const TStreamFormatClass &c) {
            return c.Format == &T::FormatName;
        })) {
        formats.push_back(StreamFormatClassOf<T>());
    }
}

} // namespace

void RegisterFilesLibrary()
{
    static constexpr std::array<std::uint32_t, 2> FileNameOptionTextIDs{0x10005E, 0x100258};
    RegisterEnumItemTextIDs(&TypeInfoFileNameOption, FileNameOptionTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoFileNameOptions, FileNameOptionTextIDs);
    AddDataFileFormat<TMATFileFormat>();
    AddDataFileFormat<TBINFileFormat>();
    AddDataFileFormat<TWAVFileFormat>();
    AddDataFileFormat<TASCIIFileFormat>();
    std::vector<TStreamFormatClass> &streamFormats = StreamFormatClasses();
    if (std::none_of(streamFormats.begin(), streamFormats.end(), [](const TStreamFormatClass &c) {
            return c.Format == &TMATStreamFormat::FormatName;
        })) {
        // Inserted at the front because entries registered earlier would otherwise stay ahead of
        // MAT.
        streamFormats.insert(streamFormats.begin(), StreamFormatClassOf<TMATStreamFormat>());
    }
    AddStreamFormatClass<TBINStreamFormat>();
    AddStreamFormatClass<TCSVStreamFormat>();
    AddStreamFormatClass<TWAVStreamFormat>();
}

} // namespace kelvara
