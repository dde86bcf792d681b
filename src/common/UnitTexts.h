#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The program's unit texts, in English, filled from the text tables by InitUnitTexts at
// start-up (empty before) and read afterwards. UnitNone, the empty text, is in
// UnitRoutines.h.
extern WideString UnitTime;            // text 0x1000A2
extern WideString UnitFrequency;       // text 0x1000A3
extern WideString UnitDecibel;         // text 0x100190; prefixes a unit to form a decibel unit
extern WideString UnitRadian;          // "rad"
extern WideString UnitByte;            // "B"
extern WideString UnitDay;             // "d", the day unit of duration texts
extern WideString UnitBitRate;         // the bit unit per time unit
extern WideString UnitTimePerDivision; // the time unit per division unit

// The text identifiers of the volt unit and of the degree, the unit of angles.
inline constexpr std::uint32_t VoltUnitTextID = 0x1000A4;
inline constexpr std::uint32_t DegreeUnitTextID = 0x1000A8;

// The unit text filled from text identifier dwID; an empty text for an identifier that is
// no unit text.
const WideString &GlobalUnitText(std::uint32_t dwID) noexcept;

// Start-up hook, called once the text tables are loaded: fills the unit texts (recording
// their translations, see UnitTextByID) and registers the compound-unit pairs that
// SimplifyUnit uses. Calling it again starts over.
void InitUnitTexts();
// Shutdown: clears the unit texts, the pairs and the translation dictionary.
void DoneUnitTexts() noexcept;

} // namespace kelvara
