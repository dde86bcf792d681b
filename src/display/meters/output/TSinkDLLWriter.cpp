/*
 * Passes the data and settings of connected sources to a plug-in library found beside the program.
 * The constructor loads the library and its three functions or throws, so every later method may
 * call them without a test. Connecting a source reports the new count and sample type and then
 * pretends that its settings changed, so that the plug-in learns them through SourceChanged. For
 * new data SourceChanged asks the plug-in for a buffer, copies the samples into it and reports the
 * number of bytes. Sources are known to the plug-in by their index; -1 stands for settings of the
 * whole sink.
 */
#include "display/meters/output/TSinkDLLWriter.h"

#include "common/SampleRoutines.h"
#include "common/SystemRoutines.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

namespace kelvara {

namespace {

// All change bits except bit 30.
constexpr std::uint32_t WriterPretendedChanges = 0xBFFFFFFF;
constexpr std::uint32_t WatchedChanges =
    ChangeOutputRange | ChangeSampleFrequency | ChangeResolution | ChangeStreamContinues | ChangeNewData;

// These numbers are passed to the plug-in's NewSetting, so changing one breaks the libraries
// already built against them.
enum : std::uint32_t {
    SettingSourceCount = 1,
    SettingSampleType = 2,
    SettingMinimum = 4,
    SettingMaximum = 8,
    SettingSampleFrequency = 16,
    SettingResolution = 32,
    SettingNewRecord = 64,
};

// Emptying the record makes a second call harmless and leaves no pointers into the unloaded
// library.
void FreeLibrary(TWriterLibrary &library) noexcept
{
    if (library.Handle != nullptr) {
        ::dlclose(library.Handle);
    }
    library = {};
}

} // namespace

// The low byte is the sample size and the part above it a class chosen by type bits: a 4-byte type
// matching the second mask gives 0x204. The first mask wins when both match, and a type matching
// neither gives the bare size.
std::uint32_t WriterSampleType(std::uint32_t dataType) noexcept
{
    const auto bytes = static_cast<std::uint32_t>(DataTypeSize(dataType)) & 0xFF;
    if ((dataType & 0x1C0380) != 0) {
        return bytes + 0x300;
    }
    if ((dataType & 0x3C0F) != 0) {
        return bytes + 0x200;
    }
    return bytes;
}

WideString WriterLibraryFolder()
{
    const WideString program = GetModuleFileNameText();
    // "/opt/app/prog" gives "/opt/app/". Without a slash npos + 1 wraps to 0 and the result is
    // empty, which WriterLibraryPresent refuses.
    return program.substr(0, program.rfind(u'/') + 1);
}

bool WriterLibraryPresent(const WideString &folder, WideString *path)
{
    // Only an absolute folder is accepted, so the library is never looked for relative to the
    // current directory.
    if (folder.empty() || folder.front() != u'/') {
        return false;
    }
    WideString name = folder;
    if (name.back() != u'/') {
        name += u'/';
    }
    name += WriterLibraryName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(name)), error)) {
        return false;
    }
    if (path != nullptr) {
        *path = name;
    }
    return true;
}

// An empty result means success. When a function is missing the handle stays open in `library`,
// and the caller has to free it.
WideString LoadWriterLibrary(const WideString &folder, TWriterLibrary &library)
{
    library = {};
    WideString path;
    if (!WriterLibraryPresent(folder, &path)) {
        return u"DLL \"" + WideString(WriterLibraryName) + u"\" not found.";
    }
    // RTLD_NOW resolves the library's functions at once, so a missing dependency fails here and
    // not in the middle of a recording.
    library.Handle = ::dlopen(WideToUtf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.Handle == nullptr) {
        return u"Error while opening DLL \"" + path + u"\".";
    }
    library.GetDataPointer = reinterpret_cast<TWriterGetDataPointer>(::dlsym(library.Handle, "GetDataPointer"));
    library.DataReady = reinterpret_cast<TWriterDataReady>(::dlsym(library.Handle, "DataReady"));
    library.NewSetting = reinterpret_cast<TWriterNewSetting>(::dlsym(library.Handle, "NewSetting"));
    if (library.GetDataPointer == nullptr || library.DataReady == nullptr || library.NewSetting == nullptr) {
        return u"One or more functions in DLL not found.";
    }
    return {};
}

TSinkDLLWriter::TSinkDLLWriter(IInterface *controller)
    : TCustomSink(controller)
{
    const WideString failure = LoadWriterLibrary(WriterLibraryFolder(), FLibrary);
    if (!failure.empty()) {
        // A constructor that throws gets no destructor call, so a library that was opened but
        // lacks a function must be closed here.
        FreeLibrary(FLibrary);
        throw Exception(failure);
    }
}

TSinkDLLWriter::~TSinkDLLWriter()
{
    FreeLibrary(FLibrary);
}

TCustomSignal *TSinkDLLWriter::NewInstance() const
{
    return CreateObject<TSinkDLLWriter>();
}

void TSinkDLLWriter::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    EventSink().SetWaitOnAll(false);
    FImageIndex = 9;
    SetSupportedDataTypesSI(0x801FFFFF);
    SetNameID(0x100054);
    SetDescriptionID(0x1003F9);
    SetHelpContext(0);
    SetMaxSourceCount(MaxSources);
}

// The count goes out before any setting of the new source, so the plug-in knows of index k before
// it is used. The newest source is taken to be the last one.
void TSinkDLLWriter::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    FLibrary.NewSetting(-1, SettingSourceCount, count);
    TCustomSink::SourceConnected();
    const std::int32_t k = count - 1;
    if (k < 0) {
        return;
    }
    const TComPtr<ISource> source = GetSource(k);
    FLibrary.NewSetting(k, SettingSampleType, WriterSampleType(source->GetDataTypeSI()));
    EventSink().PretendChanges(source.Get(), WriterPretendedChanges);
}

void TSinkDLLWriter::SourceDisconnecting(std::int32_t nIndex)
{
    // One number carries both facts: the count that remains plus 256 times the leaving index. With
    // three sources and index 1 leaving, that is 2 + 256 = 258. It is sent before the base class
    // call, while the count still includes the leaving source.
    FLibrary.NewSetting(-1, SettingSourceCount, (GetSourceCount() - 1) + 256.0 * nIndex);
    TCustomSink::SourceDisconnecting(nIndex);
}

// Settings are sent before data, so when one report carries both, the plug-in has the new range
// and rate before it gets the samples.
void TSinkDLLWriter::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomSink::SourceChanged(aSource, dwChanges);
    const std::int32_t k = IndexOfSource(aSource);
    if ((dwChanges & WatchedChanges) == 0 || k < 0) {
        return;
    }
    if ((dwChanges & ChangeOutputRange) != 0) {
        FLibrary.NewSetting(k, SettingMinimum, aSource->GetMinVal());
        FLibrary.NewSetting(k, SettingMaximum, aSource->GetMaxVal());
    }
    if ((dwChanges & ChangeSampleFrequency) != 0) {
        FLibrary.NewSetting(k, SettingSampleFrequency, aSource->GetSampleFrequency());
    }
    if ((dwChanges & ChangeResolution) != 0) {
        FLibrary.NewSetting(k, SettingResolution, aSource->GetResolution());
    }
    if ((dwChanges & ChangeNewData) == 0) {
        return;
    }
    // A block that does not continue the stream starts a new record, and the plug-in is told
    // before it is asked for a buffer.
    if ((dwChanges & ChangeStreamContinues) == 0) {
        FLibrary.NewSetting(k, SettingNewRecord, 0);
    }
    const std::int64_t bytes = aSource->GetDataSize() * DataTypeSize(aSource->GetDataTypeSI());
    // The plug-in takes sizes as 32-bit numbers. A block of 600000000 samples of 8 bytes would be
    // cut to a wrong size, so it is logged and skipped.
    if (bytes < 0 || bytes > std::numeric_limits<std::uint32_t>::max()) {
        LogLine("writer", "record of " + std::to_string(bytes) + " bytes not handed to the writer plug-in");
        return;
    }
    std::uint32_t size = static_cast<std::uint32_t>(bytes);
    // `size` goes in as the bytes on offer and may come back changed. If 4000 are offered and the
    // plug-in answers 1000, 1000 are copied; if it answers 8000, the minimum below keeps the copy
    // at 4000.
    void *buffer = FLibrary.GetDataPointer(k, &size);
    const void *data = aSource->GetDataPointer();
    // Without a buffer the block is dropped and DataReady is not called.
    if (buffer == nullptr) {
        return;
    }
    const std::uint32_t copied = std::min(size, static_cast<std::uint32_t>(bytes));
    if (copied > 0 && data != nullptr) {
        std::memcpy(buffer, data, copied);
    }
    // A buffer that was handed out is always reported back, with 0 bytes when the source had no
    // data pointer.
    FLibrary.DataReady(k, buffer, data != nullptr ? copied : 0);
}

constinit const TPublishedClass TSinkDLLWriter::Published{&TCustomSink::Published, {}, {}};

} // namespace kelvara
