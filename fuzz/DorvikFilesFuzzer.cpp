// libFuzzer target for the older Dorvik measurement files from outside: the input is split
// into a setting file (".GEG") and a data file (".DAT"), which are written to a folder of
// this process and opened by the data-file loader (with and without un-gained channels),
// which reads them through the interleaved binary and text readers. Any crash or sanitizer
// report is a finding, and so is
//  - an output marked as holding data beyond the outputs of the file;
//  - a result holding more records than the data file has bytes (binary) or lines (text).
// Input layout: byte 0 holds flags (bit 0: a ".GEG" exists, bit 1: un-gained channels),
// bytes 1 and 2 the length of the ".GEG" text (little-endian), then the ".GEG", then the
// data file.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=DorvikFilesFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "files/import/TWorkerLoadDorvik.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

const std::filesystem::path &Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("dorvik-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void Write(const std::filesystem::path &path, const std::uint8_t *bytes, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes),
                                                static_cast<std::streamsize>(size));
}

void Load(const WideString &dataName, bool bUnGain, std::size_t dataSize, std::size_t lines)
{
    TWorkerLoadDorvik *loader = CreateObject<TWorkerLoadDorvik>();
    try {
        loader->SetUnGainChannels(bUnGain);
        loader->SetFileName(dataName, true);
        if (loader->DataPresent().size() != static_cast<std::size_t>(loader->DataCount())) {
            Finding("outputs marked beyond the outputs of the file");
        }
        std::vector<TComPtr<IJXData>> results(loader->DataPresent().size());
        std::vector<PIJXData> slots;
        for (TComPtr<IJXData> &result : results) {
            slots.push_back(&result);
        }
        loader->Process(slots);
        for (const TComPtr<IJXData> &result : results) {
            if (!result) {
                continue;
            }
            const std::int64_t length = result->GetArray()->GetLength();
            if (loader->Binary() ? length * 2 > std::int64_t(dataSize)
                                 : length > std::int64_t(lines)) {
                Finding("a result holds more records than the file");
            }
        }
    } catch (const Exception &) {
        // Damaged files raise the data-model, file and conversion errors.
    }
    loader->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size < 3) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const std::size_t gegSize = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
    const std::filesystem::path dataPath = Folder() / "M.DAT";
    const std::filesystem::path gegPath = Folder() / "M.GEG";
    std::error_code error;
    std::filesystem::remove(gegPath, error);
    if (flags & 1) {
        Write(gegPath, data + 3, gegSize);
    }
    const std::uint8_t *dataBytes = data + 3 + gegSize;
    const std::size_t dataSize = size - 3 - gegSize;
    Write(dataPath, dataBytes, dataSize);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(dataBytes, dataBytes + dataSize, '\n')) + 1;
    Load(Utf8ToWide(dataPath.string()), (flags & 2) != 0, dataSize, lines);
    return 0;
}
