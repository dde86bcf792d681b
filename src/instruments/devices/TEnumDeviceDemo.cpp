/*
 * Fills the fixed records of two demonstration enumerators. Fields go to literal byte offsets, so
 * these must stay in step with the layout that readers of the record expect, and bytes not written
 * here keep what the caller put there.
 */
#include "instruments/devices/TEnumDeviceDemo.h"

#include "common/TextTable.h"
#include "instruments/devices/DeviceRecords.h"

#include <cstring>

namespace kelvara {

namespace {

constexpr std::uint32_t DemoNameTextID = 0x100030;
constexpr std::uint32_t DemoShortNameTextID = 0x10002F;
constexpr char EmptyAddress[] = "empty"; // written with its terminating zero

// Copying bytes instead of assigning through a cast pointer keeps this valid for an unaligned
// record.
void PutCardinal(std::byte *record, std::size_t offset, std::uint32_t value) noexcept
{
    std::memcpy(record + offset, &value, sizeof value);
}

} // namespace

TEnumDeviceDemo::TEnumDeviceDemo()
    : TCustomEnumDevice(1)
{
}

void TEnumDeviceDemo::FillRecord(std::byte *record, std::int32_t position) const
{
    std::memcpy(record, &DemoScopeDeviceGUID, sizeof DemoScopeDeviceGUID);
    PutCardinal(record, 16, 1);
    PutCardinal(record, 20, 2);
    PutCardinal(record, 24, RecordBytes);
    PutCardinal(record, 28, 2);
    PutCardinal(record, 32, 0xFFFFFFFF);
    PutCardinal(record, 36, static_cast<std::uint32_t>(position));
    PutCardinal(record, 40, 6);
    PutCardinal(record, 44, 0);
    auto *text = reinterpret_cast<char *>(record);
    // The fields lie back to back: 48 + 64 = 112 starts the short name and 112 + 8 = 120 the
    // address.
    SetAnsiField(text + 48, 64, EnglishTexts.GetItem(DemoNameTextID));
    SetAnsiField(text + 112, 8, EnglishTexts.GetItem(DemoShortNameTextID));
    std::memcpy(text + 120, EmptyAddress, sizeof EmptyAddress);
}

TEnumDeviceDemoFG::TEnumDeviceDemoFG()
    : TCustomEnumDevice(1)
{
}

void TEnumDeviceDemoFG::FillRecord(std::byte *record, std::int32_t) const
{
    std::memcpy(record, EmptyAddress, sizeof EmptyAddress);
}

} // namespace kelvara
