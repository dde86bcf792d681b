/*
 * Supplies the generator's toolbar items, above all the burst-mode choice, a combo box whose list
 * follows the generator. Settings changes arrive in GeneratorSettingsChanged and either move the
 * selection or refill the list; a user's choice goes the other way through ChooseEntry, which
 * writes the mode to the generator. The list is not filled until the combo box reports that it is
 * ready, and before that a burst-mode change updates only the tool tip. AddGeneratorItems makes
 * one item per registered class and leaves out those that raise.
 */
#include "generator/ui/GeneratorItems.h"

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "generator/ui/GeneratorImageLists.h"
#include "platform/rtl/CategoryLog.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarItemStore.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyledItemDelegate>

#include <exception>
#include <string>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_BurstMode = 1049450;
// Fits the 16-pixel picture, which is drawn one pixel below the top: 1 + 16 + 1 = 18.
constexpr int EntryHeight = 18;
constexpr int DropDownCount = 10;

TGeneratorItemClassList GGeneratorItemClasses;

// Draws one entry: the background, a highlight frame when `framed`, the mode's picture at
// the left edge (greyed when disabled) and its text beside it.
void DrawBurstModeEntry(QPainter &painter,
                        const QRect &rect,
                        const QPalette &palette,
                        int mode,
                        const QString &text,
                        bool enabled,
                        bool framed)
{
    painter.fillRect(rect, palette.color(QPalette::Base));
    if (framed) {
        painter.setPen(palette.color(QPalette::Highlight));
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, so both are
        // pulled in by one to keep the frame within the entry.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    TPNGImageList &images = BurstModeImages();
    // A mode out of range, or a picture index beyond the list, leaves out the picture only; the
    // text is still drawn.
    if (mode >= 0 && mode < BurstModeCount) {
        const std::int32_t index = BurstModePictureIndex(static_cast<TBurstMode>(mode));
        if (index < images.Count()) {
            const QIcon icon(QPixmap::fromImage(images.Image(index)));
            painter.drawPixmap(rect.left(),
                               rect.top() + 1,
                               icon.pixmap(QSize(images.Width(), images.Height()),
                                           enabled ? QIcon::Normal : QIcon::Disabled));
        }
    }
    painter.setPen(palette.color(QPalette::WindowText));
    // The text starts 48 + 4 = 52 pixels from the left, with or without a picture, so the entries
    // line up.
    painter.drawText(rect.adjusted(images.Width() + 4, 2, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop,
                     text);
}

class TBurstModeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // UserRole holds the mode's number and DisplayRole its text, the pair that FillList stores
        // with addItem.
        DrawBurstModeEntry(*painter,
                           option.rect,
                           option.palette,
                           index.data(Qt::UserRole).toInt(),
                           index.data(Qt::DisplayRole).toString(),
                           option.state.testFlag(QStyle::State_Enabled),
                           option.state.testFlag(QStyle::State_Selected));
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), EntryHeight};
    }
};

// The combo box that shows its present entry drawn like the entries of its list.
class TBurstModeComboBox : public TJxSpTBXOwnerDrawComboBox
{
public:
    explicit TBurstModeComboBox(QWidget *parent = nullptr)
        : TJxSpTBXOwnerDrawComboBox(parent)
    {
        setItemDelegate(new TBurstModeDelegate(this));
    }

protected:
    void DrawCurrent(QPainter &painter, const QRect &field) override
    {
        DrawBurstModeEntry(
            painter, field, palette(), currentData().toInt(), currentText(), isEnabled(), false);
    }
};

void LogItemLeftOut(const TGeneratorItemClass &itemClass, const char *what)
{
    LogLine("devices",
            std::string("generator item ") + itemClass.ClassName + " left out: " + what);
}

} // namespace

TCustomItemGeneratorBase::TCustomItemGeneratorBase(QObject *owner)
    : TJXAction(owner)
{
    SetDisableIfNoHandler(false);
}

TCustomLabelItemGeneratorBase::TCustomLabelItemGeneratorBase(QObject *owner)
    : QWidgetAction(owner)
    , FLabel(new TJxSpTBXLabelItem)
{
    FLabel->setAlignment(Qt::AlignCenter);
    // The QWidgetAction takes ownership of its default widget, so the label is not deleted here.
    setDefaultWidget(FLabel);
}

TItemGeneratorBurstMode::TItemGeneratorBurstMode(QObject *owner)
    : TCustomControlItemGenerator(owner)
    , FCombo(new TBurstModeComboBox)
{
    QFont font = FCombo->font();
    font.setFamily(QString::fromStdString(UIFontName));
    FCombo->setFont(font);
    // The closed box is 48 + 24 = 72 pixels wide, enough for the picture but hardly for the text.
    // The drop-down list gets its own width in AdjustDropDownWidth.
    FCombo->setFixedWidth(BurstModeImages().Width() + 24);
    FCombo->setMaxVisibleItems(DropDownCount);
    SetControl(FCombo);
    setText(ToQString(UITexts.GetItem(JXID_BurstMode)));
    ImageIndex = 2;
    // A generator bound before this moment gets its list now. With FWindowReady set, later
    // burst-mode changes keep the list current.
    FCombo->OnReadyToBeFilled = [this](TJxSpTBXComboBox &) {
        FWindowReady = true;
        if (FGeneratorCurrent) {
            FillList();
        }
    };
    FCombo->OnCreateWnd = [this](TJxSpTBXComboBox &) { AdjustDropDownWidth(); };
    // Only a choice of the user: selections made here never come through this signal.
    connect(FCombo, &QComboBox::activated, this, [this](int index) { ChooseEntry(index); });
}

void TItemGeneratorBurstMode::SetGeneratorCurrent(IFGSettings *value)
{
    TCustomControlItemGenerator::SetGeneratorCurrent(value);
    // An unbound item stays visible; it is hidden only for a generator without native burst modes.
    setVisible(!FGeneratorCurrent || BurstModeNativelySupported(*FGeneratorCurrent));
}

bool TItemGeneratorBurstMode::GeneratorSettingsChanged(IFGSettings *settings,
                                                       TSettingMask changes)
{
    const bool result = TCustomControlItemGenerator::GeneratorSettingsChanged(settings, changes);
    if (!settings) {
        return result;
    }
    // Either access setting can alter the answer, so a change of one is enough to work it out
    // again for both the action and its combo box.
    if (changes.Contains(fg_index::CanRead) || changes.Contains(fg_index::CanWrite)) {
        const bool enabled = BurstModeAccessible(*settings);
        setEnabled(enabled);
        FCombo->setEnabled(enabled);
    }
    if (changes.Contains(fg_index::BurstMode)) {
        FCombo->setToolTip(ToQString(BurstModeHint(settings->GetBurstMode())));
        if (FWindowReady) {
            // With the same set of modes only the selection moves. A different set needs a new
            // list, and FillList then selects the present mode as well.
            if (settings->GetBurstModes() == FBurstModes) {
                std::int64_t modeBit = 0;
                // Read this way the mode comes as a bit, the form SelectMode compares. If the read
                // fails, the selection stays as it was.
                if (Succeeded(settings->Get(fg_index::BurstMode, modeBit))) {
                    SelectMode(modeBit);
                }
            } else {
                FillList();
            }
        }
    }
    return result;
}

void TItemGeneratorBurstMode::ChooseEntry(int index)
{
    if (!FGeneratorCurrent || index < 0 || index >= FCombo->count()) {
        return;
    }
    // The mode comes from the entry's data, because the list is built from the generator's own
    // modes and a position in it need not equal the mode's number.
    const auto mode = static_cast<TBurstMode>(FCombo->itemData(index).toInt());
    GlobalUsageStatistics().TraceValue(BurstModeTraceName, BurstModeTraceValue(mode));
    FGeneratorCurrent->SetBurstMode(mode);
}

void TItemGeneratorBurstMode::FillList()
{
    // Remembered so that GeneratorSettingsChanged can tell whether the list still fits. A
    // generator must be bound when this runs.
    FBurstModes = FGeneratorCurrent->GetBurstModes();
    FCombo->clear();
    const TBurstMode current = FGeneratorCurrent->GetBurstMode();
    for (const TBurstModeEntry &entry : BurstModeEntries(FBurstModes)) {
        FCombo->addItem(ToQString(entry.Text), static_cast<int>(entry.Mode));
        if (entry.Mode == current) {
            FCombo->setCurrentIndex(FCombo->count() - 1);
        }
    }
    AdjustDropDownWidth();
}

void TItemGeneratorBurstMode::SelectMode(std::int64_t modeBit)
{
    for (int i = 0; i < FCombo->count(); ++i) {
        // An entry with mode 3 matches the bit 1 << 3 = 8. When no entry matches, the selection is
        // left alone.
        if ((std::int64_t{1} << FCombo->itemData(i).toInt()) == modeBit) {
            FCombo->setCurrentIndex(i);
            return;
        }
    }
}

void TItemGeneratorBurstMode::AdjustDropDownWidth()
{
    const QFontMetrics metrics(FCombo->font());
    int widest = 0;
    for (int i = 0; i < FCombo->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(FCombo->itemText(i)));
    }
    // A widest text of 120 pixels gives 120 + 48 + 10 = 178: the text, the picture and a margin
    // that includes the 4-pixel gap between them.
    FCombo->view()->setMinimumWidth(widest + BurstModeImages().Width() + 10);
}

TGeneratorItemClassList &GeneratorItemClasses()
{
    return GGeneratorItemClasses;
}

void FreeGeneratorItemClasses() noexcept
{
    GGeneratorItemClasses = {};
}

void AddGeneratorItems(TToolbarItemStore &holder, IFunctionGenerator *generator)
{
    for (const TGeneratorItemClass &itemClass : GeneratorItemClasses()) {
        // Declared outside the try block so that the handler can free it. If Create itself raised,
        // it is still nil and the delete does nothing.
        QAction *item = nullptr;
        try {
            item = itemClass.Create(&holder);
            // An item without this interface is still added, just unbound, whereas CreateAction
            // turns such an action away.
            if (auto *bindable = dynamic_cast<IGeneratorItem *>(item)) {
                bindable->SetGenerator(generator);
            }
            item->setObjectName(QString::fromUtf8(itemClass.ClassName));
            // Comes last, so an item that raises while being bound has not reached the store when
            // it is deleted.
            holder.AddItem(item);
        } catch (const std::exception &e) {
            delete item;
            LogItemLeftOut(itemClass, e.what());
        }
    }
}

} // namespace kelvara
