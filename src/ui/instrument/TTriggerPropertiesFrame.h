#pragma once

#include "platform/rtl/TRect.h"
#include "ui/instrument/core/TTriggerProperties.h"
#include "ui/instrument/core/TriggerDiagram.h"

#include <QFrame>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace kelvara {

class TTriggerSymbolBox;

// The editor of one trigger input: the list of kinds it offers on the left, the large
// diagram of the chosen kind in the middle with the level and hysteresis boxes at the
// heights they refer to, and an explanation picture and description. The values live in
// Properties(); the frame shows them and hands the user's edits to it. A binder fills the
// properties and writes them back on their OnChanged. Window code: the rules are in
// TTriggerProperties and TriggerDiagram.
class TTriggerPropertiesFrame : public QFrame
{
public:
    explicit TTriggerPropertiesFrame(QWidget *parent = nullptr);
    ~TTriggerPropertiesFrame() override;

    TTriggerProperties &Properties() noexcept { return FProps; }

    // The controls, for the binder's windows and for tests.
    QListWidget *KindList() const noexcept { return FKindList; }
    QWidget *ValuePanel(TTriggerValue which) const noexcept;
    // The caption left of a value's edit box; every value has one.
    QLabel *ValueLabel(TTriggerValue which) const noexcept;
    QLineEdit *ValueEdit(TTriggerValue which) const noexcept;
    QToolButton *StepButton(TTriggerValue which, bool up) const noexcept;
    QWidget *ConditionPanel() const noexcept { return FConditionPanel; }
    QComboBox *ConditionList() const noexcept { return FConditionList; }
    QToolButton *LockButton() const noexcept { return FLock; }
    QCheckBox *AutoLevelCheck() const noexcept { return FAutoLevel; }
    QCheckBox *AutoHysteresisCheck() const noexcept { return FAutoHysteresis; }
    QLabel *Description() const noexcept { return FDescription; }
    QLabel *ExplanationPicture() const noexcept { return FPicture; }
    QLabel *FrequencyLabel(bool second) const noexcept;
    QWidget *SymbolBox() const noexcept;
    // The symbol rectangle in the symbol box, where a double click selects the opposite kind.
    TRect SymbolRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TValueRow
    {
        QWidget *Panel = nullptr;
        QLabel *Label = nullptr;
        QLineEdit *Edit = nullptr;
        QToolButton *Down = nullptr;
        QToolButton *Up = nullptr;
        QLabel *Inverse = nullptr;
    };

    friend class TTriggerSymbolBox;

    void CreateRow(TTriggerValue which, std::uint32_t caption, std::int32_t helpContext);
    TValueRow &Row(TTriggerValue which) noexcept
    {
        return FRows[static_cast<std::size_t>(which)];
    }
    void LeaveEdit(TTriggerValue which);
    void Refresh();
    void RefreshKinds();
    void RefreshConditions();
    void RefreshExplanation();
    void PlaceRows();
    void PaintSymbol(QWidget &box);
    void SymbolDoubleClicked(TPoint at);

    TTriggerProperties FProps;
    TTriggerControlSizes FSizes;
    std::array<TValueRow, 8> FRows{};
    QListWidget *FKindList = nullptr;
    QWidget *FMain = nullptr;
    QLabel *FDescription = nullptr;
    TTriggerSymbolBox *FSymbol = nullptr;
    QWidget *FConditionPanel = nullptr;
    QLabel *FConditionLabel = nullptr;
    QComboBox *FConditionList = nullptr;
    QCheckBox *FAutoLevel = nullptr;
    QCheckBox *FAutoHysteresis = nullptr;
    QToolButton *FLock = nullptr;
    QWidget *FRight = nullptr;
    QLabel *FPicture = nullptr;
    TTriggerKinds FShownKinds;
    TTriggerConditions FShownConditions;
    std::string FShownSuffix;
    bool FFilling = false;
    bool FFirstKinds = true;
    bool FFirstConditions = true;
};

} // namespace kelvara
