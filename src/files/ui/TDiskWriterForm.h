#pragma once

#include <QPointer>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace kelvara {

class TObject;
class TSinkDiskWriter;

// The control window of a disk writer: base file name, stream format with its options
// page, file-name options and whether all sources and all chunks go into one file, with
// example names built as the disk writer builds them. The check boxes and the format list
// change the disk writer at once; OK takes the base file name after its checks, Cancel
// drops it. What the window shows is computed in files/DiskWriterExamples.
class TDiskWriterForm : public QDialog
{
public:
    explicit TDiskWriterForm(QWidget *parent = nullptr);
    ~TDiskWriterForm() override;

    void AttachDiskWriter(TSinkDiskWriter *diskWriter);
    QString EditedBaseFileName() const;
    void DiskWriterChanged(TObject *sender);
    void UpdateExamples();

    void edtFileNameChange();
    void btSelectFileClick();
    void cbFormatChange();
    void btOKClick();

    QWidget *pnlBottom;
    QPushButton *btOK;
    QWidget *pnlMain;
    QTabWidget *pcOptions;
    QWidget *tsMain;
    QLabel *lblFileStart;
    QToolButton *btSelectFile;
    QLabel *lblExample;
    QLabel *lblFormat;
    QLineEdit *edtFileName;
    QComboBox *cbFormat;
    QCheckBox *chkAllSources;
    QCheckBox *chkAllStreams;
    QLabel *lblExample2;
    QWidget *tsExtra;
    QCheckBox *chkSerialNumber;
    QCheckBox *chkDateTime;
    QPushButton *btCancel;

private:
    void FormCreate();

    TSinkDiskWriter *FDiskWriter = nullptr;
    // The format's panel, which the format frees when the window closes.
    QPointer<QWidget> FOptionWidget;
};

// Opens the control window of `diskWriter` modally (the disk writer's ShowControlWindow):
// captions, format list, check boxes bound to the disk writer's items, base name; on close
// the format's options panel is finalised with the result. True for OK.
bool ShowDiskWriterForm(TSinkDiskWriter &diskWriter);

// How the window is run: exec() in the program; tests put a function in place that acts on
// the open window and closes it. nullptr restores exec().
using TDiskWriterFormRunner = int (*)(TDiskWriterForm &form);
void SetDiskWriterFormRunner(TDiskWriterFormRunner runner) noexcept;

// Start-up: installs ShowDiskWriterForm as the disk writers' control window.
void RegisterDiskWriterForm();

} // namespace kelvara
