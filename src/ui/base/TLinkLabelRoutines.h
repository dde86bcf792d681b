#pragma once

#include "platform/rtl/WideString.h"

class QLabel;
class QObject;

namespace kelvara {

// The kinds of link a link label reports: a URL (its href), or an identifier the label's
// owner handles itself.
enum class TSysLinkType { sltURL, sltID };

// The link handler of the program's link labels. Main thread.
class TLinkLabelRoutines
{
public:
    // Opens URL links through ShellOpenURL; other kinds are left to the label's owner.
    static void OpenURL(QObject *sender, const WideString &link, TSysLinkType linkType);
};

// Makes `label` a link label: rich text whose links, when activated, go to
// TLinkLabelRoutines::OpenURL as URL links.
void MakeURLLinkLabel(QLabel &label);

// `text` with the characters of HTML markup (&, <, >, ", ') written as entities, for texts
// and attribute values put into a label's markup.
WideString HTMLEscaped(std::u16string_view text);

} // namespace kelvara
