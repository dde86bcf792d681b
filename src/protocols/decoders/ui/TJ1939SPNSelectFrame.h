#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;

namespace kelvara {

class TJ1939SPNSelectModel;

// The J1939 parameter picker's panel over its model: at the top "only preferred" and the
// filter text, below the list of parameters grouped under their group rows (SPN, name and
// unit; group rows drawn across the list in bold button colours), ticked by check boxes,
// and at the right the description of the current row behind a splitter. Everything it
// shows comes from the model, and every change of the user goes to it. Main thread.
class TJ1939SPNSelectFrame : public QWidget
{
public:
    TJ1939SPNSelectFrame(TJ1939SPNSelectModel &model, QWidget *parent = nullptr);
    ~TJ1939SPNSelectFrame() override;

    TJ1939SPNSelectModel &Model() const noexcept { return FModel; }
    QCheckBox &OnlyPreferredBox() const noexcept { return *chkOnlyPreferred; }
    QLabel &FilterLabel() const noexcept { return *lblFilter; }
    QLineEdit &FilterEdit() const noexcept { return *edtFilter; }
    QTableWidget &Grid() const noexcept { return *grdSPNs; }
    QPlainTextEdit &Description() const noexcept { return *mmDescription; }

    // Fills the list from the model's rows.
    void ShowRows();

private:
    void CurrentRowChanged(int row);
    void ItemChanged(int row, int column);

    TJ1939SPNSelectModel &FModel;
    QCheckBox *chkOnlyPreferred;
    QLabel *lblFilter;
    QLineEdit *edtFilter;
    QSplitter *Splitter2;
    QTableWidget *grdSPNs;
    QPlainTextEdit *mmDescription;
    bool FFilling = false;
};

} // namespace kelvara
