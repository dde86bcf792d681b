#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

class IJXDevice;

// What the main window decides about combined instruments and the instrument information
// without a window. Main thread.

using TInterfaceGroup = std::vector<TComPtr<IInterface>>;

// Orders the instruments of a group by serial number, ascending; equal numbers keep their
// order. Items that are no instruments count as number 0.
void SortGroupBySerialNumber(TInterfaceGroup &group);

// The names of a combined instrument's members that are devices (short, without number),
// in member order; empty for anything else.
std::vector<WideString> CombiMemberNames(IInterface *device);

// Appends the information lines of a device, each starting with `indent`: its name, its
// number, its calibration date when after 1980-01-01, its firmware and driver versions when
// known; for a combined instrument then, per member device, a line holding only the inner
// indent and the member's lines indented by two more blanks.
void AddDeviceInfo(IJXDevice *device, std::vector<WideString> &lines, const WideString &indent);

// The information text of the devices in order: their blocks separated by two empty lines,
// lines joined by line feeds. Items that are no devices are left out.
WideString DevicesInformationText(const std::vector<TComPtr<IInterface>> &devices);

} // namespace kelvara
