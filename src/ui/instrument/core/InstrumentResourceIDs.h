/*
 * Gives names to the numbers by which the instrument's user interface asks for its texts and
 * toolbar pictures. The two groups are separate number spaces: the first numbers select texts, the
 * second are positions in one picture strip. Rules such as ChannelConnectionLook return these
 * numbers, not the texts or pictures themselves. A picture number is right only while the strip
 * keeps its order, so a picture inserted in the middle shifts every constant after it.
 */
#pragma once

#include <cstdint>

namespace kelvara {

// Numbers of the texts (UITexts) that several of the instrument's windows, items and rules
// show.
inline constexpr std::uint32_t JXID_ChannelShort = 0x100060;
inline constexpr std::uint32_t JXID_Samples = 0x10006A;
inline constexpr std::uint32_t JXID_Range = 0x10006E;
inline constexpr std::uint32_t JXID_Coupling = 0x10006F;
inline constexpr std::uint32_t JXID_AutoRanging = 0x100070;
inline constexpr std::uint32_t JXID_TimeOutCaption = 0x100072;
inline constexpr std::uint32_t JXID_TimeOutLabel = 0x100073;
inline constexpr std::uint32_t JXID_Infinite = 0x100074;
inline constexpr std::uint32_t JXID_TriggerSource = 0x10008B;
inline constexpr std::uint32_t JXID_Or = 0x100099;
inline constexpr std::uint32_t JXID_DC = 0x10009D;
inline constexpr std::uint32_t JXID_AC = 0x10009E;
inline constexpr std::uint32_t JXID_UnitSeconds = 0x1000A2;
inline constexpr std::uint32_t JXID_UnitHertz = 0x1000A3;
inline constexpr std::uint32_t JXID_UnitVolt = 0x1000A4;
inline constexpr std::uint32_t JXID_Percent = 0x1000A7;
inline constexpr std::uint32_t JXID_NoSource = 0x1001F0;
inline constexpr std::uint32_t JXID_Trigger = 0x10025E;
inline constexpr std::uint32_t JXID_PreTrigger = 0x10028B;
inline constexpr std::uint32_t JXID_UnitDivision = 0x10029F;
inline constexpr std::uint32_t JXID_TriggerProperties = 0x100351;
inline constexpr std::uint32_t JXID_Bandwidth = 0x100425;
// The texts of the connection-test commands and window.
inline constexpr std::uint32_t ConnectionTestTextID = 0x100259;
inline constexpr std::uint32_t ConnectionTestWindowTextID = 0x10025A;
// ChannelConnectionLook pairs this text with ImageConnected, and the next one with
// ImageNotConnected.
inline constexpr std::uint32_t ConnectedTextID = 0x1002A7;
inline constexpr std::uint32_t NotConnectedTextID = 0x1002A8;
inline constexpr std::uint32_t DemoConnectionTestQuestionTextID = 0x100403;

// The pictures of the instrument toolbar strip ("ImgInstrumentToolbarPNG") that the actions
// and items of the instrument, channel and trigger dock bars show, in the strip's order.
inline constexpr std::int32_t ImageAutoRangingOff = 0;
inline constexpr std::int32_t ImageAutoRangingOn = 1;
inline constexpr std::int32_t ImageAutoSetup = 2;
inline constexpr std::int32_t ImageChannelName = 3;
// Position 4 has no name here. Closing the gap would make the later constants point at other
// pictures.
inline constexpr std::int32_t ImageDisconnectAll = 5;
inline constexpr std::int32_t ImageCreateMeter = 6;
// Positions 7 and 8 are likewise left out.
inline constexpr std::int32_t ImageNotConnected = 9;
inline constexpr std::int32_t ImageConnectionTest = 10;
inline constexpr std::int32_t ImageConnectionTestWindow = 11;
// Three places after its counterpart ImageNotConnected, so neither can be worked out from the
// other by adding 1.
inline constexpr std::int32_t ImageConnected = 12;
inline constexpr std::int32_t ImageCouplingAC = 13;
inline constexpr std::int32_t ImageCouplingDCAC = 14;
inline constexpr std::int32_t ImageCouplingDC = 15;
inline constexpr std::int32_t ImageDataSizeDown = 16;
inline constexpr std::int32_t ImageDataSizeUp = 17;
inline constexpr std::int32_t ImageSampleFrequencyDown = 18;
inline constexpr std::int32_t ImageSampleFrequencyUp = 19;
inline constexpr std::int32_t ImageProbeGainInvert = 20;
// Shown for measuring mode 2, while the next picture belongs to mode 1. The strip runs against the
// mode values, so the picture is chosen by comparison, not computed from the mode.
inline constexpr std::int32_t ImageBlockMode = 21;
inline constexpr std::int32_t ImageStreamMode = 22;
// The idle picture of the start action that is not continuous; the continuous one idles with
// ImageStart.
inline constexpr std::int32_t ImageOneShot = 23;
inline constexpr std::int32_t ImageItemList = 24;
inline constexpr std::int32_t ImageRangeDown = 25;
inline constexpr std::int32_t ImageRangeUp = 26;
inline constexpr std::int32_t ImageItemSpin = 27;
inline constexpr std::int32_t ImageResolutionDown = 28;
inline constexpr std::int32_t ImageResolutionUp = 29;
// On comes before off here, the reverse of the auto-ranging and trigger source pairs, so adding a
// flag to the first index does not work alike for all of them.
inline constexpr std::int32_t ImageSafeGroundOn = 30;
inline constexpr std::int32_t ImageSafeGroundOff = 31;
inline constexpr std::int32_t ImageStart = 32;
// Shared by both start actions.
inline constexpr std::int32_t ImageStop = 33;
inline constexpr std::int32_t ImageTimePerDivDown = 34;
inline constexpr std::int32_t ImageTimePerDivUp = 35;
inline constexpr std::int32_t ImageTimeResolutionDown = 36;
inline constexpr std::int32_t ImageTimeResolutionUp = 37;
inline constexpr std::int32_t ImageTriggerForce = 38;
inline constexpr std::int32_t ImageHysteresisDown = 39;
inline constexpr std::int32_t ImageHysteresisUp = 40;
inline constexpr std::int32_t ImageLevelDown = 41;
inline constexpr std::int32_t ImageLevelUp = 42;
inline constexpr std::int32_t ImagePreSamplesDown = 43;
// The knob sits between down and up, so these two are 2 apart where the other down and up pairs
// are neighbours.
inline constexpr std::int32_t ImagePreSamplesKnob = 44;
inline constexpr std::int32_t ImagePreSamplesUp = 45;
inline constexpr std::int32_t ImageTriggerProperties = 46;
inline constexpr std::int32_t ImageTriggerSourceOff = 47;
inline constexpr std::int32_t ImageTriggerSourceOn = 48;
inline constexpr std::int32_t ImageTimeOut0 = 49;
inline constexpr std::int32_t ImageTimeOut1 = 50;
inline constexpr std::int32_t ImageTimeOutInfinite = 51;

} // namespace kelvara
