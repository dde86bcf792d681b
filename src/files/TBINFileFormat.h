#pragma once

#include "files/TDataFileFormatWithOptions.h"

#include <array>
#include <cstdint>

namespace kelvara {

// The sample types of binary files in the order the panel lists them.
inline constexpr std::array<std::uint32_t, 10> BINDataTypes{
    0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
inline constexpr std::uint32_t BINDefaultDataType = 0x8000;

// The list position of a type; -1 for one not listed.
std::int32_t BINDataTypeIndex(std::uint32_t dataType) noexcept;

struct TBINOptions
{
    std::uint32_t DataType = BINDefaultDataType;
    bool operator==(const TBINOptions &) const = default;
};

// The "Binary files" format (*.bin, file type 3): the samples of synchronous sources, one
// chosen type, interleaved sample by sample, without header. Option "DataType" holds the
// type's name (any letter case); a name without a code gives UINT16. Main thread.
class TBINFileFormat : public TDataFileFormatWithOptions<TBINOptions>
{
public:
    TBINFileFormat();

    bool CanSaveObjectData(const std::vector<TComPtr<IInterface>> &objects) override;
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *options) override;

private:
    void ReadOptions(TMemIniFile &options, const WideString &section) override;
    void WriteOptions(TMemIniFile &options, const WideString &section) const override;
    std::uint32_t FDefaultOutType = BINDefaultDataType;
};

} // namespace kelvara
