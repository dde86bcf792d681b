#pragma once

#include "platform/com/IRecordInfo.h"
#include "platform/com/TComPtr.h"
#include "protocols/elements/TCustomElementTranslator.h"

namespace kelvara {

// One named field of a record element, for record types without translators of their own
// (the data grid makes one per field). Arrays show their first eight items, typed arrays of
// bytes or 16-bit Booleans their hexadecimal text, other interfaces nothing. Has no value,
// so its columns sort by text. Never registered.
class TElementTranslatorRecord : public TCustomElementTranslator
{
public:
    KELVARA_CLASS_GUID("{910EFC95-16CD-42CC-8A9C-566AC5B886EE}")

    WideString GetString(PElementInfo aElementInfo) override;

    IRecordInfo *RecordInfo() const noexcept { return FRecordInfo.Get(); }
    void SetRecordInfo(IRecordInfo *value) noexcept;
    const WideString &FieldName() const noexcept { return FFieldName; }
    // Also the caption.
    void SetFieldName(const WideString &value);

private:
    TComPtr<IRecordInfo> FRecordInfo;
    WideString FFieldName;
};

} // namespace kelvara
