#pragma once

#include "protocols/elements/TCustomElementTranslator.h"

namespace kelvara {

// The columns of a decoded SPI word (TSPIMessage records). All four sort alike, by dwValue
// as an unsigned number; the word size plays no part. Never registered itself.
class TCustomElementTranslatorSPIValue : public TCustomElementTranslator
{
public:
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;

protected:
    // The caption is the element's value text followed by suffix.
    explicit TCustomElementTranslatorSPIValue(const char16_t *suffix);
};

// Upper-case hexadecimal, padded to at least one digit per started four bits of the word.
class TElementTranslatorSPIValueHex final : public TCustomElementTranslatorSPIValue
{
public:
    TElementTranslatorSPIValueHex();
    KELVARA_CLASS_GUID("{C06F5088-9C25-4FA2-9830-0CCA1126EADE}")
    WideString GetString(PElementInfo aElementInfo) override;
};

// Unsigned decimal.
class TElementTranslatorSPIValueDec final : public TCustomElementTranslatorSPIValue
{
public:
    TElementTranslatorSPIValueDec();
    KELVARA_CLASS_GUID("{328B769D-88F0-41F9-B2A5-FA91A766C9C3}")
    WideString GetString(PElementInfo aElementInfo) override;
};

// One digit per bit of the word, in groups of four counted from the least significant bit.
class TElementTranslatorSPIValueBin final : public TCustomElementTranslatorSPIValue
{
public:
    TElementTranslatorSPIValueBin();
    KELVARA_CLASS_GUID("{8121021E-FA88-4521-9228-51BC1F432071}")
    WideString GetString(PElementInfo aElementInfo) override;
};

// The character of 7- and 8-bit words up to 127, control characters by name ("TAB" for 9,
// "SPACE", "DEL"); empty for other words.
class TElementTranslatorSPIValueAscii final : public TCustomElementTranslatorSPIValue
{
public:
    TElementTranslatorSPIValueAscii();
    KELVARA_CLASS_GUID("{52C22100-8879-4122-89EB-D70775F07C33}")
    WideString GetString(PElementInfo aElementInfo) override;
};

} // namespace kelvara
