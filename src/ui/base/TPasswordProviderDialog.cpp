/*
 * Asks for a password in a modal edit form and hands the typed text back, and binds the password
 * manager's two events to such forms. InstallPasswordDialogs gives the manager events on one
 * constant object, whose handlers pass a request on to the static methods. Those clear the
 * caller's string, build a local form, run it and copy its text only after OK. The form with two
 * entries calls back into the same object to have them compared.
 */
#include "ui/base/TPasswordProviderDialog.h"

#include "chunkfiles/TPasswordManager.h"
#include "common/TextTable.h"
#include "platform/rtl/TextFormat.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TEditFormDbl.h"

namespace kelvara {
namespace {

constexpr std::uint32_t JXID_PasswordCaption = 0x100135;
constexpr std::uint32_t JXID_PasswordCaptionOf = 0x1003AA;
constexpr std::uint32_t JXID_PasswordLabel = 0x1003AB;
constexpr std::uint32_t JXID_PasswordsDiffer = 0x1003AC;

WideString CaptionOf(const WideString &caption)
{
    return caption.empty()
               ? UITexts.GetItem(JXID_PasswordCaption)
               : WideFormat(UITexts.GetItem(JXID_PasswordCaptionOf), {Variant(caption)});
}

// The handlers the manager's events are bound to.
struct TPasswordDialogEvents
{
    bool Password(const WideString &id, const WideString &description, WideString &password) const
    {
        return TPasswordProviderDialog::TryGetPassword(id, description, password);
    }
    bool NewPassword(const WideString &description, WideString &password) const
    {
        return TPasswordProviderDialog::TryGetNewPassword(description, password);
    }
    // The sender has to be the form with two entries, as the reference cast raises std::bad_cast
    // for another type. An empty result means no objection, so two empty entries pass this check
    // as equal.
    WideString SamePasswords(TObject *sender) const
    {
        const auto &form = dynamic_cast<const TEditFormDbl &>(*sender);
        return form.EditText == form.EditText2 ? WideString()
                                               : UITexts.GetItem(JXID_PasswordsDiffer);
    }
};
// The events are bound to this object's address, so it needs static lifetime, and being constant
// it needs const handlers.
constexpr TPasswordDialogEvents PasswordDialogEvents;

} // namespace

bool TPasswordProviderDialog::TryGetPassword(const WideString &,
                                             const WideString &sCaption,
                                             WideString &sPassword)
{
    // Cleared before the form opens, so that a cancelled dialog leaves no earlier password with
    // the caller.
    sPassword.clear();
    TEditForm form;
    form.PasswordChar = u'*';
    form.Caption = CaptionOf(sCaption);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    sPassword = form.EditText;
    return true;
}

bool TPasswordProviderDialog::TryGetNewPassword(const WideString &sCaption, WideString &sPassword)
{
    sPassword.clear();
    TEditFormDbl form;
    const WideString label = UITexts.GetItem(JXID_PasswordLabel) + u":";
    form.SetLabelText(0, label);
    form.SetLabelText(1, label);
    form.PasswordChar = u'*';
    form.PasswordChar2 = u'*';
    form.Caption = CaptionOf(sCaption);
    form.OnValidateAll =
        TValidateAllEvent(&PasswordDialogEvents, &TPasswordDialogEvents::SamePasswords);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    // OK closes the form only with equal entries, so the first stands for both.
    sPassword = form.EditText;
    return true;
}

void InstallPasswordDialogs(bool install)
{
    if (install) {
        PasswordManager().SetEvents(
            TOnPasswordRequired(&PasswordDialogEvents, &TPasswordDialogEvents::Password),
            TOnNewPasswordRequired(&PasswordDialogEvents, &TPasswordDialogEvents::NewPassword));
    } else {
        PasswordManager().SetEvents({}, {});
    }
}

} // namespace kelvara
