/*
 * Routes links activated in a label to the shell and escapes plain text for use in a label's
 * markup.
 */
#include "ui/base/TLinkLabelRoutines.h"

#include "common/tasks/IShellService.h"

#include <QLabel>

#include <array>

namespace kelvara {

void TLinkLabelRoutines::OpenURL(QObject *, const WideString &link, TSysLinkType linkType)
{
    if (linkType == TSysLinkType::sltURL) {
        ShellOpenURL(link);
    }
}

void MakeURLLinkLabel(QLabel &label)
{
    label.setTextFormat(Qt::RichText);
    label.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, QLabel would open the link itself and not emit linkActivated.
    label.setOpenExternalLinks(false);
    // The label is also the context object, so the connection ends with it and the captured
    // reference stays valid.
    QObject::connect(&label, &QLabel::linkActivated, &label, [&label](const QString &link) {
        TLinkLabelRoutines::OpenURL(&label, link.toStdU16String(), TSysLinkType::sltURL);
    });
}

WideString HTMLEscaped(std::u16string_view text)
{
    // The characters HTML text must escape, each with its entity at the same position.
    constexpr std::u16string_view special = u"&<>\"'";
    constexpr std::array<std::u16string_view, 5> entities{
        u"&amp;", u"&lt;", u"&gt;", u"&quot;", u"&#39;"};
    WideString escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        // '<' is found at 1 and takes entities[1], so "a<b" grows from 3 characters to 6.
        const std::size_t at = special.find(c);
        if (at == std::u16string_view::npos) {
            escaped += c;
        } else {
            escaped += entities[at];
        }
    }
    return escaped;
}

} // namespace kelvara
