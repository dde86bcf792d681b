#include "ui/base/TFormAttachement.h"

#include <QWidget>

namespace kelvara {

TFormAttachement::TFormAttachement(IInterface *subject)
    : TCustomObjectAttachment(subject)
{}

TFormAttachement::~TFormAttachement()
{
    SetForm(nullptr);
}

void TFormAttachement::SetForm(QWidget *value)
{
    if (value == FForm) {
        return;
    }
    // Only our own connection goes: other handlers of the window's end stay.
    QObject::disconnect(FDestroyedConnection);
    FDestroyedConnection = {};
    FForm = value;
    if (value) {
        FDestroyedConnection =
            QObject::connect(value, &QObject::destroyed, [this] { FormDestroyed(); });
    }
    FormAttachementChanged().Fire(this);
}

void TFormAttachement::FormDestroyed()
{
    // The window is half destroyed: the destructor only compares its address, detaches and
    // announces Form nil.
    delete this;
}

TMultiCastEvent<TFormAttachement *> &FormAttachementChanged()
{
    // Constructed on first use, before any attachment fires it, so it is destroyed after
    // FreeObjectAttachments has run at program end.
    static TMultiCastEvent<TFormAttachement *> event;
    return event;
}

} // namespace kelvara
