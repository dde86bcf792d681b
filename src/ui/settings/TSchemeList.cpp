/*
 * Keeps a sorted list of named schemes with one selected entry, and moves it between memory and an
 * ini file. Load builds the entries from stored keys and presets; edits then go through
 * GetEditableScheme, and SaveAs and DeleteSelected change which entries exist. Entries are
 * addressed by position, so whatever inserts or erases one must set FItemIndex anew. The ini names
 * and the preset list are public fields that have to be filled in before Load, which reads them.
 */
#include "ui/settings/TSchemeList.h"

#include "common/QuickSortRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/settings/SchemeStorage.h"

#include <algorithm>
#include <utility>

namespace kelvara {

namespace {

// Lowers only the letters A to Z: 'Q' is 0x51, less 0x41 plus 0x61 gives 0x71, 'q'. Other
// characters, such as 'Ä', pass unchanged and are left to the collation.
WideString Folded(std::u16string_view text)
{
    WideString folded(text);
    for (char16_t &c : folded) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return folded;
}

} // namespace

// Folding both sides first makes names that differ only in ASCII case equal in order, so neither
// is less than the other.
bool SchemeNameLess(std::u16string_view a, std::u16string_view b)
{
    return CompareTextUserLocale(Folded(a), Folded(b)) < 0;
}

TSchemeList::TSchemeList(const ISchemeKind &kind)
    : FKind(kind)
{}

TSchemeList::~TSchemeList() = default;

void TSchemeList::Load(const TMemIniFile &ini)
{
    std::vector<WideString> names;
    const auto listed = [&names](std::u16string_view name) {
        return std::any_of(names.begin(), names.end(), [name](const WideString &present) {
            return SameTextAscii(present, name);
        });
    };
    // The working copy is stored under a marked key, which tells it apart from user schemes. It
    // enters the list under its plain name, while other marked keys are skipped.
    const WideString workingCopyKey = HiddenSchemeKey(IniModifiedSchemeName);
    for (const WideString &key : ini.ReadSection(IniSchemeSection)) {
        WideString name = key;
        if (IsHiddenSchemeKey(key)) {
            if (key != workingCopyKey) {
                continue;
            }
            name = IniModifiedSchemeName;
        }
        // A stored user scheme named like the working copy would stand for it twice.
        if (!name.empty() && !listed(name)) {
            names.push_back(std::move(name));
        }
    }
    // Stored names went in first, so a preset whose name is already there adds no second entry.
    for (const WideString &preset : StandardSchemeNames) {
        if (!listed(preset)) {
            names.push_back(preset);
        }
    }
    // Stable, so names that compare equal keep the order in which they were collected, stored ones
    // before presets.
    std::stable_sort(names.begin(), names.end(), [](const WideString &a, const WideString &b) {
        return SchemeNameLess(a, b);
    });

    // The old selection is dropped together with the entries, since its index would mean nothing
    // in the new list.
    FEntries.clear();
    FItemIndex = -1;
    for (WideString &name : names) {
        FEntries.push_back({std::move(name), FKind.CreateScheme()});
    }
    // Runs once all entries exist, because KeyOf finds the key through the entry's index. An empty
    // stored text counts as none; for a name that is no preset the scheme then stays as created.
    for (std::int32_t i = 0; i < Count(); ++i) {
        const WideString key = KeyOf(i);
        const WideString text = ini.ReadString(IniSchemeSection, key, u"");
        if (!text.empty()) {
            FKind.ReadSchemeText(*FEntries[static_cast<std::size_t>(i)].Scheme, text);
        } else {
            FKind.LoadPreset(*FEntries[static_cast<std::size_t>(i)].Scheme, key);
        }
    }

    // Save stores the choice as a key, so a chosen working copy carries the mark in front. It is
    // cut off here because entries hold the plain name.
    WideString chosen = ini.ReadString(IniSchemeUseSection, IniUsesItem, DefaultSchemeName);
    if (IsHiddenSchemeKey(chosen)) {
        chosen.erase(0, 1);
    }
    const std::int32_t index = IndexOf(chosen);
    // With an empty list the fallback 0 is out of range too, and SetItemIndex turns it into -1.
    SetItemIndex(index >= 0 ? index : 0);
}

void TSchemeList::WriteEntry(TMemIniFile &ini, std::int32_t index) const
{
    ini.WriteString(IniSchemeSection, KeyOf(index), FKind.SchemeText(Scheme(index)));
}

void TSchemeList::Save(TMemIniFile &ini, bool allEntries) const
{
    if (allEntries) {
        // A key left behind would bring the working copy back at the next Load.
        if (WorkingCopyIndex() < 0) {
            ini.DeleteKey(IniSchemeSection, HiddenSchemeKey(IniModifiedSchemeName));
        }
        for (std::int32_t i = 0; i < Count(); ++i) {
            if (!IsStandardScheme(Name(i))) {
                WriteEntry(ini, i);
            }
        }
    } else if (FItemIndex >= 0 && !IsStandardScheme(SelectedName())) {
        WriteEntry(ini, FItemIndex);
    }
    if (FItemIndex >= 0) {
        // Written as a key rather than a name, in the form that Load expects.
        ini.WriteString(IniSchemeUseSection, IniUsesItem, KeyOf(FItemIndex));
    }
}

const WideString &TSchemeList::Name(std::int32_t index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("scheme index out of range");
    }
    return FEntries[static_cast<std::size_t>(index)].Name;
}

TSchemeObject &TSchemeList::Scheme(std::int32_t index) const
{
    if (index < 0 || index >= Count()) {
        throw EListError("scheme index out of range");
    }
    return *FEntries[static_cast<std::size_t>(index)].Scheme;
}

std::vector<WideString> TSchemeList::Names() const
{
    std::vector<WideString> names;
    names.reserve(FEntries.size());
    for (const TEntry &entry : FEntries) {
        names.push_back(entry.Name);
    }
    return names;
}

// Ignores case for ASCII letters only and returns the first match.
std::int32_t TSchemeList::IndexOf(std::u16string_view name) const noexcept
{
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        if (SameTextAscii(FEntries[i].Name, name)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

WideString TSchemeList::KeyOf(std::int32_t index) const
{
    return IsWorkingCopy(index) ? HiddenSchemeKey(IniModifiedSchemeName) : Name(index);
}

void TSchemeList::SetItemIndex(std::int32_t index) noexcept
{
    FItemIndex = index >= 0 && index < Count() ? index : -1;
}

TSchemeObject *TSchemeList::CurrentScheme() const noexcept
{
    return FItemIndex >= 0 ? FEntries[static_cast<std::size_t>(FItemIndex)].Scheme.get() : nullptr;
}

const WideString &TSchemeList::SelectedName() const
{
    // With nothing selected the index is -1 and Name throws EListError, so callers test FItemIndex
    // first.
    return Name(FItemIndex);
}

bool TSchemeList::IsStandardScheme(std::u16string_view name) const noexcept
{
    return std::find(StandardSchemeNames.begin(), StandardSchemeNames.end(), name)
           != StandardSchemeNames.end();
}

bool TSchemeList::IsWorkingCopy(std::int32_t index) const noexcept
{
    // The range test comes first so that callers may pass FItemIndex even when it is -1. The name
    // is compared exactly.
    return index >= 0 && index < Count()
           && FEntries[static_cast<std::size_t>(index)].Name == IniModifiedSchemeName;
}

std::int32_t TSchemeList::WorkingCopyIndex() const noexcept
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (IsWorkingCopy(i)) {
            return i;
        }
    }
    return -1;
}

bool TSchemeList::CanDelete() const noexcept
{
    return FItemIndex >= 0
           && !IsStandardScheme(FEntries[static_cast<std::size_t>(FItemIndex)].Name);
}

// Inserts before the first entry that sorts after the name, thus behind equal ones: "B" put into
// "A", "C" gets index 1. FItemIndex is not adjusted, so the caller must set it.
std::int32_t TSchemeList::InsertSorted(WideString name, std::unique_ptr<TSchemeObject> scheme)
{
    const auto at = std::find_if(FEntries.begin(), FEntries.end(), [&name](const TEntry &entry) {
        return SchemeNameLess(name, entry.Name);
    });
    // Taken before the insertion, which invalidates the iterator.
    const auto index = static_cast<std::int32_t>(at - FEntries.begin());
    FEntries.insert(at, {std::move(name), std::move(scheme)});
    return index;
}

TSchemeObject &TSchemeList::GetEditableScheme(bool protectUserSchemes)
{
    if (IsWorkingCopy(FItemIndex)) {
        return *CurrentScheme();
    }
    if (FItemIndex >= 0 && !protectUserSchemes && !IsStandardScheme(SelectedName())) {
        return *CurrentScheme();
    }
    // This pointer stays valid through the insertion below: the vector moves its entries, but the
    // scheme objects stay where they are on the heap.
    const TSchemeObject *selected = CurrentScheme();
    std::int32_t index = WorkingCopyIndex();
    if (index < 0) {
        index = InsertSorted(IniModifiedSchemeName, FKind.CreateScheme());
    }
    TSchemeObject &workingCopy = Scheme(index);
    // A working copy that already existed loses its former values to the selected scheme here.
    // With nothing selected it keeps them.
    if (selected != nullptr) {
        FKind.AssignScheme(workingCopy, *selected);
    }
    FItemIndex = index;
    return workingCopy;
}

TSchemeList::TNameCheck TSchemeList::CheckSchemeName(std::u16string_view name) const
{
    if (name.empty() || IsStandardScheme(name) || SameTextAscii(name, IniModifiedSchemeName)) {
        return TNameCheck::ncRefused;
    }
    return IndexOf(name) < 0 ? TNameCheck::ncAccepted : TNameCheck::ncExistingScheme;
}

bool TSchemeList::SaveAs(std::u16string_view name, TMemIniFile *ini)
{
    // Checked before anything changes. An existing name passes without a question, so the user's
    // consent must be obtained before the call.
    if (CheckSchemeName(name) == TNameCheck::ncRefused) {
        throw EArgumentException("a scheme cannot be stored under that name");
    }
    // Remembered now, because the entry is renamed or erased below and the ini step still needs to
    // know.
    const bool renamingWorkingCopy = IsWorkingCopy(FItemIndex);
    std::int32_t target = IndexOf(name);
    if (target >= 0) {
        // The existing user scheme takes the values and keeps its entry; a renamed working
        // copy then leaves the list, so that the name stands there once.
        if (target != FItemIndex && FItemIndex >= 0) {
            FKind.AssignScheme(Scheme(target), *CurrentScheme());
        }
        if (renamingWorkingCopy) {
            FEntries.erase(FEntries.begin() + FItemIndex);
            // Erasing an entry in front of the target moves it down by one: with the working copy
            // at 1 and the target at 3, the target ends at 2.
            if (target > FItemIndex) {
                --target;
            }
        }
    } else if (renamingWorkingCopy) {
        // The scheme object itself moves to the new name, so no values are copied. The old entry
        // goes before InsertSorted runs, which makes the returned index right for the final list.
        TEntry entry = std::move(FEntries[static_cast<std::size_t>(FItemIndex)]);
        FEntries.erase(FEntries.begin() + FItemIndex);
        target = InsertSorted(WideString(name), std::move(entry.Scheme));
    } else {
        // The selected scheme keeps its own entry and the new name gets a separate object, so
        // later edits to one do not reach the other.
        auto scheme = FKind.CreateScheme();
        if (const TSchemeObject *selected = CurrentScheme()) {
            FKind.AssignScheme(*scheme, *selected);
        }
        target = InsertSorted(WideString(name), std::move(scheme));
    }
    FItemIndex = target;
    if (ini == nullptr) {
        return false;
    }
    if (renamingWorkingCopy) {
        // Otherwise the next Load would list the working copy again beside the renamed scheme.
        ini->DeleteKey(IniSchemeSection, HiddenSchemeKey(IniModifiedSchemeName));
    }
    // Only the scheme's text is written; storing it as the chosen one is left to Save.
    WriteEntry(*ini, target);
    return true;
}

bool TSchemeList::DeleteSelected(TMemIniFile *ini)
{
    if (!CanDelete()) {
        return false;
    }
    // Fetched before the erase, after which the index stands for another entry or none.
    const WideString key = KeyOf(FItemIndex);
    FEntries.erase(FEntries.begin() + FItemIndex);
    const std::int32_t index = IndexOf(DefaultSchemeName);
    SetItemIndex(index >= 0 ? index : 0);
    if (ini != nullptr) {
        ini->DeleteKey(IniSchemeSection, key);
    }
    return true;
}

} // namespace kelvara
