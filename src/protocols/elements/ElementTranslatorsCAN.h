#pragma once

#include "protocols/elements/TCustomElementTranslator.h"

#include <cstddef>

namespace kelvara {

// The columns of a decoded CAN frame (TCANMessage records), one field each. No values: each
// column sorts by its field's own order.

// An unsigned field of 2 or 4 bytes as "0x" and `hexDigits` hexadecimal digits or, for 0
// digits, in decimal; sorts by the field's value.
class TCustomElementTranslatorCANNumber : public TCustomElementTranslator
{
public:
    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;

protected:
    TCustomElementTranslatorCANNumber(const char16_t *caption,
                                      std::size_t fieldOffset,
                                      std::size_t fieldSize,
                                      int hexDigits);

private:
    std::uint32_t Value(PElementInfo aElementInfo) const noexcept;

    std::size_t FFieldOffset;
    std::size_t FFieldSize;
    int FHexDigits;
};

// dwID as "0x" and eight hexadecimal digits, whatever the identifier's length.
class TElementTranslatorCANID final : public TCustomElementTranslatorCANNumber
{
public:
    TElementTranslatorCANID();
    KELVARA_CLASS_GUID("{B03B4807-71AE-49E7-B7E8-064BB02E69A4}")
};

// A 16-bit Boolean field as "1" or "0"; sorts by the raw patterns (unsigned).
class TCustomElementTranslatorCANBool : public TCustomElementTranslator
{
public:
    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;

protected:
    TCustomElementTranslatorCANBool(const char16_t *caption, std::size_t fieldOffset);

private:
    std::size_t FFieldOffset;
};

class TElementTranslatorCANRTR final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANRTR();
    KELVARA_CLASS_GUID("{872636A8-C668-464B-847A-B3D3C70D411B}")
};

class TElementTranslatorCANIDE final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANIDE();
    KELVARA_CLASS_GUID("{1F87DBCF-EE4E-474F-81B4-F6674A89BDC8}")
};

class TElementTranslatorCANR0 final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANR0();
    KELVARA_CLASS_GUID("{B3D439A0-61C1-44AB-B6B0-065D24433FB7}")
};

class TElementTranslatorCANR1 final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANR1();
    KELVARA_CLASS_GUID("{F1201B4C-F326-4E80-9744-CF8D8D048843}")
};

class TElementTranslatorCANCRCDelimiter final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANCRCDelimiter();
    KELVARA_CLASS_GUID("{1073167C-0CA1-4C4C-BE85-3BA0A77085D7}")
};

class TElementTranslatorCANAck final : public TCustomElementTranslatorCANBool
{
public:
    TElementTranslatorCANAck();
    KELVARA_CLASS_GUID("{DDDADEAA-034B-4FD4-8B1B-7FBD33078262}")
};

// wDLC in decimal.
class TElementTranslatorCANDLC final : public TCustomElementTranslatorCANNumber
{
public:
    TElementTranslatorCANDLC();
    KELVARA_CLASS_GUID("{09CD72EC-A06C-4844-B03D-8F22D5BA569E}")
};

// The data bytes as hexadecimal pairs: min(wDLC, 8) of them (a DLC above 8 from a record of
// elsewhere never reads past the array); empty when CAN_ERR_DLC is set and for a remote frame
// (bRTR), which carries no data whatever its DLC. Sorts the eight
// bytes as one unsigned little-endian number (byte 7 weighs most).
class TElementTranslatorCANData final : public TCustomElementTranslator
{
public:
    TElementTranslatorCANData();
    KELVARA_CLASS_GUID("{C943FB50-8F1C-42A0-958F-255E6CD9805D}")
    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;
};

// wCRC as "0x" and four hexadecimal digits.
class TElementTranslatorCANCRC final : public TCustomElementTranslatorCANNumber
{
public:
    TElementTranslatorCANCRC();
    KELVARA_CLASS_GUID("{27872E2E-559E-4404-BD8E-2EA1FA63134B}")
};

// The names of the set error flags in bit order, separated by one blank.
class TElementTranslatorCANFlags final : public TCustomElementTranslator
{
public:
    TElementTranslatorCANFlags();
    KELVARA_CLASS_GUID("{83ED85AA-44A9-4BF4-971D-2FF601A859FC}")
    WideString GetString(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;
};

} // namespace kelvara
