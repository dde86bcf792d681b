#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/rtl/WideString.h"
#include "ui/base/DialogTypes.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IInterface;
class IJXObject;
class TObjectReferences;

// The object picker without its window: one row per added object (its name, identity and
// picture) with a check box. The objects are referenced weakly; an object that ends leaves
// the list at once, also while the picker is shown (OnRowRemoved tells the window). After
// ShowModal answered mrOk the caller takes the Data of every checked row. Main thread.
class TObjectSelectFrm : public TObject
{
public:
    struct TRow
    {
        WideString Caption;
        IInterface *Data; // the object's identity, not counted
        std::int32_t ImageIndex;
        bool Checked;
    };

    TObjectSelectFrm();
    ~TObjectSelectFrm() override;
    TObjectSelectFrm(const TObjectSelectFrm &) = delete;
    TObjectSelectFrm &operator=(const TObjectSelectFrm &) = delete;

    WideString Caption;
    // Fired after a row left the list (Sender = the picker, the row's former position).
    TNotifyIndex OnRowRemoved;

    // Adds a row for `item`: its alias, else its short name with its number.
    void Add(IJXObject *item);
    const std::vector<TRow> &ListView() const noexcept { return FRows; }
    void SetChecked(std::int32_t row, bool checked);
    // The identities of the checked rows, in list order.
    std::vector<IInterface *> CheckedObjects() const;

    TModalResult ShowModal();

private:
    void ObjectHiding(TObject *sender, IInterface *object);

    std::vector<TRow> FRows;
    TObjectReferences *FObjectReferences;
};

} // namespace kelvara
