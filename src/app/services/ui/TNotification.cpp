/*
 * Shows a wrapped text with links beside it in a notice bar and fits the bar's height to the text.
 * Event links keep their handler and data in a list, and a click finds its entry by an index bound
 * when the link was added. URL links carry their address in the markup instead and are handed to
 * the shared link routines. Adding a link or changing the text ends in LayOut, which places the
 * labels and then sets the height.
 */
#include "app/services/ui/TNotification.h"

#include "app/services/ui/NotificationLayout.h"
#include "common/tasks/IShellService.h"
#include "ui/base/TLinkLabelRoutines.h"

#include <QLabel>

#include <algorithm>
#include <utility>

namespace kelvara {

TNotification::TNotification(const WideString &text, QWidget *parent)
    : TCustomNotification(parent)
{
    FTextLabel = new QLabel(this);
    FTextLabel->setObjectName(QStringLiteral("TextLabel"));
    FTextLabel->setTextFormat(Qt::PlainText);
    FTextLabel->setWordWrap(true);
    FTextLabel->move(2, 2);
    FTextLabel->setText(QString::fromStdU16String(text));
    LayOut();
}

void TNotification::AddLink(const WideString &text, TNotificationLinkClickEvent onClick)
{
    AddLink(text, std::move(onClick), Variant(std::int32_t{0}));
}

void TNotification::AddLink(const WideString &text,
                            TNotificationLinkClickEvent onClick,
                            const Variant &data)
{
    // Entries are never removed, so the index stays right for the label's life. It counts event
    // links alone: after one URL link, the first event link is label 1 but entry 0.
    const std::size_t index = FLinkData.size();
    FLinkData.push_back({std::move(onClick), data});
    // Links need a target to be clickable; the target only says which entry was clicked.
    QLabel *label = NewLinkLabel(u"<a href=\"#\">" + HTMLEscaped(text) + u"</a>");
    label->setProperty("linkIndex", static_cast<qulonglong>(index));
    connect(label, &QLabel::linkActivated, this, [this, index] { LinkClicked(index); });
    LayOut();
}

void TNotification::AddLink(const WideString &text, const WideString &url)
{
    if (IsWebURL(url)) {
        QLabel *label =
            NewLinkLabel(u"<a href=\"" + HTMLEscaped(url) + u"\">" + HTMLEscaped(text) + u"</a>");
        MakeURLLinkLabel(*label);
    } else {
        NewLinkLabel(HTMLEscaped(text));
    }
    LayOut();
}

QLabel *TNotification::NewLinkLabel(const WideString &markup)
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("LinkLabel%1").arg(FLinkLabels.size()));
    label->setTextFormat(Qt::RichText);
    label->setText(QString::fromStdU16String(markup));
    label->setCursor(Qt::PointingHandCursor);
    label->resize(label->sizeHint());
    label->move(0, 2);
    // A child added to a bar already on screen stays hidden until it is shown itself.
    label->show();
    FLinkLabels.push_back(label);
    return label;
}

void TNotification::LinkClicked(std::size_t index)
{
    // The handler may close the bar (the closing waits until this event is done) or add
    // links, so it runs on a copy of the entry.
    const TNotificationLinkData entry = FLinkData.at(index);
    if (entry.OnClick) {
        entry.OnClick(*this, entry.Data);
    }
}

WideString TNotification::Text() const
{
    return FTextLabel->text().toStdU16String();
}

void TNotification::SetText(const WideString &value)
{
    FTextLabel->setText(QString::fromStdU16String(value));
    LayOut();
}

void TNotification::LayOut()
{
    TCustomNotification::LayOut();
    if (FTextLabel == nullptr) {
        return;
    }
    std::vector<std::int32_t> widths;
    for (QLabel *label : FLinkLabels) {
        label->resize(label->sizeHint());
        widths.push_back(label->width());
    }
    const TNotificationLayout layout = LayOutNotification(width(), CloseImage()->width(), widths);
    for (std::size_t i = 0; i < FLinkLabels.size(); ++i) {
        FLinkLabels[i]->move(layout.LinkLefts[i], 2);
    }
    int labelHeight = FTextLabel->heightForWidth(layout.LabelWidth);
    // A negative result means the label has no height that depends on its width; the size hint
    // serves then.
    if (labelHeight < 0) {
        labelHeight = FTextLabel->sizeHint().height();
    }
    FTextLabel->setGeometry(2, 2, layout.LabelWidth, layout.LabelWidth > 0 ? labelHeight : 0);
    // On a visible bar a changed height comes back through resizeEvent and lays out once more; the
    // flag there stops further nesting.
    setFixedHeight(NotificationHeight(FTextLabel->height()));
}

} // namespace kelvara
