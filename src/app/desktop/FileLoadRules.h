#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// The two kinds of device a setting form can be loaded into, by kind number: the text of
// the kind's name, its letter in a load switch and the type of its setting form.
struct TDeviceKindRow
{
    std::uint32_t NameTextID;
    char16_t Letter;
    TFourChars FormType;
};
inline constexpr std::int32_t DeviceKindOscilloscope = 0;
inline constexpr std::int32_t DeviceKindGenerator = 1;
inline constexpr std::array<TDeviceKindRow, 2> DeviceKinds{
    TDeviceKindRow{0x100139, u's', TFourChars::FromText("INST")},
    TDeviceKindRow{0x10003A, u'g', TFourChars::FromText("AWG ")}};

// Device indices of a device-form load besides 0 .. n-1.
inline constexpr std::int32_t DeviceIndexAsk = -1;
inline constexpr std::int32_t DeviceIndexAll = -2;

// Answer of a form load whose switch does not fit the form: nothing was loaded.
inline constexpr std::int32_t FormLoadMismatch = 123;
// Answer of a desktop load whose form the file does not hold whole: nothing was loaded and
// the setup is as it was.
inline constexpr std::int32_t FormLoadDamaged = 124;
// Answers of a load that loaded, but left out some of what the file holds: FormLoadLeftOut
// with a bit for each kind of part left out, ORed when several were.
inline constexpr std::int32_t FormLoadLeftOut = 0x10000;
// Not every connection the connection list names could be made: the objects concerned stay
// unconnected.
inline constexpr std::int32_t FormLoadConnectionsLeftOut = FormLoadLeftOut | 0x1;
// A settings record too short (or not of the size its contents need) to be read: the
// settings concerned stay as they were.
inline constexpr std::int32_t FormLoadRecordsLeftOut = FormLoadLeftOut | 0x2;
// Objects, instruments or generators that could not be made, or that no device took.
inline constexpr std::int32_t FormLoadObjectsLeftOut = FormLoadLeftOut | 0x4;
// Enabled channels that the instrument taking their settings lacks.
inline constexpr std::int32_t FormLoadChannelsLeftOut = FormLoadLeftOut | 0x8;

// Whether the answer of a load says that some of the file was left out.
constexpr bool IsLeftOutAnswer(std::int32_t result) noexcept
{
    return (result & ~0xF) == FormLoadLeftOut && result != FormLoadLeftOut;
}

// The kind of the first device letter of the table found anywhere in the switch (case does
// not matter; "s" is looked for before "g"); -1 when neither occurs.
std::int32_t FirstDeviceKindIn(std::u16string_view loadSwitch);

// Where a form goes for a load switch:
//  "l" loads any form, "d" only a desktop; an instrument or generator form also loads with
//  its kind's letter followed by "a" (every device of the kind) or a decimal index.
enum class TFormLoadTarget {
    fltNothing,      // a form of no known type: nothing is loaded, no error
    fltDesktop,      // the whole setup
    fltObjectGroup,  // the objects of the group join the active signals
    fltSingleObject, // the one signal object joins the active signals
    fltDeviceForm,   // the settings of DeviceKind go into device(s) DeviceIndex
    fltMismatch      // the switch does not fit the form
};
struct TFormLoadDecision
{
    TFormLoadTarget Target = TFormLoadTarget::fltNothing;
    std::int32_t DeviceKind = -1;
    // DeviceIndexAsk, DeviceIndexAll or a device's position in its list.
    std::int32_t DeviceIndex = DeviceIndexAsk;
};
TFormLoadDecision DecideFormLoad(TFourChars formType, std::u16string_view loadSwitch);

// Whether a chunk directly inside a desktop form (formType "DESK") or an object group form
// is a part the load of that form takes or passes over on purpose: the forms of the objects
// it makes (a desktop's also those of instruments, generators, graphs and the layout), the
// connection list, the description and save options, the descriptive fields of the file in
// either layout, the version stamps of a file's root form, a desktop's object tree, template
// text and input flag, and free space ("JUNK"). The load names any other - a form of a type it does
// not know, a chunk whose group ID is damaged - as an object it could not make.
bool IsLoadedFormPart(TFourChars formType, TFourChars id, TFourChars typeID) noexcept;

// The error shown when the switch did not fit the loaded form; empty when none is shown (a
// device switch naming neither device letter).
WideString FormMismatchMessage(std::u16string_view loadSwitch, const WideString &fileName);
// The error shown for a file of no kind the program loads.
WideString UnknownFileMessage(const WideString &fileName);
// Why a file cannot be loaded before its kind is looked at: it is a folder (text 0x180128),
// or the system does not let the program open it for reading (text 0x180129 with the
// system's reason, which names a file that does not exist as well); empty for a file that
// can be read.
WideString UnreadableFileMessage(const WideString &fileName);
// Why a path that names no regular file is more than missing: it is a folder, or the system
// would not look at it for a reason other than its absence (a folder on the way that may not
// be searched or is a file, a loop of links, a name too long), as UnreadableFileMessage
// says; empty when nothing is there, for a regular file and for another kind of entry (a
// pipe, a device).
WideString NoFileMessage(const WideString &path);
// The error shown for a file that loaded without some of what it holds: for each part the
// left-out answer names one sentence with the file name, joined by spaces, in this order:
// objects (text 0x18013C), channels (0x18013D), settings records (0x18013B), connections
// (0x18013A); empty for an answer that left out nothing.
WideString LeftOutMessage(std::int32_t result, const WideString &fileName);

// Whether a file loads hidden: aHidden 1 never, 2 always, 0 when it is a measurement
// template.
bool IsHiddenLoad(std::int32_t aHidden, bool bIsTemplate) noexcept;
// Options for every object loaded from the file: gain and offset blocks ask for a mass
// while loading from a file whose name holds "askmass" in any case.
inline constexpr std::uint32_t LoadOptionAskMass = 0x8000000;
std::uint32_t LoadOptionsForFile(const WideString &fileName);

// Whether the name has the extension of the text aExtensionTextID (case does not matter).
bool HasTextExtension(const WideString &fileName, std::uint32_t aExtensionTextID);
bool IsMeasurementTemplateName(const WideString &fileName);

// The channel count a Dorvik settings file asks for: 4 when its settings (for a ".DAT" the
// ".GEG" beside it) have a section "Ch3" and [Mode] MeasureMode holds "3" or "4", else 2.
// Reads at most the first MiB; any error gives 2.
std::int32_t ProbeDorvikChannelCount(const WideString &fileName) noexcept;
// The same for settings text already read.
std::int32_t DorvikChannelCountOf(std::string_view iniText);

// Whether a dropped file is loaded: setting, template and object files by extension, Dorvik
// settings files and series indexes. Others, folders and missing files are ignored.
bool IsDroppedFileLoadable(const WideString &fileName);

// Which devices of a kind a device form goes into. With aOpenCount devices open, a
// demonstration device is made from the form first when none is open or aIndex names the
// next one.
bool DeviceFormMakesDemo(std::int32_t aIndex, std::int32_t aOpenCount) noexcept;
// The positions taken once the devices are known: all for a negative index, the one named,
// or none when the index lies beyond them.
std::vector<std::int32_t> DeviceFormTargets(std::int32_t aIndex, std::int32_t aCount);

// What decides whether a template's demonstration signal moves to the generator: the
// template brought no generator settings, one oscilloscope whose first channel has a
// demonstration amplitude and offset, and one generator that is a demonstration generator.
struct TDemoSignalMove
{
    std::int32_t OpenOscilloscopes = 0;
    bool ChannelHasDemoSignal = false;
    std::int32_t OpenGenerators = 0;
    bool GeneratorIsDemo = false;
    double Amplitude = 0;
    double Offset = 0;
    // The generator's output range.
    double OutputMin = 0;
    double OutputMax = 0;
};
// True when the preconditions hold and the signal's peaks, offset plus and minus amplitude,
// lie within the generator's output range (values that are no numbers never do).
bool CanMoveDemoSignal(const TDemoSignalMove &aMove) noexcept;

} // namespace kelvara
