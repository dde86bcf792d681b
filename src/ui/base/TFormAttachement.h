#pragma once

#include "foundation/TCustomObjectAttachment.h"
#include "foundation/TMultiCastEvent.h"

#include <QMetaObject>

class QWidget;

namespace kelvara {

// An attachment that ties one window to its subject: the trigger window of a trigger, for
// example. The window is not owned (whoever made it frees it); when it is destroyed the
// attachment frees itself, and when the subject hides first the window stays open, no
// longer attached. Every change of Form is announced on FormAttachementChanged, so that a
// command can check itself while a window is open for its object. Main thread only.
class TFormAttachement : public TCustomObjectAttachment
{
public:
    explicit TFormAttachement(IInterface *subject);
    // Detaches the window (announcing it with Form nil).
    ~TFormAttachement() override;

    QWidget *Form() const noexcept { return FForm; }
    // Nothing when `value` is the window held. Otherwise lets go of the old window, watches
    // the new one's end and announces the change.
    void SetForm(QWidget *value);

private:
    void FormDestroyed();

    // Watched through its destroyed signal for as long as it is held.
    QWidget *FForm = nullptr;
    QMetaObject::Connection FDestroyedConnection;
};

// Announces every change of a form attachment's window (the attachment as parameter, Form
// already changed). Alive to the end of the program, after the attachments.
TMultiCastEvent<TFormAttachement *> &FormAttachementChanged();

} // namespace kelvara
