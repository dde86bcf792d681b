/*
 * Sorts instruments, lists the members of combined instruments and builds the plain text that
 * describes devices. Objects arrive as bare interfaces and are queried for the one needed; those
 * that lack it are skipped or given a neutral value instead of failing. The information text is
 * collected as a list of lines, to which a combined instrument adds its members by recursion, and
 * is joined only at the end.
 */
#include "app/mainwindow/logic/CombiInstrumentRules.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/devices/IJXDevice.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/DateText.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::uint32_t NumberTextID = 0x10005E;
constexpr std::uint32_t CalibrationDateTextID = 0x100230;
constexpr std::uint32_t FirmwareVersionTextID = 0x10026E;
constexpr std::uint32_t DriverVersionTextID = 0x10026F;
// 1980-01-01 as days since 1899-12-30; calibration dates up to it are unknown ones.
constexpr double EarliestCalibrationDate = 29221.0;

std::uint32_t SerialNumberOf(IInterface *item)
{
    const TComPtr<IInstrument> instrument = Query<IInstrument>(item);
    return instrument ? instrument->GetSerialNumber() : 0;
}

std::uint64_t VersionValue(const TVersionNumber &version) noexcept
{
    return (static_cast<std::uint64_t>(version.wMajor) << 48)
           | (static_cast<std::uint64_t>(version.wMinor) << 32)
           | (static_cast<std::uint64_t>(version.wRelease) << 16) | version.wBuild;
}

WideString Labelled(std::uint32_t textID, const WideString &value)
{
    return UITexts.GetItem(textID) + u": " + value;
}

} // namespace

void SortGroupBySerialNumber(TInterfaceGroup &group)
{
    std::stable_sort(group.begin(), group.end(), [](const auto &a, const auto &b) {
        return SerialNumberOf(a.Get()) < SerialNumberOf(b.Get());
    });
}

std::vector<WideString> CombiMemberNames(IInterface *device)
{
    std::vector<WideString> names;
    const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(device);
    if (!combi) {
        return names;
    }
    for (std::int32_t i = 0; i < combi->GetInstrumentCount(); ++i) {
        const TComPtr<IInstrument> member = combi->GetInstrument(i);
        // A member that is no device is left out, so the list can be shorter than the instrument
        // count and its positions need not match member indexes.
        if (const TComPtr<IJXDevice> memberDevice = Query<IJXDevice>(member.Get())) {
            names.push_back(
                memberDevice->GetName(0, {TNameFlag::nfShort, TNameFlag::nfNoNumber}));
        }
    }
    return names;
}

void AddDeviceInfo(IJXDevice *device, std::vector<WideString> &lines, const WideString &indent)
{
    lines.push_back(indent + device->GetName(0, {TNameFlag::nfNoNumber}));
    // The device's name stands at the given indent and its details two blanks deeper; the members
    // below take this deeper indent as their own.
    const WideString inner = indent + u"  ";
    lines.push_back(inner + Labelled(NumberTextID, IntToStr(device->GetNumber())));
    const double calDate = device->GetCalDate();
    WideString dateText;
    // The whole part of the value is the day and the fraction the time, which is cut off: 36526.5
    // becomes 36526, which is 2000-01-01. A date that cannot be turned into text gets no line.
    if (calDate > EarliestCalibrationDate && TryDateToText(std::floor(calDate), dateText)) {
        lines.push_back(inner + Labelled(CalibrationDateTextID, dateText));
    }
    if (const std::uint64_t firmware = VersionValue(device->GetFirmwareVersion()); firmware > 0) {
        lines.push_back(inner + Labelled(FirmwareVersionTextID, VersionToStr(firmware)));
    }
    if (const std::uint64_t driver = VersionValue(device->GetDriverVersion()); driver > 0) {
        lines.push_back(inner + Labelled(DriverVersionTextID, VersionToStr(driver)));
    }
    const TComPtr<ICombiInstrument> combi = Query<ICombiInstrument>(device);
    if (!combi) {
        return;
    }
    for (std::int32_t i = 0; i < combi->GetInstrumentCount(); ++i) {
        const TComPtr<IInstrument> member = combi->GetInstrument(i);
        if (const TComPtr<IJXDevice> memberDevice = Query<IJXDevice>(member.Get())) {
            lines.push_back(inner);
            // The recursion handles combined instruments inside combined ones and ends at devices
            // without members. From an empty indent, a member's name gets two blanks and its
            // details four.
            AddDeviceInfo(memberDevice.Get(), lines, inner);
        }
    }
}

WideString DevicesInformationText(const std::vector<TComPtr<IInterface>> &devices)
{
    std::vector<WideString> lines;
    for (const TComPtr<IInterface> &item : devices) {
        const TComPtr<IJXDevice> device = Query<IJXDevice>(item.Get());
        if (!device) {
            continue;
        }
        // Tests the lines written so far, not the position in the list, so skipped items at the
        // start cause no leading gap.
        if (!lines.empty()) {
            lines.emplace_back();
            lines.emplace_back();
        }
        AddDeviceInfo(device.Get(), lines, {});
    }
    WideString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The line feed goes in front of every line but the first, so the text does not end with
        // an extra one.
        if (i > 0) {
            text += u"\n";
        }
        text += lines[i];
    }
    return text;
}

} // namespace kelvara
