#include "foundation/TCustomObjectAttachment.h"

#include "foundation/TObjectRef.h"

#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

std::vector<TCustomObjectAttachment *> &AttachmentList()
{
    static std::vector<TCustomObjectAttachment *> list;
    return list;
}

} // namespace

TCustomObjectAttachment::TCustomObjectAttachment(IInterface *subject)
    : FSubjectRef(CreateOwned<TObjectRef>(Identity(subject).Get(), /*keepAlive=*/false))
{
    FSubjectRef->OnObjectHiding = TNotifyEvent(this, &TCustomObjectAttachment::SubjectHiding);
}

TCustomObjectAttachment::~TCustomObjectAttachment()
{
    auto &list = AttachmentList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Inside the subject's hide notice the reference goes once that notice is over.
    FSubjectRef->OnObjectHiding = TNotifyEvent();
}

IInterface *TCustomObjectAttachment::Subject() const noexcept
{
    return FSubjectRef->IFace();
}

TCustomObjectAttachment *TCustomObjectAttachment::Find(IInterface *identity,
                                                       bool (*isA)(const TCustomObjectAttachment &))
{
    if (!identity) {
        return nullptr;
    }
    for (TCustomObjectAttachment *attachment : AttachmentList()) {
        if (attachment->Subject() == identity && isA(*attachment)) {
            return attachment;
        }
    }
    return nullptr;
}

void TCustomObjectAttachment::Append(TCustomObjectAttachment *attachment)
{
    AttachmentList().push_back(attachment);
}

void TCustomObjectAttachment::SubjectHiding(TObject *)
{
    delete this;
}

void FreeObjectAttachments() noexcept
{
    auto &list = AttachmentList();
    // Each end takes the attachment out of the list, and may end others with it: take one
    // at a time, in creation order.
    while (!list.empty()) {
        delete list.front();
    }
}

} // namespace kelvara
