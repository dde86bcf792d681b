#pragma once

#include "ui/base/DialogTypes.h"

#include <QDialog>
#include <QMessageBox>

#include <cstdint>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kelvara {

class TEditForm;
class TEditFormDbl;
class TEditFormDblChk;
class TEditFormMultiKnd;
class TJXNoHScrollListView;
class TObject;
class TObjectSelectFrm;
struct TCheckListRequest;
class TWideStringSelect;

// The windows of the dialog models: each shows its model and hands every user action to
// it; the rules live in the models. Modal through exec(); main thread.

// A message box as a request describes it: icon, text, caption, the buttons with their
// captions and an optional check box; centred on the screen unless the request places it.
class TMessageBoxView : public QMessageBox
{
public:
    explicit TMessageBoxView(const TMessageBoxRequest &request, QWidget *parent = nullptr);

    // The modal result of the pressed button; mrCancel when none was pressed.
    TModalResult Result() const;
    // The check box's state; false without a check box.
    bool Checked() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::map<QAbstractButton *, TModalResult> FResults;
    bool FCentreOnScreen;
};

// The value dialogs: one edit, two edits with labels (and a check box), or one edit with a
// radio button per kind, as the model's class asks. OK closes only when the model accepts.
class TEditFormView : public QDialog
{
public:
    explicit TEditFormView(TEditForm &form, QWidget *parent = nullptr);

    QLineEdit *Edit() const noexcept { return FEdit; }
    QLineEdit *Edit2() const noexcept { return FEdit2; }
    QPushButton *OKButton() const noexcept { return FOK; }
    const std::vector<QRadioButton *> &KindRadios() const noexcept { return FKindRadios; }

private:
    void OKClicked();
    void KindClicked(int index);
    // Model to window.
    void ShowTexts();

    TEditForm &FForm;
    TEditFormDbl *FDbl;
    TEditFormDblChk *FDblChk;
    TEditFormMultiKnd *FMulti;
    QLineEdit *FEdit;
    QLineEdit *FEdit2 = nullptr;
    QCheckBox *FCheckBox = nullptr;
    QPushButton *FOK;
    std::vector<QRadioButton *> FKindRadios;
};

// The selection window of ShowWideStringSelect, centred on the screen.
class TWideStringSelectView : public QDialog
{
public:
    explicit TWideStringSelectView(TWideStringSelect &select, QWidget *parent = nullptr);

    TJXNoHScrollListView *List() const noexcept { return FList; }
    QPushButton *OKButton() const noexcept { return FOK; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    TWideStringSelect &FSelect;
    TJXNoHScrollListView *FList;
    QPushButton *FOK;
};

// The object picker: names and 16 × 16 pictures with check boxes; rows leave when the
// model drops their object.
class TObjectSelectView : public QDialog
{
public:
    explicit TObjectSelectView(TObjectSelectFrm &form, QWidget *parent = nullptr);
    ~TObjectSelectView() override;

    TJXNoHScrollListView *List() const noexcept { return FList; }

private:
    void RowRemoved(TObject *sender, std::int32_t index);

    TObjectSelectFrm &FForm;
    TJXNoHScrollListView *FList;
};

// A dialog whose content fills it above a 40-pixel panel with OK (the default button,
// accepting) and Cancel (rejecting), centred in the panel with a gap around its middle.
// The views of the check list and the text editor.
class TOKCancelView : public QDialog
{
public:
    using QDialog::QDialog;

    QPushButton *OKButton() const noexcept { return FOK; }
    QPushButton *CancelButton() const noexcept { return FCancel; }

protected:
    // Lays out `content` above the panel, the buttons `buttonGap` pixels on either side of
    // the panel's middle; once, from the view's constructor.
    void StackAboveButtonPanel(QWidget &content, int buttonGap);

private:
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
};

// The check list of ShowCheckList: a 280-pixel high dialog, screen-centred, whose list of
// check boxes fills it above the panel, OK and Cancel 4 pixels from its middle.
class TCheckListView : public TOKCancelView
{
public:
    explicit TCheckListView(TCheckListRequest &request, QWidget *parent = nullptr);

    TJXNoHScrollListView *List() const noexcept { return FList; }
    // The boxes' states into the request's entries.
    void WriteBack();

private:
    TCheckListRequest &FRequest;
    TJXNoHScrollListView *FList;
};

// The text editor of ShowTextEdit: a memo above the panel, OK and Cancel 2 pixels from its
// middle; placed at the request's point, moved onto the desktop.
class TTextEditView : public TOKCancelView
{
public:
    explicit TTextEditView(TTextEditRequest &request, QWidget *parent = nullptr);

    QPlainTextEdit *Memo() const noexcept { return FMemo; }
    // The memo's text into the request.
    void WriteBack();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TTextEditRequest &FRequest;
    QPlainTextEdit *FMemo;
};

} // namespace kelvara
