#include "ui/base/TLinkLabelRoutines.h"

#include "common/tasks/IShellService.h"

#include <QLabel>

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
    label.setOpenExternalLinks(false);
    QObject::connect(&label, &QLabel::linkActivated, &label, [&label](const QString &link) {
        TLinkLabelRoutines::OpenURL(&label, link.toStdU16String(), TSysLinkType::sltURL);
    });
}

WideString HTMLEscaped(std::u16string_view text)
{
    WideString escaped;
    escaped.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
        case u'&':
            escaped += u"&amp;";
            break;
        case u'<':
            escaped += u"&lt;";
            break;
        case u'>':
            escaped += u"&gt;";
            break;
        case u'"':
            escaped += u"&quot;";
            break;
        case u'\'':
            escaped += u"&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace kelvara
