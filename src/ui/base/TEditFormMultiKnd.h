#pragma once

#include "ui/base/TEditForm.h"

#include <string>
#include <vector>

namespace kelvara {

// One way of typing a value: its name, limits, unit and check.
struct TEditKind
{
    WideString wsCaption;
    double rMin = 0;
    double rMax = 0;
    WideString wsUnit;
    TValidateType ValidateType = TValidateType::vtNone;
};

// A value dialog whose value may be typed in one of several kinds (units or ranges), one
// radio button per kind. Choosing a kind takes its limits and check; with AutoConvert the
// typed value moves to the same place in the new kind's range, a number written as menus
// show it with the new kind's unit ("2 µs/div", SettingEditText). The chosen kind is
// remembered in section "Input kinds" of the settings file under IniInputKindID when the
// dialog ends with OK.
class TEditFormMultiKnd : public TEditForm
{
public:
    std::vector<TEditKind> Kinds;
    bool AutoConvert = false;

    std::int32_t KindCount() const noexcept { return static_cast<std::int32_t>(Kinds.size()); }
    // New kinds are empty; dropped kinds lose their radio buttons.
    void SetKindCount(std::int32_t value);
    std::int32_t CurrentKind() const noexcept { return FCurrentKind; }
    // Nothing for the current kind or an index outside the kinds. A conversion that cannot
    // be made (a text that does not parse, equal limits of the kind left, a result that is
    // not finite) leaves the text as it is.
    void SetCurrentKind(std::int32_t value);
    const std::string &IniInputKindID() const noexcept { return FIniInputKindID; }
    // Selects the kind remembered under the key, when one is.
    void SetIniInputKindID(const std::string &value);
    // The radio button caption of a kind: "<caption> [<unit>]".
    WideString KindCaption(std::int32_t index) const;

    void Closing(TModalResult result) override;

private:
    std::int32_t FCurrentKind = -1;
    std::string FIniInputKindID;
};

// A number typed in one of two (three) kinds, each given as caption, unit, minimum,
// maximum and check. Value and Kind are written only on OK; Kind is -1 when no kind was
// chosen.
bool EditValueWithTwoKinds(const WideString &caption,
                           double &value,
                           std::int32_t &kind,
                           const TEditKind &kind0,
                           const TEditKind &kind1,
                           bool autoConvert);
bool EditValueWithThreeKinds(const WideString &caption,
                             double &value,
                             std::int32_t &kind,
                             const TEditKind &kind0,
                             const TEditKind &kind1,
                             const TEditKind &kind2,
                             bool autoConvert);

} // namespace kelvara
