#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// One scheme of some kind (a look, a list of colours), owned by a scheme list.
class TSchemeObject
{
public:
    TSchemeObject() = default;
    TSchemeObject(const TSchemeObject &) = delete;
    TSchemeObject &operator=(const TSchemeObject &) = delete;
    virtual ~TSchemeObject() = default;
};

// What a scheme list needs to know of its kind: how to make a scheme, copy one into
// another, fill one with a preset, and turn one into its stored text and back.
class ISchemeKind
{
public:
    virtual ~ISchemeKind() = default;

    virtual std::unique_ptr<TSchemeObject> CreateScheme() const = 0;
    virtual void AssignScheme(TSchemeObject &dest, const TSchemeObject &source) const = 0;
    // Fills `scheme` with the preset of that name; an unknown name leaves it unchanged.
    virtual void LoadPreset(TSchemeObject &scheme, std::u16string_view name) const = 0;
    virtual WideString SchemeText(const TSchemeObject &scheme) const = 0;
    // Reads a stored text; never raises: a damaged text leaves the values read before the
    // damage, or the scheme as it was.
    virtual void ReadSchemeText(TSchemeObject &scheme, std::u16string_view text) const = 0;
};

// Order of scheme names: without regard to case, then in the user's collation.
bool SchemeNameLess(std::u16string_view a, std::u16string_view b);

// The schemes of one kind as a settings page lists them (see SchemeStorage.h for where
// they are stored): the stored user schemes, the working copy when there is one, and every
// preset, sorted by SchemeNameLess; one entry is selected (ItemIndex; -1 only while the
// list is empty). Every edit of a preset goes into the working copy, so presets never
// change; GetEditableScheme says whether user schemes are protected the same way. The page
// shows the names and mirrors the selection; window-free, so tests and the fuzz target
// drive it directly. The kind is borrowed. Main thread.
class TSchemeList
{
public:
    explicit TSchemeList(const ISchemeKind &kind);
    ~TSchemeList();
    TSchemeList(const TSchemeList &) = delete;
    TSchemeList &operator=(const TSchemeList &) = delete;

    // Section of the stored schemes; section and key of the chosen name.
    WideString IniSchemeSection;
    WideString IniSchemeUseSection;
    WideString IniUsesItem;
    // The working copy's name.
    WideString IniModifiedSchemeName = u"Unsaved";
    // Chosen when nothing is stored and after a Delete.
    WideString DefaultSchemeName;
    std::vector<WideString> StandardSchemeNames;

    // Rebuilds the list from `ini`: the stored keys (a U+007F key only when it is the
    // working copy's), the presets not stored, sorted; then selects the stored choice (the
    // default when none is stored; entry 0 when the name is not listed) and makes one
    // scheme per entry from its stored text, or from its preset when nothing is stored.
    void Load(const TMemIniFile &ini);
    // Writes the stored form: with `allEntries` every entry that is not a preset (and
    // deletes the working copy's key when it is not listed), else only the selected one
    // when it is not a preset; then the chosen name.
    void Save(TMemIniFile &ini, bool allEntries) const;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FEntries.size()); }
    const WideString &Name(std::int32_t index) const;
    TSchemeObject &Scheme(std::int32_t index) const;
    std::vector<WideString> Names() const;
    // Case-insensitive lookup; -1 when absent.
    std::int32_t IndexOf(std::u16string_view name) const noexcept;
    // The key of entry `index` in the scheme section (U+007F in front for the working copy).
    WideString KeyOf(std::int32_t index) const;

    std::int32_t ItemIndex() const noexcept { return FItemIndex; }
    // An index outside the list selects nothing.
    void SetItemIndex(std::int32_t index) noexcept;
    // The selected scheme; nil when nothing is selected.
    TSchemeObject *CurrentScheme() const noexcept;
    const WideString &SelectedName() const;

    // Exact comparison with the presets.
    bool IsStandardScheme(std::u16string_view name) const noexcept;
    bool IsWorkingCopy(std::int32_t index) const noexcept;
    // The selected entry is a user scheme or the working copy.
    bool CanDelete() const noexcept;

    // The scheme that an edit changes, now selected. A preset, and with `protectUserSchemes`
    // a user scheme too, is first copied into the working copy (added at its sorted place
    // when missing); the working copy, and a user scheme without the protection, is
    // changed itself.
    TSchemeObject &GetEditableScheme(bool protectUserSchemes = true);

    enum class TNameCheck : std::uint8_t { ncRefused, ncAccepted, ncExistingScheme };
    // A name for Save as: refused when empty, a preset's or the working copy's name;
    // accepted when not listed; else it names an existing user scheme (overwriting it
    // needs the user's consent).
    TNameCheck CheckSchemeName(std::u16string_view name) const;
    // Stores the selected scheme under `name` (checked with CheckSchemeName) and selects
    // it: the working copy is renamed, an existing user scheme takes a copy of the selected
    // one, otherwise a new entry is added. With `ini` the result is written to it at once
    // (and the working copy's key removed after its rename); answers whether it was.
    bool SaveAs(std::u16string_view name, TMemIniFile *ini);
    // Deletes the selected entry when CanDelete, selects the default (entry 0 when there is
    // none) and deletes its key from `ini` at once when given; answers whether it did.
    bool DeleteSelected(TMemIniFile *ini);

private:
    struct TEntry
    {
        WideString Name;
        std::unique_ptr<TSchemeObject> Scheme;
    };

    std::int32_t InsertSorted(WideString name, std::unique_ptr<TSchemeObject> scheme);
    std::int32_t WorkingCopyIndex() const noexcept;
    void WriteEntry(TMemIniFile &ini, std::int32_t index) const;

    const ISchemeKind &FKind;
    std::vector<TEntry> FEntries;
    std::int32_t FItemIndex = -1;
};

} // namespace kelvara
