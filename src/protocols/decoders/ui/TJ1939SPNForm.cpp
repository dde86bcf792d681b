/*
 * Puts the parameter panel into a dialog with OK and Cancel. The panel works on the model directly
 * while the dialog is open; OK also calls the model's Accept, whereas Cancel only closes.
 */
#include "protocols/decoders/ui/TJ1939SPNForm.h"

#include "common/TextTable.h"
#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/decoders/ui/TJ1939SPNSelectFrame.h"
#include "ui/base/QtTexts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::uint32_t TextCaption = 0x1002E4;
constexpr std::uint32_t TextOK = 0x10001C;
constexpr std::uint32_t TextCancel = 0x10001D;
constexpr int ClientWidth = 837;
constexpr int ClientHeight = 641;
constexpr int ButtonPanelHeight = 40;

} // namespace

TJ1939SPNForm::TJ1939SPNForm(TJ1939SPNSelectModel &model, QWidget *parent)
    : QDialog(parent, Qt::Tool)
    , FModel(model)
{
    setWindowTitle(ToQString(UITexts.GetItem(TextCaption)));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    FFrame = new TJ1939SPNSelectFrame(model, this);
    // The stretch gives the panel all extra height, while the button strip keeps its fixed 40
    // pixels.
    layout->addWidget(FFrame, 1);
    auto *pnlBottom = new QWidget(this);
    pnlBottom->setFixedHeight(ButtonPanelHeight);
    auto *buttons = new QHBoxLayout(pnlBottom);
    buttons->addStretch(1);
    btOK = new QPushButton(ToQString(UITexts.GetItem(TextOK)), pnlBottom);
    btOK->setDefault(true);
    btCancel = new QPushButton(ToQString(UITexts.GetItem(TextCancel)), pnlBottom);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addWidget(pnlBottom);
    resize(ClientWidth, ClientHeight);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TJ1939SPNForm::~TJ1939SPNForm() = default;

void TJ1939SPNForm::FormShow()
{
    // The constructor does not call this, so the opener must, as TJ1939Dialogs does.
    FModel.Show();
}

void TJ1939SPNForm::btOKClick()
{
    // Runs before the dialog closes, so the model is finished by the time the modal call returns.
    FModel.Accept();
    accept();
}

} // namespace kelvara
