#pragma once

#include <QDialog>

class QPushButton;

namespace kelvara {

class TJ1939SPNSelectFrame;
class TJ1939SPNSelectModel;

// The modal J1939 parameter picker: a resizable tool window with the picker's panel above
// OK (the default button) and Cancel. OK hands the ticked pairs to the model's
// FSelectedPairs. Made for one choice by the J1939 dialogs that RegisterProtocolDecoderWindows
// installs. Main thread.
class TJ1939SPNForm : public QDialog
{
public:
    explicit TJ1939SPNForm(TJ1939SPNSelectModel &model, QWidget *parent = nullptr);
    ~TJ1939SPNForm() override;

    TJ1939SPNSelectFrame &J1939SPNSelectFrame1() const noexcept { return *FFrame; }
    QPushButton &OKButton() const noexcept { return *btOK; }
    QPushButton &CancelButton() const noexcept { return *btCancel; }

    // As the window opens: only the preferred groups are listed.
    void FormShow();

private:
    void btOKClick();

    TJ1939SPNSelectModel &FModel;
    TJ1939SPNSelectFrame *FFrame;
    QPushButton *btOK;
    QPushButton *btCancel;
};

} // namespace kelvara
