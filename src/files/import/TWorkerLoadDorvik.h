#pragma once

#include "files/import/InterleavedLoaders.h"
#include "foundation/TOwned.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TMemIniFile;

// The signature of a version-200 binary data file: "<V200>" with the byte AA after each
// character.
inline constexpr std::uint8_t DorvikVersion200Signature[12] = {
    0x3C, 0xAA, 0x56, 0xAA, 0x32, 0xAA, 0x30, 0xAA, 0x30, 0xAA, 0x3E, 0xAA};

// The setting file beside a data file: the same name with the extension ".GEG" (the
// extension in any case), or the name with ".GEG" when no such file exists.
WideString DorvikSettingFileName(const WideString &dataFileName);
// An ini file of 8-bit text read into memory; empty when the file is missing. Raises
// EFOpenError for a file that exists but cannot be read.
std::unique_ptr<TMemIniFile> LoadDorvikIni(const WideString &fileName);

// Reads a measurement of the older Dorvik software: a ".DAT" data file (binary of version
// 200, headerless binary, or text with a "[SCOPE]", "[TRANS]" or "[SPECTRUM]" header line)
// and its ".GEG" setting file. Outputs 0 .. N-1 are the channels, N .. 2N-1 the reference
// channels (N = 2 or 4); only outputs that DataPresent marks get data. Binary values are
// scaled from 16-bit codes to the channel's range; text values are physical already.
//
// Set UnGainChannels, then SetFileName, then one Process with a slot per output. The
// record count of the ".GEG" is trusted only as far as the file holds whole records; a
// text file without it is read to its end.
class TWorkerLoadDorvik : public TWorkerLoadInterleaved
{
public:
    ~TWorkerLoadDorvik() override;

    void SetDataCount(std::int32_t value) override;

    // Which outputs of the file hold data (2 x N entries). bVersion200 tells a version-200
    // file, nOffset the bytes (binary) or lines (text) before the first record. Raises
    // EJXDInvalidData for a text file without header line; file errors pass on.
    static std::vector<bool> DetermineEnabledOutputs(const WideString &fileName,
                                                     bool &bVersion200,
                                                     std::int64_t &nOffset,
                                                     bool &bBinary);

    // Sets the loader up for a data file; the same name again changes nothing. With
    // bCreateBase the time axis is built as well (EJXDInvalidData for a sample frequency
    // that is not above 0). Raises EJXDUnsupportedData for a text file whose ".GEG" names
    // another DataFileType than "ASCII" or "Binary".
    void SetFileName(const WideString &fileName, bool bCreateBase);
    const WideString &FileName() const noexcept { return FFileName; }

    const std::vector<bool> &DataPresent() const noexcept { return FDataPresent; }
    bool Binary() const noexcept { return FBinary; }
    bool LoadAll() const noexcept { return FLoadAll; }
    bool UnGainChannels() const noexcept { return FUnGainChannels; }
    void SetUnGainChannels(bool value) noexcept { FUnGainChannels = value; }
    const std::vector<double> &Gains() const noexcept { return FGains; }
    const std::vector<double> &Offsets() const noexcept { return FOffsets; }

    // Records read per block when a text file is read to its end.
    static constexpr std::int32_t LoadAllBlock = 1048576;
    // The most records one Process delivers.
    static constexpr std::int64_t MaxDataLength = 100000000;

protected:
    void DoWork() override;

private:
    bool FBinary = false;
    std::int32_t FResolution = 0;
    TOwned<TWorkerLoadInterleaved> FSubWorker;
    WideString FFileName;
    std::vector<bool> FDataPresent;
    bool FLoadAll = false;
    bool FUnGainChannels = false;
    std::vector<double> FGains;
    std::vector<double> FOffsets;
};

} // namespace kelvara
