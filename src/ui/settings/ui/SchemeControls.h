#pragma once

#include "platform/rtl/WideString.h"

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kelvara {

// The scheme row of the settings pages that keep named schemes: the label "Scheme:", the
// list of schemes and the buttons Save as and Delete, made on `panel` with their object
// names (lblScheme, cbSchemes, btSaveAs, btDelete). The widgets belong to the panel.
struct TSchemeControls
{
    QLabel *Label = nullptr;
    QComboBox *Schemes = nullptr;
    QPushButton *SaveAs = nullptr;
    QPushButton *Delete = nullptr;
};

TSchemeControls MakeSchemeControls(QWidget *panel);

// Runs the page's commands as user commands: `change` when another scheme is chosen,
// `saveAs` and `remove` on the buttons. `context` ends the connections when it goes.
void ConnectSchemeControls(const TSchemeControls &controls,
                           QWidget *context,
                           std::function<void()> change,
                           std::function<void()> saveAs,
                           std::function<void()> remove);

// The same for a page with the handlers cbSchemesChange, btSaveAsClick and btDeleteClick.
template <class TPage>
void ConnectSchemeControls(const TSchemeControls &controls, QWidget *context, TPage &page)
{
    ConnectSchemeControls(
        controls,
        context,
        [&page] { page.cbSchemesChange(); },
        [&page] { page.btSaveAsClick(); },
        [&page] { page.btDeleteClick(); });
}

// Asks whether the existing scheme `name` is to be replaced (the answer may be remembered):
// empty when it is, else the text that refuses the name.
WideString ConfirmSchemeReplace(const WideString &name);

// The text that refuses a name that cannot be a scheme's.
WideString SchemeNameRefused();

// The caption of the name dialog of Save as.
WideString SchemeSaveAsCaption();

} // namespace kelvara
