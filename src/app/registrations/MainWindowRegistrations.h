#pragma once

#include "foundation/EventMethodTypes.h"

#include <span>
#include <string_view>

namespace kelvara {

struct TBuiltInToolbarLayout
{
    std::u16string_view Toolbar;
    std::u16string_view Scheme;
    std::u16string_view Layout;
};

// The built-in layouts of the instrument and channel toolbars, in registration order.
std::span<const TBuiltInToolbarLayout> BuiltInToolbarLayouts() noexcept;

// The start-up registrations of the main window's unit, before any window exists: the
// chunk layer's program-wide root handlers (every chunk stream made afterwards starts with
// them) and the built-in toolbar layouts.
void RegisterMainWindowUnit(TNotifyEvent newRootHandler, TNotifyEvent rootOpenedHandler);

} // namespace kelvara
