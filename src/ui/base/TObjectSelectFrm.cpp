/*
 * Keeps two records in step: FRows, which the picker shows, and FObjectReferences, which reports
 * through OnObjectHiding when an object goes. Add enters an object in both, and ObjectHiding takes
 * its row out again. ShowModal hands this object to Dialogs(), and the ticks set through
 * SetChecked are read back with CheckedObjects.
 */
#include "ui/base/TObjectSelectFrm.h"

#include "foundation/IJXObject.h"
#include "foundation/TObjectReferences.h"
#include "platform/com/TComPtr.h"
#include "ui/base/TDialogProvider.h"

namespace kelvara {

TObjectSelectFrm::TObjectSelectFrm()
    : FObjectReferences(new TObjectReferences(false))
{
    FObjectReferences->OnObjectHiding = TNotifyIUnknown(this, &TObjectSelectFrm::ObjectHiding);
}

TObjectSelectFrm::~TObjectSelectFrm()
{
    FObjectReferences->Free();
}

void TObjectSelectFrm::Add(IJXObject *item)
{
    const TNameFlags nameOptions{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort};
    FObjectReferences->Add(item);
    FRows.push_back(
        {item->GetName(0, nameOptions), Identity(item).Get(), item->GetImageIndex(), false});
}

void TObjectSelectFrm::SetChecked(std::int32_t row, bool checked)
{
    // at() throws std::out_of_range for a row outside the list; a negative row turns into a huge
    // index and throws too.
    FRows.at(static_cast<std::size_t>(row)).Checked = checked;
}

std::vector<IInterface *> TObjectSelectFrm::CheckedObjects() const
{
    std::vector<IInterface *> objects;
    for (const TRow &row : FRows) {
        if (row.Checked) {
            objects.push_back(row.Data);
        }
    }
    return objects;
}

TModalResult TObjectSelectFrm::ShowModal()
{
    return Dialogs().ShowObjectSelect(*this);
}

void TObjectSelectFrm::ObjectHiding(TObject *, IInterface *object)
{
    // Data holds the identity that Add stored, so the reported pointer must be turned into one
    // before comparing.
    IInterface *identity = Identity(object).Get();
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (FRows[i].Data == identity) {
            FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
            if (OnRowRemoved) {
                OnRowRemoved(this, static_cast<std::int32_t>(i));
            }
            return;
        }
    }
}

} // namespace kelvara
