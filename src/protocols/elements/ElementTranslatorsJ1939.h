#pragma once

#include "protocols/elements/TCustomElementTranslator.h"

#include <cstdint>

namespace kelvara {

// The J1939 fields of an extended CAN identifier (TCANMessage records), one bit field of
// dwID each. Base frames (bIDE false) show nothing, are equal to each other and sort before
// every extended frame; extended frames sort by the field.
class TCustomElementTranslatorJ1939 : public TCustomElementTranslator
{
public:
    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;

protected:
    enum class TTextKind : std::uint8_t { tkDecimal, tkHex2, tkBit };
    TCustomElementTranslatorJ1939(const char16_t *caption, std::uint32_t mask, TTextKind textKind);

private:
    std::uint32_t FMask;
    TTextKind FTextKind;
};

// Bits 26 to 28, in decimal.
class TElementTranslatorJ1939Priority final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939Priority();
    KELVARA_CLASS_GUID("{59347E7A-3B0A-4227-814B-05881EE572B9}")
};

// Bits 8 to 25 in decimal: always all 18 bits, the PDU-specific byte included.
class TElementTranslatorJ1939PGN final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939PGN();
    KELVARA_CLASS_GUID("{6E4C25C3-41AE-4944-AC6F-F1926E74F5D8}")
};

// Bits 0 to 7 as "0x" and two hexadecimal digits.
class TElementTranslatorJ1939SourceAddress final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939SourceAddress();
    KELVARA_CLASS_GUID("{E8638147-F90D-476C-82D5-25D6601B116F}")
};

// Bit 25 as "1" or "0".
class TElementTranslatorJ1939Reserved final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939Reserved();
    KELVARA_CLASS_GUID("{A471D5E6-415B-4A7F-8FB2-FE906948A594}")
};

// Bit 24 as "1" or "0".
class TElementTranslatorJ1939DataPage final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939DataPage();
    KELVARA_CLASS_GUID("{AF100ADE-532C-4E47-A117-5CCE1CE41439}")
};

// Bits 16 to 23 as "0x" and two hexadecimal digits.
class TElementTranslatorJ1939PDUFormat final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939PDUFormat();
    KELVARA_CLASS_GUID("{B2D5F2B6-8090-483F-A8DC-B7AF3BCAE2C6}")
};

// Bits 8 to 15 as "0x" and two hexadecimal digits.
class TElementTranslatorJ1939PDUSpecific final : public TCustomElementTranslatorJ1939
{
public:
    TElementTranslatorJ1939PDUSpecific();
    KELVARA_CLASS_GUID("{5E5BA133-F8D9-4B87-AD55-BB6D4AA24000}")
};

} // namespace kelvara
