#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>
#include <span>
#include <string>

namespace kelvara {

// What a record field holds, as far as copying records as raw memory is concerned:
// plain memory, or one counted interface reference (nil allowed).
enum class TRecordFieldKind : std::uint8_t { rfkPlain, rfkInterface };

// How a field's bytes read as a value: integers by their size, floating-point numbers of 4
// or 8 bytes, a 16-bit Boolean (true when not 0), an array of bytes, or an interface field.
enum class TRecordFieldType : std::uint8_t {
    rftSigned,
    rftUnsigned,
    rftFloat,
    rftBool16,
    rftBytes,
    rftInterface,
};

struct TRecordField
{
    const char16_t *Name;
    std::int32_t Offset; // bytes from the start of the record
    std::int32_t Size;   // bytes
    TRecordFieldKind Kind;
    TRecordFieldType ValueType;
};

// Description of a record type whose elements are kept as raw memory: its name, GUID,
// in-memory size and fields. One object per record type, so descriptions are compared by
// identity.
class IRecordInfo : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7A366B1B-A3A1-4FFA-8F92-C517A67435E0}");

    virtual std::u16string GetName() const = 0;
    virtual const TGUID &GetGuid() const noexcept = 0;
    virtual std::int32_t GetSize() const noexcept = 0;
    virtual std::span<const TRecordField> GetFields() const noexcept = 0;

protected:
    ~IRecordInfo() = default;
};

// A record description that lives for the whole program (a static object): counting
// references does nothing, and it answers only IInterface and IRecordInfo.
class TStaticRecordInfo final : public IRecordInfo
{
public:
    constexpr TStaticRecordInfo(const char16_t *name,
                                const TGUID &guid,
                                std::int32_t size,
                                std::span<const TRecordField> fields) noexcept
        : FName(name)
        , FGuid(guid)
        , FSize(size)
        , FFields(fields)
    {}
    TStaticRecordInfo(const TStaticRecordInfo &) = delete;
    TStaticRecordInfo &operator=(const TStaticRecordInfo &) = delete;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID || iid == IRecordInfo::IID) {
            *obj = static_cast<IRecordInfo *>(this);
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    std::int32_t _AddRef() noexcept override { return 1; }
    std::int32_t _Release() noexcept override { return 1; }

    std::u16string GetName() const override { return FName; }
    const TGUID &GetGuid() const noexcept override { return FGuid; }
    std::int32_t GetSize() const noexcept override { return FSize; }
    std::span<const TRecordField> GetFields() const noexcept override { return FFields; }

private:
    const char16_t *FName;
    TGUID FGuid;
    std::int32_t FSize;
    std::span<const TRecordField> FFields;
};

} // namespace kelvara
