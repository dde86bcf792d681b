#pragma once

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeToggleRules.h"

#include <cstdint>

namespace kelvara::scope_step_actions {

// The caption of text `id`.
inline void SetCaption(TJXAction &action, std::uint32_t id)
{
    action.setText(ToQString(UITexts.GetItem(id)));
}

// Lets `rule` change the look the action shows now and shows the look it leaves. TLook is a
// TActionLook, or a TToggleLook, which carries the checked state as well.
template <class TLook, class F>
void FollowLook(TCustomActionScope &action, F &&rule)
{
    constexpr bool checkable = requires(TLook look)
    {
        look.Checked;
    };
    TLook look;
    look.Enabled = action.EnabledWanted();
    look.ImageIndex = action.ImageIndex;
    if constexpr (checkable) {
        look.Checked = action.Checked();
    }
    rule(look);
    action.SetEnabled(look.Enabled);
    if constexpr (checkable) {
        action.SetChecked(look.Checked);
    }
    action.SetImageIndex(look.ImageIndex);
}

// Takes the enabled state that `enabled` computes from the bound group when `changes` touch
// the `watched` settings; other changes leave it alone.
template <class F>
void FollowEnabled(TCustomActionScopeNext &action,
                   TSettingMask changes,
                   std::uint64_t watched,
                   F &&enabled)
{
    IScopeHWSettings *next = action.ScopeHWNext();
    if (next && (changes.Bits() & watched) != 0) {
        action.SetEnabled(enabled(*next));
    }
}

} // namespace kelvara::scope_step_actions
