/*
 * Binds toolbar items to an instrument or channel and passes its setting changes on to them.
 * SetScopeHW stores the object, asks its GetNext for the settings group and hands that to
 * SetScopeHWNext, which moves the change handler and ends in the virtual NextSettingsChanged. The
 * label item mirrors its caption and hint on a hosted label and on the action itself, and leads
 * clicks from both to OnClick.
 */
#include "ui/instrument/TCustomItemScope.h"

#include "ui/base/QtTexts.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <QEvent>
#include <QMouseEvent>

namespace kelvara {

template <class Base>
TScopeItemNext<Base>::~TScopeItemNext()
{
    // The handler points at this item, so it has to be off the group before the item's memory
    // goes.
    DropChangeHandler(FScopeHWNext, Handler());
}

template <class Base>
void TScopeItemNext<Base>::SetScopeHW(IScopeHW *value)
{
    // The base comes first so that ScopeHW() already returns the new object when the settings are
    // announced below.
    Base::SetScopeHW(value);
    SetScopeHWNext(value ? Query<IScopeHWSettings>(value->GetNext()).Get() : nullptr);
}

template <class Base>
void TScopeItemNext<Base>::SetScopeHWNext(IScopeHWSettings *settings)
{
    // Unbinding with null announces nothing, so an item that must blank its display has to do that
    // itself.
    if (MoveChangeHandler(FScopeHWNext, settings, Handler()) && settings) {
        NextSettingsChanged(settings, TSettingMask::All());
    }
}

template <class Base>
void TScopeItemNext<Base>::NextSettingsChanged(IInterface *, TSettingMask)
{}

// The member definitions are visible only here. Another base needs a line here and its extern
// template in the header, or it fails to link.
template class TScopeItemNext<TCustomItemScope>;
template class TScopeItemNext<TCustomControlItemScope>;
template class TScopeItemNext<TCustomPanelItemScope>;
template class TScopeItemNext<TCustomLabelItemScope>;

TCustomItemScopeBase::TCustomItemScopeBase(QObject *owner)
    : TJXAction(owner)
{
    SetDisableIfNoHandler(false);
}

TCustomLabelItemScopeBase::TCustomLabelItemScopeBase(QObject *owner)
    : QWidgetAction(owner)
    , FLabel(new TJxSpTBXLabelItem)
{
    FLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabel->installEventFilter(this);
    // The action takes ownership of the label, so no destructor deletes it.
    setDefaultWidget(FLabel);
    // Behind a toolbar's extension button the item is a menu entry: choosing it is the click.
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick) {
            // The copy keeps the callable alive if the handler replaces OnClick or destroys the
            // item.
            const std::function<void(TCustomLabelItemScopeBase &)> handler = OnClick;
            handler(*this);
        }
    });
}

void TCustomLabelItemScopeBase::SetCaption(const WideString &value)
{
    FCaption = value;
    const QString text = ScopeItemLabelText(value);
    FLabel->setText(text);
    setText(text);
}

void TCustomLabelItemScopeBase::SetHint(const WideString &value)
{
    FHint = value;
    FLabel->setToolTip(ToQString(value));
    setToolTip(ToQString(value));
}

void TCustomLabelItemScopeBase::SetCentred(bool value)
{
    FLabel->setAlignment((value ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
}

bool TCustomLabelItemScopeBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && OnClick
        && FLabel->isEnabled()) {
        // The handler may rebuild the toolbars and with them this item: nothing of the
        // item is touched after it ran.
        const std::function<void(TCustomLabelItemScopeBase &)> handler = OnClick;
        handler(*this);
        return false;
    }
    return QWidgetAction::eventFilter(watched, event);
}

QString ScopeItemLabelText(const WideString &caption)
{
    QString text = ToQString(caption);
    // "A\n\r\n\rB" becomes "A\n\n\rB" in this pass and "A\n\nB" in the next, so two breaks stay
    // two. A lone carriage return is left as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return text;
}

} // namespace kelvara
