#pragma once

#include "ui/base/OwnToolbarLayout.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QWidgetAction>

#include <functional>
#include <vector>

class QPainter;

namespace kelvara {

// A widget of class TBase whose width never shrinks: a caption that gets shorter keeps the
// width, a longer one widens it.
template <class TBase>
class TNoShrinkWidget : public TBase
{
public:
    using TBase::TBase;

    QSize sizeHint() const override
    {
        QSize size = TBase::sizeHint();
        size.setWidth(FWidth.Apply(size.width()));
        return size;
    }

private:
    mutable TNoShrinkWidth FWidth;
};

// A toolbar button whose width never shrinks.
class TSpTBXItemViewerNoShrink : public TNoShrinkWidget<QToolButton>
{
public:
    using TNoShrinkWidget::TNoShrinkWidget;
};

// A label item with its caption centred and a width that never shrinks.
// Beside another text of its toolbar it keeps the margin of ToolbarTextMargins, with a gap
// of two spaces of its font.
class TJxSpTBXLabelItem : public TNoShrinkWidget<QLabel>
{
public:
    explicit TJxSpTBXLabelItem(QWidget *parent = nullptr);

    TToolbarTextNeighbours TextNeighbours() const noexcept { return FTextNeighbours; }
    void SetTextNeighbours(TToolbarTextNeighbours value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void UpdateMargins();

    TToolbarTextNeighbours FTextNeighbours;
};

// Tells every label item of `items` (a toolbar, in the order of its items) which of its
// neighbours are texts, so that no two texts run together.
void JoinToolbarTexts(QWidget &items);

// A borderless panel that tells its owner about a new parent or font, never while it is
// being destroyed.
class TJxSpTBXPanel : public QFrame
{
public:
    explicit TJxSpTBXPanel(QWidget *parent = nullptr);
    ~TJxSpTBXPanel() override;

    std::function<void(TJxSpTBXPanel &)> OnParentChanged;
    std::function<void(TJxSpTBXPanel &)> OnFontChanged;

protected:
    void changeEvent(QEvent *event) override;

private:
    bool FDestroying = false;
};

// A toolbar item showing a column of labels on a borderless panel. Subclasses call
// SetLabelCount once and set the texts between BeginUpdate and EndUpdate, so that the
// panel is resized once. Clicks and context requests report the label's index (-1 for
// the panel outside every label) and, for context requests, the position in panel
// coordinates.
class TCustomPanelItem : public QWidgetAction
{
public:
    explicit TCustomPanelItem(QObject *parent = nullptr);

    void SetLabelCount(std::int32_t count);
    std::int32_t LabelCount() const noexcept { return static_cast<std::int32_t>(FLabels.size()); }
    void SetLabelText(std::int32_t index, const QString &text);
    void BeginUpdate() noexcept { FLayout.BeginUpdate(); }
    void EndUpdate() { FLayout.EndUpdate(); }

    TJxSpTBXPanel &Panel() const noexcept { return *FPanel; }
    QLabel &Label(std::int32_t index) const { return *FLabels.at(static_cast<std::size_t>(index)); }

    std::function<void(TCustomPanelItem &, std::int32_t index)> OnLabelClick;
    // Sets `handled` to keep the default context menu away.
    std::function<void(TCustomPanelItem &, std::int32_t index, QPoint panelPos, bool &handled)>
        OnLabelContextPopup;

protected:
    // Resizes the panel to its labels.
    virtual void UpdateBounds();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PanelChanged();
    void ReadLabelSizes();

    TJxSpTBXPanel *FPanel;
    std::vector<QLabel *> FLabels;
    TPanelItemLayout FLayout;
};

// A separator item: a line between toolbar items, or with Blank a gap of the same width
// without a line. In a menu it is a separator line.
class TSpTBXSeparatorItem : public QWidgetAction
{
public:
    explicit TSpTBXSeparatorItem(QObject *parent = nullptr);

    bool Blank() const noexcept { return FBlank; }
    void SetBlank(bool value);

protected:
    QWidget *createWidget(QWidget *parent) override;

private:
    bool FBlank = false;
};

// A combo box that tells its owner when its list can be filled: OnReadyToBeFilled once,
// when it is first shown; OnCreateWnd then and whenever it is shown again after a change
// of parent.
class TJxSpTBXComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    std::function<void(TJxSpTBXComboBox &)> OnReadyToBeFilled;
    std::function<void(TJxSpTBXComboBox &)> OnCreateWnd;

protected:
    bool event(QEvent *event) override;

private:
    bool FWindowCreated = false;
    bool FCreateWndDue = true;
};

// A toolbar combo box that draws its present entry itself: the frame and button as the
// style draws them, then DrawCurrent into the edit field while an entry is selected.
class TJxSpTBXOwnerDrawComboBox : public TJxSpTBXComboBox
{
public:
    using TJxSpTBXComboBox::TJxSpTBXComboBox;

protected:
    virtual void DrawCurrent(QPainter &painter, const QRect &field) = 0;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kelvara
