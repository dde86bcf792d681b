#pragma once

#include "signals/TCustomSink.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// The writer plug-in: a shared library beside the program that takes the records of up to
// 32 sources and stores them its own way. It exports, with C linkage:
//   void *GetDataPointer(int32_t nSource, uint32_t *dwSize);
//   void DataReady(int32_t nSource, void *pBuf, uint32_t dwSize);
//   void NewSetting(int32_t nSource, uint32_t dwSetting, double rValue);
// nSource is the source's position among the sink's sources, -1 for the sink as a whole.
// Settings: 1 the source count after a connection, or before a disconnection the count
// that will remain + 256 x the position of the source going; 2 the sample type (bytes per
// sample, + 0x200 signed, + 0x300 floating point); 4 and 8 the range's minimum and maximum;
// 16 the sample frequency; 32 the resolution in bits; 64 a new record follows that does
// not continue a stream. For each record the sink asks GetDataPointer for a buffer of the
// record's bytes (the library may lower the size to what it has room for), copies and calls
// DataReady.
using TWriterGetDataPointer = void *(*)(std::int32_t nSource, std::uint32_t *dwSize);
using TWriterDataReady = void (*)(std::int32_t nSource, void *pBuf, std::uint32_t dwSize);
using TWriterNewSetting = void (*)(std::int32_t nSource, std::uint32_t dwSetting, double rValue);

struct TWriterLibrary
{
    void *Handle = nullptr;
    TWriterGetDataPointer GetDataPointer = nullptr;
    TWriterDataReady DataReady = nullptr;
    TWriterNewSetting NewSetting = nullptr;
};

// The file name of the writer plug-in.
inline constexpr std::u16string_view WriterLibraryName = u"libkelvara-writer.so";

// Whether the plug-in lies in `folder` (an absolute path; a relative or empty one would
// let the loader search the current folder); its full name in `path` when asked.
bool WriterLibraryPresent(const WideString &folder, WideString *path = nullptr);

// Loads the plug-in from `folder` (never from the current folder: anyone may put a library
// there). Answers the error text, empty on success; a library without all three exports
// stays loaded in `library` for the caller to free.
WideString LoadWriterLibrary(const WideString &folder, TWriterLibrary &library);
// The folder the sink loads the plug-in from: the program's own.
WideString WriterLibraryFolder();

// The sink that hands its sources' records and properties to the writer plug-in. Building
// one without a usable library raises Exception with the loader's error text.
class TSinkDLLWriter : public TCustomSink
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{9B7E6314-0E47-4AD0-A4A3-8584888302E1}")

    static constexpr std::int32_t MaxSources = 32;

    explicit TSinkDLLWriter(IInterface *controller = nullptr);
    ~TSinkDLLWriter() override;

protected:
    void CreateSubObjects() override;
    TCustomSignal *NewInstance() const override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;

private:
    TWriterLibrary FLibrary;
};

// The sample-type setting of a data-type code.
std::uint32_t WriterSampleType(std::uint32_t dataType) noexcept;

} // namespace kelvara
