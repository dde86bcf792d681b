#pragma once

#include "foundation/CommonInterfaces.h"

#include <QFrame>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kelvara {

class IInstrumentTrigger;
class IInstrumentTriggerSettings;
class TTriggerInputConnectedFrame;
class TTriggerPropertiesFrameConnected;

// The trigger system of an instrument: on top the trigger source (none, one input, or
// several) and the time-out with its step buttons and "infinite"; below, the properties of
// the one chosen input, or, for several sources, the trigger input diagram. The choice of
// several sources sticks while the inputs change; otherwise the list follows the inputs
// the instrument uses. Window code: the rules are in TriggerInputRules.
class TTriggerSystemConnectedFrame : public QFrame
{
public:
    explicit TTriggerSystemConnectedFrame(QWidget *parent = nullptr);
    ~TTriggerSystemConnectedFrame() override;

    void SetInstrumentTrigger(IInstrumentTrigger *value);
    IInstrumentTrigger *InstrumentTrigger() const noexcept { return FInstrumentTrigger.Get(); }
    // The help topic of the part shown below the top row; 0 when none shows.
    std::int32_t HelpContext() const;

    std::function<void()> OnTriggerHiding;

    // The controls, for tests.
    QComboBox *SourceBox() const noexcept { return FSource; }
    QLineEdit *TimeOutEdit() const noexcept { return FTimeOut; }
    QToolButton *TimeOutDown() const noexcept { return FDown; }
    QToolButton *TimeOutUp() const noexcept { return FUp; }
    QCheckBox *TimeOutInfinite() const noexcept { return FInfinite; }
    TTriggerInputConnectedFrame &InputFrame() const noexcept { return *FInputs; }
    TTriggerPropertiesFrameConnected &PropertiesFrame() const noexcept { return *FProperties; }
    // The user picks source item `item` (0 none, k input k - 1, the last several).
    void ChooseSource(std::int32_t item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TimeOutSettingsChanged(IInterface *sender, TSettingMask settings);
    void FillSources();
    void LayoutTop();
    void SelectSourceFromInputs();
    void ApplySelection();
    void UpdateTimeOutControls();
    double NextTimeOut() const;
    void WriteTimeOut(double value);
    void ApplyTimeOutEdit();
    void Unbind();
    bool Multiple() const;

    TComPtr<IInstrumentTrigger> FInstrumentTrigger;
    TComPtr<IInstrumentTriggerSettings> FSettings;
    QWidget *FTop;
    QLabel *FSourceLabel;
    QComboBox *FSource;
    QLabel *FTimeOutLabel;
    QLineEdit *FTimeOut;
    QToolButton *FDown;
    QToolButton *FUp;
    QCheckBox *FInfinite;
    QWidget *FMain;
    TTriggerInputConnectedFrame *FInputs;
    TTriggerPropertiesFrameConnected *FProperties;
    bool FForceSourceMultiple = false;
    bool FSourceChanging = false;
};

} // namespace kelvara
