#pragma once

#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class IJxProperty;

// Alignment of a preset's caption.
enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Caption and states of one menu entry.
class TCustomJxPropertyUIValue
{
public:
    const WideString &Caption() const noexcept { return FCaption; }
    bool Enabled() const noexcept { return FEnabled; }
    bool Checked() const noexcept { return FChecked; }

protected:
    WideString FCaption;
    bool FEnabled = true;
    bool FChecked = false;

    friend class TJxPropertyUIValues;
};

// One preset: the value a menu entry sets (Unassigned for the entry that asks for a value of
// the user's own).
class TJxPropertyUISubValue : public TCustomJxPropertyUIValue
{
public:
    const Variant &Value() const noexcept { return FValue; }
    // An entry of a radio group (exclusive choice).
    bool RadioItem() const noexcept { return FRadioItem; }
    // The entry starts a new menu column.
    bool IsBreak() const noexcept { return FIsBreak; }
    TAlignment Alignment() const noexcept { return FAlignment; }

private:
    Variant FValue;
    bool FRadioItem = false;
    bool FIsBreak = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;

    friend class TJxPropertyUIValues;
};

// The menu model of one property at one moment: the parent entry (its caption is the
// display name, then U+0008 and the current value in parentheses, or "..." when the value is
// entered in a dialog; a Boolean is a check entry) and the presets in display order: the
// values of an enumeration or set, the allowed values of an "s" attribute, every value of a
// small integer range, or for sample counts powers of two and 1-2-5 steps. A snapshot: later
// changes of the property do not show. Owned by the menu code that made it; main thread.
class TJxPropertyUIValues : public TCustomJxPropertyUIValue
{
public:
    explicit TJxPropertyUIValues(IJxProperty *property);
    ~TJxPropertyUIValues();

    const TJxPropertyUISubValue &GetItem(std::int32_t nIndex) const;
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    // The property is a Boolean: the parent is a check entry and Checked its state.
    bool IsBool() const noexcept { return FIsBool; }

    // Whether a sub-menu of presets is worth building: enumerations, sets, properties with
    // an "s" attribute, sample counts and integers of at most 10 values.
    static bool CanHavePresets(IJxProperty *property);

private:
    TJxPropertyUISubValue &AddItem();
    void AddEnumerationPresets(IJxProperty *property, bool isSet);
    // False when the property has no value presets.
    bool AddValuePresets(IJxProperty *property);
    void AddSampleCountPresets(IJxProperty *property);
    void AddCustomValuePreset(bool checked);
    bool AnyChecked() const noexcept;

    Variant FPropertyValue;
    bool FIsBool = false;
    std::vector<std::unique_ptr<TJxPropertyUISubValue>> FItems;
};

// TJxPropertyUIValues::CanHavePresets.
bool PropertyCanHavePresets(IJxProperty *property);

} // namespace kelvara
