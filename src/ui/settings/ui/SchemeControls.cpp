/*
 * Makes the four widgets of a scheme row, ties their signals to a page's callbacks and supplies
 * the texts a page needs while saving a scheme. A page calls MakeSchemeControls first, places the
 * widgets in its own layout, then passes the same struct to ConnectSchemeControls. Each callback
 * runs inside RunUserCommand, never directly from the signal. Nothing is stored here between
 * calls.
 */
#include "ui/settings/ui/SchemeControls.h"

#include "common/TextTable.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/UserCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t SchemeTextID = 0x1001E0;
constexpr std::uint32_t SaveAsTextID = 0x1001E3;
constexpr std::uint32_t DeleteTextID = 0x1000D2;
constexpr std::uint32_t NameRefusedTextID = 0x10028D;
constexpr std::uint32_t SchemeExistsTextID = 0x100162;
constexpr std::uint32_t ReplaceSchemeTextID = 0x1002F0;

} // namespace

TSchemeControls MakeSchemeControls(QWidget *panel)
{
    TSchemeControls controls;
    controls.Label = new QLabel(ToQString(UITexts.GetItem(SchemeTextID) + u":"), panel);
    controls.Label->setObjectName(QStringLiteral("lblScheme"));
    controls.Schemes = new QComboBox(panel);
    controls.Schemes->setObjectName(QStringLiteral("cbSchemes"));
    // The buddy lets a shortcut in the label's text move the focus to the list.
    controls.Label->setBuddy(controls.Schemes);
    controls.SaveAs = new QPushButton(ToQString(UITexts.GetItem(SaveAsTextID) + u"..."), panel);
    controls.SaveAs->setObjectName(QStringLiteral("btSaveAs"));
    controls.Delete = new QPushButton(ToQString(UITexts.GetItem(DeleteTextID)), panel);
    controls.Delete->setObjectName(QStringLiteral("btDelete"));
    return controls;
}

void ConnectSchemeControls(const TSchemeControls &controls,
                           QWidget *context,
                           std::function<void()> change,
                           std::function<void()> saveAs,
                           std::function<void()> remove)
{
    // This signal also fires when code changes the index, as when the first item enters an empty
    // list, so filling the list after this call runs `change` unless the box's signals are
    // blocked.
    QObject::connect(controls.Schemes,
                     &QComboBox::currentIndexChanged,
                     context,
                     [change = std::move(change)] { RunUserCommand(change); });
    QObject::connect(controls.SaveAs, &QPushButton::clicked, context, [saveAs = std::move(saveAs)] {
        RunUserCommand(saveAs);
    });
    QObject::connect(controls.Delete, &QPushButton::clicked, context, [remove = std::move(remove)] {
        RunUserCommand(remove);
    });
}

WideString ConfirmSchemeReplace(const WideString &name)
{
    const std::array<std::uint32_t, 2> ids{SchemeExistsTextID, ReplaceSchemeTextID};
    const std::array<Variant, 1> args{Variant(name)};
    if (MessageDlgRemembered(ids,
                             TMsgDlgType::mtConfirmation,
                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                             0,
                             args,
                             /*permanent=*/true,
                             /*temporary=*/false,
                             u"\r\n")
        == mrYes) {
        // Empty means consent here. Any result other than mrYes falls through to the refusal,
        // which is the first of the two texts asked above with the name filled in.
        return {};
    }
    return WideFormat(UITexts.GetItem(SchemeExistsTextID), {Variant(name)});
}

WideString SchemeNameRefused()
{
    return UITexts.GetItem(NameRefusedTextID);
}

WideString SchemeSaveAsCaption()
{
    // The button's text without the "..." that MakeSchemeControls appends to it.
    return UITexts.GetItem(SaveAsTextID);
}

} // namespace kelvara
