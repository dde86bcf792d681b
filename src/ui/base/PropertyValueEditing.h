#pragma once

namespace kelvara {

class IJxProperty;

// Lets the user type a value of their own for `property` in the value dialog that suits its
// type, shown through Dialogs(): the colour dialog for colours, the integer or number
// dialog with the property's display limits and unit (a choice of kinds when the property
// has alternative ranges), the text dialog for strings and variants. The value is shown and
// typed in the display scale (value times gain plus offset) and traced to the usage
// statistics as "<item name>.UserDefined(<value>)". True when a dialog was confirmed and
// the value written; false when it was cancelled or the type has no dialog.
//
// A value that cannot be written shows the error (an interface-item error in an error box,
// other errors silently) and the dialog again with the property's current value. An error
// before or inside the dialog ends with false, so a property that cannot be read never
// loops. Main thread.
bool EditPropertyValue(IJxProperty *property);

} // namespace kelvara
