/*
 * Fills the shared unit texts and the pair registry in one start-up pass and empties them in
 * another. Texts fetched by identifier land in an array parallel to the identifier list, and the
 * named globals are then copied or composed from it. The compound-to-simple pairs come last, built
 * with the same unit algebra that later looks them up. Start-up first runs the shutdown routine,
 * so a second call begins with empty globals, pairs and translations.
 */
#include "common/UnitTexts.h"

#include "common/UnitRoutines.h"
#include "common/UnitTranslation.h"

#include <array>

namespace kelvara {

WideString UnitTime;
WideString UnitFrequency;
WideString UnitDecibel;
WideString UnitRadian;
WideString UnitByte;
WideString UnitDay;
WideString UnitBitRate;
WideString UnitTimePerDivision;

namespace {

// The unit texts read from the text tables, in the order in which they are filled.
constexpr std::array<std::uint32_t, 34> UnitTextIDs = {
    0x100123, 0x100124, 0x1000A2, 0x100125, 0x10024B, 0x100127, 0x1000AA, 0x100249, 0x10024A,
    0x1000A4, 0x1000A5, 0x100122, 0x1000A6, 0x10024D, 0x10024C, 0x10024E, 0x10024F, 0x100250,
    0x100126, 0x1000A9, 0x1000AB, 0x100128, 0x1000A3, 0x1000AC, 0x100190, 0x100244, 0x1000A7,
    0x1000A8, 0x100380, 0x1000A0, 0x100381, 0x10006A, 0x100271, 0x10029F};

std::array<WideString, UnitTextIDs.size()> UnitTextsByID; // parallel to UnitTextIDs

// An object with static lifetime, because GlobalUnitText returns a reference even when it finds
// nothing.
const WideString NoText;

} // namespace

const WideString &GlobalUnitText(std::uint32_t dwID) noexcept
{
    // Text and identifier share the index, so the order of UnitTextIDs may change freely as long
    // as both arrays keep one size.
    for (std::size_t i = 0; i < UnitTextIDs.size(); ++i) {
        if (UnitTextIDs[i] == dwID) {
            return UnitTextsByID[i];
        }
    }
    return NoText;
}

void InitUnitTexts()
{
    DoneUnitTexts();
    for (std::size_t i = 0; i < UnitTextIDs.size(); ++i) {
        // UnitTextByID also records the translation, so this loop fills the dictionary as well as
        // the array.
        UnitTextsByID[i] = UnitTextByID(UnitTextIDs[i]);
    }
    UnitTime = GlobalUnitText(0x1000A2);
    UnitFrequency = GlobalUnitText(0x1000A3);
    UnitDecibel = GlobalUnitText(0x100190);
    UnitRadian = u"rad";
    // Needs UnitTime, assigned above. No pair is registered yet, so simplifying here can only
    // merge and recompose the elements.
    UnitBitRate = UnitDivide(GlobalUnitText(0x1000A0), UnitTime, /*simplify=*/true);
    UnitByte = u"B";
    UnitDay = u"d";
    UnitTimePerDivision = UnitDivide(UnitTime, GlobalUnitText(0x10029F), /*simplify=*/true);

    const WideString &metre = GlobalUnitText(0x100123);
    const WideString &newton = GlobalUnitText(0x100125);
    const WideString &joule = GlobalUnitText(0x10024B);
    const WideString &watt = GlobalUnitText(0x100122);
    // With UnitNone as argument this is the bare logarithm, log₁₀, to which the two factors below
    // are attached.
    const WideString logOfTen = UnitLogarithm(UnitNone, 10, /*simplify=*/false);
    // Neither 0.05 nor 0.1 is a power of ten with an exponent that is a multiple of 3, so both
    // stay as bracketed factors, as in [0.05]log₁₀.
    RegisterUnitPair(UnitWithFactor(0.05, logOfTen, /*simplify=*/false), UnitDecibel);
    RegisterUnitPair(UnitWithFactor(0.1, logOfTen, /*simplify=*/false), UnitDecibel);
    const WideString voltAmpere[] = {GlobalUnitText(VoltUnitTextID), GlobalUnitText(0x1000A5)};
    RegisterUnitPair(UnitMultiply(voltAmpere, /*simplify=*/false), watt);
    // Multiplying adds no parentheses, so the quotient is joined on as it stands. "/" negates only
    // the factor after it, so newton and metre keep exponent 1 and the time unit gets -1.
    const WideString newtonMetrePerSecond[] = {newton,
                                               UnitDivide(metre, UnitTime, /*simplify=*/false)};
    RegisterUnitPair(UnitMultiply(newtonMetrePerSecond, /*simplify=*/false), watt);
    const WideString wattSecond[] = {watt, UnitTime};
    RegisterUnitPair(UnitMultiply(wattSecond, /*simplify=*/false), joule);
    RegisterUnitPair(UnitDivide(joule, UnitTime, /*simplify=*/false), watt);
}

void DoneUnitTexts() noexcept
{
    for (WideString *text : {&UnitTime,
                             &UnitFrequency,
                             &UnitDecibel,
                             &UnitRadian,
                             &UnitByte,
                             &UnitDay,
                             &UnitBitRate,
                             &UnitTimePerDivision}) {
        text->clear();
    }
    for (WideString &text : UnitTextsByID) {
        text.clear();
    }
    ClearUnitPairs();
    UnitTextDictionary().Clear();
}

} // namespace kelvara
