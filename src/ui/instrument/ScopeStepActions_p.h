#pragma once

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/TCustomActionScope.h"

#include <cstdint>

namespace kelvara::scope_step_actions {

// The caption of text `id`.
inline void SetCaption(TJXAction &action, std::uint32_t id)
{
    action.setText(ToQString(UITexts.GetItem(id)));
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
