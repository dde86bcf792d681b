/*
 * Presents a serial analyser's log and a sheet of setting boxes. FBoxes holds the boxes in the
 * order of RowLabels, and TBox values serve as indexes into it. User choices travel from
 * BoxActivated or EditedText to the analyser's panel object. ShowPanel goes the other way and
 * copies the panel's state into the boxes; the view class runs it on PanelChanged.
 */
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"

#include "common/TextTable.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "ui/base/QtTexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::int32_t SerialWindowHelpContext = 680;
constexpr std::uint32_t TextSettingsSheet = 0x10015B;
// The row labels from the source box down to the mid-level box.
constexpr std::array<std::uint32_t, 7> RowLabels{
    0x10003D, 0x1001C3, 0x1001F7, 0x1001F8, 0x1001F9, 0x1001D7, 0x1001DD};

QString Text(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
}

// The analyser's view of its window, which shows the panel as well.
class TSerialAnalyzerWindowView final
    : public TAnalyzerWindowView<TSerialAnalyzerView, TSerialAnalyzerWindow>
{
public:
    using TAnalyzerWindowView::TAnalyzerWindowView;

    void PanelChanged() override
    {
        WithForm([](TSerialAnalyzerWindow &form) { form.ShowPanel(); });
    }
};

} // namespace

TSerialAnalyzerWindow::TSerialAnalyzerWindow(TSinkSerialAnalyzer &sink)
    : TAnalyzerForm(sink, SerialWindowHelpContext, "RS232")
    , FSink(sink)
{
    BuildLogSheet([this] { FSink.Log().Clear(); }, {});
    BuildSettingsSheet();
    // Comes last because it writes to boxes that BuildSettingsSheet creates.
    ShowPanel();
}

void TSerialAnalyzerWindow::BuildSettingsSheet()
{
    auto *sheet = new QWidget(&Pages());
    auto *layout = new QVBoxLayout(sheet);
    // The row number picks both the label and the slot in FBoxes, so RowLabels and TBox must keep
    // the same order.
    for (std::size_t row = 0; row < RowLabels.size(); ++row) {
        auto *line = new QHBoxLayout();
        line->setContentsMargins(0, 2, 0, 0);
        line->addWidget(new QLabel(Text(RowLabels[row]), sheet));
        line->addStretch(1);
        auto *box = new QComboBox(sheet);
        box->setMinimumContentsLength(12);
        line->addWidget(box);
        layout->addLayout(line);
        FBoxes[row] = box;
    }
    layout->addStretch(1);
    QComboBox &bitRate = Box(bxBitRate);
    bitRate.setEditable(true);
    // The automatic entry has to stay at index 0, where EditedText looks for it; the fixed rates
    // follow, so SerialBitRates[0] sits at index 1.
    bitRate.addItem(Text(SerialAutoBitRateTextID));
    for (const std::int32_t rate : SerialBitRates) {
        bitRate.addItem(QString::number(rate));
    }
    // These items follow their table from index 0, and BoxActivated passes the bare index on, so
    // the order of the table matters.
    for (const std::uint8_t bits : SerialDataBits) {
        Box(bxDataBits).addItem(QString::number(bits));
    }
    for (const std::uint32_t id : SerialParityTextIDs) {
        Box(bxParity).addItem(Text(id));
    }
    for (const std::uint8_t bits : SerialStopBits) {
        Box(bxStopBits).addItem(QString::number(bits));
    }
    for (const std::uint32_t id : SerialSignalTypeTextIDs) {
        Box(bxSignalType).addItem(Text(id));
    }
    QComboBox &midLevel = Box(bxMidLevel);
    midLevel.setEditable(true);
    midLevel.addItem(Text(SerialAutoMidLevelTextID));
    for (std::size_t row = 0; row < FBoxes.size(); ++row) {
        const auto box = static_cast<TBox>(row);
        // The activated signal comes only from a user's choice, not from setCurrentIndex, so
        // ShowPanel does not end up here.
        connect(FBoxes[row], &QComboBox::activated, this, [this, box](int) { BoxActivated(box); });
    }
    // Only these two boxes are editable and so have a line edit; for the others lineEdit() is
    // null. The signal fires on Enter and on loss of focus.
    for (const TBox box : {bxBitRate, bxMidLevel}) {
        connect(Box(box).lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            EditedText(box);
        });
    }
    Pages().addTab(sheet, Text(TextSettingsSheet));
}

void TSerialAnalyzerWindow::ShowPanel()
{
    const TSerialAnalyzerPanel &panel = FSink.Panel();
    const TSerialAnalyzerPanelState &state = panel.State();
    for (QComboBox *box : FBoxes) {
        box->blockSignals(true);
    }
    QComboBox &source = Box(bxSource);
    // The source entries are rebuilt each time because they come from the panel; the other lists
    // stay as they were built.
    source.clear();
    for (const WideString &entry : panel.Entries()) {
        source.addItem(ToQString(entry));
    }
    source.setCurrentIndex(panel.Selected());
    // An index of 0 or more selects that entry. With -1 and the text "9600", the entry is selected
    // if the list has it; otherwise the text is placed in the edit field, which leaves the current
    // index unchanged.
    auto showEditable = [](QComboBox &box, std::int32_t index, const WideString &text) {
        if (index >= 0) {
            box.setCurrentIndex(index);
        } else {
            const int found = box.findText(ToQString(text));
            if (found >= 0) {
                box.setCurrentIndex(found);
            } else {
                box.setEditText(ToQString(text));
            }
        }
    };
    showEditable(Box(bxBitRate), state.BitRateIndex, state.BitRateText);
    Box(bxDataBits).setCurrentIndex(state.DataBitsIndex);
    Box(bxParity).setCurrentIndex(state.ParityIndex);
    Box(bxStopBits).setCurrentIndex(state.StopBitsIndex);
    Box(bxSignalType).setCurrentIndex(state.SignalTypeIndex);
    showEditable(Box(bxMidLevel), state.MidLevelIndex, state.MidLevelText);
    for (QComboBox *box : FBoxes) {
        box->blockSignals(false);
    }
}

void TSerialAnalyzerWindow::BoxActivated(TBox box)
{
    TSerialAnalyzerPanel &panel = FSink.Panel();
    const std::int32_t index = Box(box).currentIndex();
    switch (box) {
    case bxSource:
        panel.Select(index);
        break;
    case bxBitRate:
    case bxMidLevel:
        // A pick from the list is handled by its text, just like typed input; the index read above
        // is not used.
        EditedText(box);
        break;
    case bxDataBits:
        panel.DataBitsChanged(index);
        break;
    case bxParity:
        panel.ParityChanged(index);
        break;
    case bxStopBits:
        panel.StopBitsChanged(index);
        break;
    case bxSignalType:
        panel.SignalTypeChanged(index);
        break;
    }
}

void TSerialAnalyzerWindow::EditedText(TBox box)
{
    TSerialAnalyzerPanel &panel = FSink.Panel();
    const TSerialAnalyzerPanelState &state = panel.State();
    const QString text = Box(box).currentText();
    // Leaving the box without a change changes nothing.
    const QString shown =
        box == bxBitRate
            ? (state.BitRateIndex == 0 ? Box(box).itemText(0) : ToQString(state.BitRateText))
            : (state.MidLevelIndex == 0 ? Box(box).itemText(0) : ToQString(state.MidLevelText));
    if (text == shown) {
        return;
    }
    if (box == bxBitRate) {
        panel.BitRateChanged(FromQString(text));
    } else {
        panel.MidLevelChanged(FromQString(text));
    }
    // Reached only when the text differed; the boxes handled by index do not make this call.
    panel.ShowConfig();
}

std::unique_ptr<TSerialAnalyzerView> NewSerialAnalyzerWindow(TSinkSerialAnalyzer &sink)
{
    return std::make_unique<TSerialAnalyzerWindowView>(sink);
}

} // namespace kelvara
