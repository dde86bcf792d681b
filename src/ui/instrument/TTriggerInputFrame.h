#pragma once

#include "ui/instrument/core/TInputCollection.h"
#include "ui/instrument/core/TriggerInputRules.h"

#include <QFrame>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kelvara {

// The trigger system of one instrument as a small diagram: time-out and force boxes on the
// left, one row per trigger input with its name, a check box that switches it on and a
// button with the picture of its kind, all joined into a large OR gate, and the delay box
// behind the gate when the instrument can delay its trigger. Active paths are drawn thick
// and solid, inactive ones thin and dotted. Knows no instrument: the caller fills Inputs
// and follows its OnUpdate and the events below. Window code: the layout and the lines are
// TriggerInputLayout and TriggerInputDiagram.
class TTriggerInputFrame : public QFrame
{
public:
    explicit TTriggerInputFrame(QWidget *parent = nullptr);
    ~TTriggerInputFrame() override;

    TInputCollection &Inputs() noexcept { return FInputs; }

    // Seconds; 0 triggers at once, a negative value waits for ever. Setting a value that
    // differs (a NaN always does) shows it and fires OnTimeOutChanged.
    double TimeOut() const noexcept { return FTimeOut; }
    void SetTimeOut(double value);
    double Delay() const noexcept { return FDelay; }
    void SetDelay(double value);
    bool IsDelaySupported() const noexcept;
    void SetIsDelaySupported(bool value);

    std::function<void(TTriggerInputFrame &, TInputItem &)> OnInputKindClicked;
    std::function<void()> OnTimeOutChanged;
    std::function<void()> OnDelayChanged;
    std::function<void()> OnForceTriggerClicked;

    // The controls, for the connected frame and for tests.
    QComboBox *TimeOutBox() const noexcept { return FTimeOutBox; }
    QComboBox *DelayBox() const noexcept { return FDelayBox; }
    QPushButton *ForceButton() const noexcept { return FForceButton; }
    QWidget *TimeOutPanel() const noexcept { return FTimeOutPanel; }
    QWidget *ForcePanel() const noexcept { return FForcePanel; }
    QWidget *DelayPanel() const noexcept { return FDelayPanel; }
    QLabel *RowLabel(std::int32_t row) const;
    QCheckBox *RowCheckBox(std::int32_t row) const;
    QToolButton *RowKindButton(std::int32_t row) const;
    // The diagram of the present rows and values.
    TTriggerInputDiagram Diagram() const;
    // Applies what was typed into the time-out box or picked from it.
    void ApplyTimeOutBox();
    void ApplyDelayBox();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TRow
    {
        QLabel *Label = nullptr;
        QCheckBox *CheckBox = nullptr;
        QToolButton *KindButton = nullptr;
    };

    void ListUpdate(TInputItem *item);
    void Rebuild();
    void UpdateRow(std::int32_t index);
    void ClearRows();

    TInputCollection FInputs;
    double FTimeOut = -2;
    double FDelay = -2;
    QWidget *FTimeOutPanel;
    QLabel *FTimeOutLabel;
    QComboBox *FTimeOutBox;
    QWidget *FForcePanel;
    QLabel *FForceLabel;
    QPushButton *FForceButton;
    QWidget *FDelayPanel;
    QLabel *FDelayPicture;
    QLabel *FDelayLabel;
    QComboBox *FDelayBox;
    std::vector<TRow> FRows;
    TTriggerInputLayout FLayout;
    bool FApplying = false;
};

} // namespace kelvara
