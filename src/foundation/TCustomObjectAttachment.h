#pragma once

#include "foundation/TObject.h"
#include "foundation/TOwned.h"
#include "platform/com/TComPtr.h"

namespace kelvara {

class TObjectRef;

// A side object that the user interface keeps for one object of the program (its subject)
// without the subject knowing of it: the window of a trigger, the file record of a
// generator. GetFor keeps at most one attachment of a class per subject in the process-wide
// attachment list (creation order) and hands back the same one when asked again.
//
// The attachment refers to its subject weakly (it does not keep it alive) and frees itself
// when the subject hides. An attachment made with new directly is not in the list; GetFor
// alone enters attachments. Whoever frees an attachment deletes it; the list never owns its
// entries except at program end (FreeObjectAttachments). Main thread only.
class TCustomObjectAttachment : public TObject
{
public:
    // Refers to the identity of `subject` (its IInterface); raises the connection error when
    // the subject has no hide points.
    explicit TCustomObjectAttachment(IInterface *subject);
    ~TCustomObjectAttachment() override;
    TCustomObjectAttachment(const TCustomObjectAttachment &) = delete;
    TCustomObjectAttachment &operator=(const TCustomObjectAttachment &) = delete;

    // The subject's identity; nil once the subject has hidden.
    IInterface *Subject() const noexcept;

    // The first listed attachment for the identity of `subject` that is a T or derives from
    // T; otherwise a new T(identity) appended to the list. T derives from this class and is
    // made from an IInterface *.
    template <class T>
    static T *GetFor(IInterface *subject)
    {
        const TComPtr<IInterface> identity = Identity(subject);
        if (T *found = FindAs<T>(identity.Get())) {
            return found;
        }
        T *created = new T(identity.Get());
        Append(created);
        return created;
    }

    // Looks without creating: true with `attachment` set when GetFor<T> would find one.
    template <class T>
    static bool TryGetFor(IInterface *subject, T *&attachment)
    {
        const TComPtr<IInterface> identity = Identity(subject);
        attachment = FindAs<T>(identity.Get());
        return attachment != nullptr;
    }

private:
    template <class T>
    static T *FindAs(IInterface *identity)
    {
        TCustomObjectAttachment *found = Find(identity, [](const TCustomObjectAttachment &a) {
            return dynamic_cast<const T *>(&a) != nullptr;
        });
        return static_cast<T *>(found);
    }

    static TCustomObjectAttachment *Find(IInterface *identity,
                                         bool (*isA)(const TCustomObjectAttachment &));
    static void Append(TCustomObjectAttachment *attachment);

    void SubjectHiding(TObject *sender);

    TOwned<TObjectRef> FSubjectRef;
};

// At program end: frees every attachment still listed, in creation order.
// Form attachments announce their end on a change event that is still alive then.
void FreeObjectAttachments() noexcept;

} // namespace kelvara
