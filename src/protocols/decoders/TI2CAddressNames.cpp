/*
 * Keeps the address names sorted and moves them between the list, what the user types and ini
 * files. Every address entering the list is first range-checked as a number and then turned into
 * its fixed-width text by AddressText. That text is the key for searching, sorting and saving, so
 * different spellings of one number meet in the same entry text.
 */
#include "protocols/decoders/TI2CAddressNames.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TextFormat.h"
#include "protocols/decoders/TCustomAnalyzerSink.h"

#include <algorithm>

namespace kelvara {
namespace {

constexpr std::uint32_t TextAddressExists = 0x100162;

bool IsNameable(std::int64_t value) noexcept
{
    return value >= TI2CAddressNames::MinAddress && value <= TI2CAddressNames::MaxAddress;
}

} // namespace

WideString TI2CAddressNames::AddressText(std::uint32_t address)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    WideString text = UITexts.GetItem(HexPrefixTextID);
    // Takes four bits at a time from the top: 0x1A3 gives 1, A, 3. Three digits suffice because
    // MaxAddress is 0x3FF; higher bits would be dropped.
    text += Digits[(address >> 8) & 15];
    text += Digits[(address >> 4) & 15];
    text += Digits[address & 15];
    return text;
}

std::int32_t TI2CAddressNames::Find(std::u16string_view address) const noexcept
{
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Address == address) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The pointer leads into FItems and holds until the list is next changed, since inserting and
// deleting move the entries.
const WideString *TI2CAddressNames::FindName(std::u16string_view address) const noexcept
{
    const std::int32_t index = Find(address);
    return index >= 0 ? &FItems[static_cast<std::size_t>(index)].Name : nullptr;
}

void TI2CAddressNames::Insert(TI2CAddressName entry)
{
    // Sorting by text equals sorting by number while the prefix is the same, as the width is fixed
    // and the digits come before A to F: 00F stands before 010. An equal address goes behind those
    // present, so Find keeps returning the earlier one.
    const auto at = std::upper_bound(
        FItems.begin(), FItems.end(), entry, [](const TI2CAddressName &a, const TI2CAddressName &b) {
            return a.Address < b.Address;
        });
    FItems.insert(at, std::move(entry));
}

std::int32_t TI2CAddressNames::AddAddress(std::u16string_view typed, WideString &message)
{
    // Cleared first, so that a message left from an earlier attempt cannot accompany a silent -1.
    message.clear();
    std::int32_t value = 0;
    if (!TryStrToIntEx(typed, value) || !IsNameable(value)) {
        return -1;
    }
    WideString address = AddressText(static_cast<std::uint32_t>(value));
    if (Find(address) >= 0) {
        message = WideFormat(UITexts.GetItem(TextAddressExists), {Variant(address)});
        return -1;
    }
    Insert({address, {}});
    // Insert chooses the place by order, so the index has to be looked up; it is unambiguous
    // because duplicates were turned away above.
    return Find(address);
}

void TI2CAddressNames::SetName(std::int32_t index, WideString name)
{
    if (index >= 0 && static_cast<std::size_t>(index) < FItems.size()) {
        FItems[static_cast<std::size_t>(index)].Name = std::move(name);
    }
}

void TI2CAddressNames::Delete(std::int32_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < FItems.size()) {
        FItems.erase(FItems.begin() + index);
    }
}

void TI2CAddressNames::Save(TMemIniFile &ini) const
{
    // Erased first, or the keys of entries deleted from the list would remain in the ini.
    ini.EraseSection(Section);
    for (const TI2CAddressName &entry : FItems) {
        ini.WriteString(Section, entry.Address, entry.Name);
    }
}

void TI2CAddressNames::Load(const TMemIniFile &ini)
{
    // The list is emptied even when the section is missing, so loading replaces and does not
    // merge.
    FItems.clear();
    for (const WideString &key : ini.ReadSection(Section)) {
        std::int32_t value = 0;
        if (!TryStrToInt(key, value) || !IsNameable(value)) {
            continue;
        }
        // No search for duplicates here: the keys "16" and "$10" both become address 010 and give
        // two entries, in the order of the section.
        Insert({AddressText(static_cast<std::uint32_t>(value)), ini.ReadString(Section, key, {})});
    }
}

void TI2CAddressNames::SaveToFile(const WideString &fileName) const
{
    TMemIniFile ini(fileName);
    Save(ini);
    // Save changes the ini in memory; this call writes it to the file.
    ini.UpdateFile();
}

void TI2CAddressNames::LoadFromFile(const WideString &fileName)
{
    const TMemIniFile ini(fileName);
    Load(ini);
}

} // namespace kelvara
