#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// One named bus address: the address text as the log shows it (the hexadecimal prefix of
// the text table and three upper-case hexadecimal digits) and the user's name for it.
struct TI2CAddressName
{
    WideString Address;
    WideString Name;
};

// The I2C analyser's address names without widgets: a list sorted by address text (one
// address may stand twice when a file brings it under two keys), what the user adds, edits
// and deletes, and the address-name files (ini, section "I2C analyzer", one key per name:
// address text = name). Not part of the saved setup. Main thread only.
class TI2CAddressNames
{
public:
    static constexpr std::int32_t MinAddress = 8;
    static constexpr std::int32_t MaxAddress = 1023;
    static constexpr std::u16string_view Section = u"I2C analyzer";

    // The prefix of the text table and `address` as three upper-case hexadecimal digits.
    static WideString AddressText(std::uint32_t address);

    const std::vector<TI2CAddressName> &Items() const noexcept { return FItems; }
    // The index of the first entry with exactly this address text, or -1.
    std::int32_t Find(std::u16string_view address) const noexcept;
    // The name of that entry; nil when there is none.
    const WideString *FindName(std::u16string_view address) const noexcept;

    // Adds the typed address (an integer expression, 8 .. 1023) with an empty name: answers
    // its index. An address that is named already gives -1 and the message to show; a text
    // that is no such address gives -1 and no message.
    std::int32_t AddAddress(std::u16string_view typed, WideString &message);
    // Nothing outside the entries.
    void SetName(std::int32_t index, WideString name);
    void Delete(std::int32_t index);
    void Clear() noexcept { FItems.clear(); }

    // Replaces the section in the ini with one key per entry, in list order; the rest of
    // the ini stays.
    void Save(TMemIniFile &ini) const;
    // Replaces the list by the keys of the section that are addresses 8 .. 1023 (decimal,
    // or hexadecimal after "$" or "0x"), with their values as names; other keys are skipped.
    void Load(const TMemIniFile &ini);
    // The same with a file: Save keeps the file's other content. Raise the file errors of
    // TMemIniFile.
    void SaveToFile(const WideString &fileName) const;
    void LoadFromFile(const WideString &fileName);

private:
    void Insert(TI2CAddressName entry);

    std::vector<TI2CAddressName> FItems;
};

} // namespace kelvara
