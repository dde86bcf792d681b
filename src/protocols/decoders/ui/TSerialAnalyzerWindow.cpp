#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"

#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "ui/base/ActionImages.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::int32_t WindowHelpContext = 680;
constexpr std::int32_t WindowWidth = 340;
constexpr std::int32_t WindowHeight = 240;
constexpr std::uint32_t TextLogSheet = 0x100168;
constexpr std::uint32_t TextSettingsSheet = 0x10015B;
constexpr std::uint32_t TextClear = 0x1000D7;
constexpr std::uint32_t TextAutoScroll = 0x1001EF;
constexpr std::uint32_t TextSave = 0x1000B7;
constexpr std::uint32_t TextTextFiles = 0x1001EB;
constexpr std::uint32_t TextFormToFront = 0x1002C8;
constexpr std::uint32_t TextAlwaysOnTop = 0x1001B6;
constexpr std::int32_t PictureAlwaysOnTop = 0;
constexpr std::int32_t PictureAutoScroll = 5;
constexpr std::int32_t PictureClear = 7;
constexpr std::int32_t PictureHelp = 11;
constexpr std::int32_t PictureSave = 15;
// The row labels from the source box down to the mid-level box.
constexpr std::array<std::uint32_t, 7> RowLabels{
    0x10003D, 0x1001C3, 0x1001F7, 0x1001F8, 0x1001F9, 0x1001D7, 0x1001DD};

QString Text(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
}

// The analyser's view of its window: the form, freed when the user closes it (which ends
// the analyser) or when the analyser lets go of it. Shows the log as it grows.
class TSerialAnalyzerWindowView final : public TSerialAnalyzerView,
                                        public ISerialAnalyzerLogObserver
{
public:
    explicit TSerialAnalyzerWindowView(TSinkSerialAnalyzer &sink)
        : FSink(sink)
        , FForm(new TSerialAnalyzerWindow(sink))
    {
        FForm->OnPropertyChanged = TNotifyString(this, &TSerialAnalyzerWindowView::Changed);
        FSink.RegisterWindowItem(FForm, "FormToFront", TextFormToFront, 10000);
        FSink.RegisterWindowItem(FForm, "AlwaysOnTop", TextAlwaysOnTop, 5500);
        FSink.Log().SetObserver(this);
        TSinkSerialAnalyzer *owner = &FSink;
        FDestroyed = QObject::connect(FForm, &QObject::destroyed, [this, owner] {
            FForm = nullptr;
            owner->WindowDestroyed();
        });
    }

    ~TSerialAnalyzerWindowView() override
    {
        QObject::disconnect(FDestroyed);
        FSink.Log().SetObserver(nullptr);
        FSink.UnregisterWindowItem("FormToFront");
        FSink.UnregisterWindowItem("AlwaysOnTop");
        if (FForm) {
            FForm->OnPropertyChanged = {};
            FForm->hide();
            FForm->deleteLater();
        }
    }

    void SetCaption(const WideString &caption) override
    {
        if (FForm) {
            FForm->setWindowTitle(ToQString(caption));
        }
    }
    void Show() override
    {
        if (FForm) {
            FForm->show();
        }
    }
    TRect Bounds() const override
    {
        if (!FForm) {
            return {};
        }
        const QRect r = FForm->geometry();
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    void SetBounds(const TRect &bounds) override
    {
        if (FForm) {
            FForm->setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        }
    }
    bool AlwaysOnTop() const override { return FForm && FForm->AlwaysOnTop(); }
    void SetAlwaysOnTop(bool value) override
    {
        if (FForm) {
            FForm->SetAlwaysOnTop(value);
        }
    }
    void PanelChanged() override
    {
        if (FForm) {
            FForm->ShowPanel();
        }
    }
    void ScrollToEnd() override
    {
        if (FForm) {
            FForm->ScrollToEnd();
        }
    }
    void LinesAppended(std::size_t first) override
    {
        if (FForm) {
            FForm->AppendLines(first);
        }
    }
    void LinesCleared() override
    {
        if (FForm) {
            FForm->ClearLines();
        }
    }

private:
    void Changed(TObject * /*sender*/, std::string_view name) { FSink.WindowItemChanged(name); }

    TSinkSerialAnalyzer &FSink;
    QPointer<TSerialAnalyzerWindow> FForm;
    QMetaObject::Connection FDestroyed;
};

} // namespace

TSerialAnalyzerWindow::TSerialAnalyzerWindow(TSinkSerialAnalyzer &sink)
    : TOwnForm(nullptr)
    , FSink(sink)
    , FPages(new QTabWidget(this))
{
    setWindowTitle(ToQString(sink.WindowCaption()));
    TOwnForm::HelpContext = WindowHelpContext;
    setFont(QFont(QString::fromStdString(UIFontName), font().pointSize()));
    try {
        setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture("RS232"))));
    } catch (const Exception &) {
        // A build without the picture keeps the program's icon.
    }
    setMinimumSize(WindowWidth, WindowHeight);
    resize(WindowWidth, WindowHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPages);
    BuildLogSheet();
    BuildSettingsSheet();
    ShowPanel();
    AppendLines(0);
}

TSerialAnalyzerWindow::~TSerialAnalyzerWindow()
{
    ToolbarImageLists().Remove(FToolImages);
}

void TSerialAnalyzerWindow::BuildLogSheet()
{
    auto *sheet = new QWidget(FPages);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(sheet);
    FToolImages = new TPNGImageList(this);
    FActionImages = SetUpAnalyzerToolbar(*FToolBar, *FToolImages, this);
    FClear = CreateAction(
        *this, UITexts.GetItem(TextClear), {}, [this](TJXAction &) { FSink.Log().Clear(); });
    FAutoScroll = CreateAction(*this, UITexts.GetItem(TextAutoScroll), {}, [this](TJXAction &a) {
        FSink.SetAutoScroll(!FSink.AutoScroll());
        a.setChecked(FSink.AutoScroll());
        if (FSink.AutoScroll()) {
            ScrollToEnd();
        }
    });
    FAutoScroll->setCheckable(true);
    FAutoScroll->setChecked(FSink.AutoScroll());
    FSave = CreateAction(*this, UITexts.GetItem(TextSave), {}, [this](TJXAction &) { SaveLog(); });
    const std::pair<TJXAction *, std::int32_t> items[] = {
        {FClear, PictureClear},
        {FAutoScroll, PictureAutoScroll},
        {FSave, PictureSave},
        {&AlwaysOnTopAction(), PictureAlwaysOnTop},
        {&HelpAction(), PictureHelp},
    };
    for (const auto &[action, picture] : items) {
        action->SetImageIndex(picture);
        FToolBar->addAction(action);
        FActionImages->Add(*action);
    }
    FMemo = new QPlainTextEdit(sheet);
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(FToolBar);
    layout->addWidget(FMemo, 1);
    FPages->addTab(sheet, Text(TextLogSheet));
}

void TSerialAnalyzerWindow::BuildSettingsSheet()
{
    auto *sheet = new QWidget(FPages);
    auto *layout = new QVBoxLayout(sheet);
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
    bitRate.addItem(Text(SerialAutoBitRateTextID));
    for (const std::int32_t rate : SerialBitRates) {
        bitRate.addItem(QString::number(rate));
    }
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
        connect(FBoxes[row], &QComboBox::activated, this, [this, box](int) { BoxActivated(box); });
    }
    for (const TBox box : {bxBitRate, bxMidLevel}) {
        connect(Box(box).lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            EditedText(box);
        });
    }
    FPages->addTab(sheet, Text(TextSettingsSheet));
}

void TSerialAnalyzerWindow::ShowPanel()
{
    const TSerialAnalyzerPanel &panel = FSink.Panel();
    const TSerialAnalyzerPanelState &state = panel.State();
    for (QComboBox *box : FBoxes) {
        box->blockSignals(true);
    }
    QComboBox &source = Box(bxSource);
    source.clear();
    for (const WideString &entry : panel.Entries()) {
        source.addItem(ToQString(entry));
    }
    source.setCurrentIndex(panel.Selected());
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
    panel.ShowConfig();
}

void TSerialAnalyzerWindow::AppendLines(std::size_t first)
{
    const std::vector<WideString> &lines = FSink.Log().Lines();
    if (first >= lines.size()) {
        return;
    }
    QString text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) {
            text += QLatin1Char('\n');
        }
        text += ToQString(lines[i]);
    }
    FMemo->appendPlainText(text);
}

void TSerialAnalyzerWindow::ClearLines()
{
    FMemo->clear();
}

void TSerialAnalyzerWindow::ScrollToEnd()
{
    QScrollBar *bar = FMemo->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TSerialAnalyzerWindow::SaveLog()
{
    WideString fileName;
    const WideString filter = UITexts.GetItem(TextTextFiles) + u" (*.txt)|*.txt";
    if (!PromptForFileNameW(fileName, filter, u".txt", {}, {}, /*saveDialog=*/true)) {
        return;
    }
    FSink.Log().SaveToFile(fileName);
}

std::unique_ptr<TSerialAnalyzerView> NewSerialAnalyzerWindow(TSinkSerialAnalyzer &sink)
{
    return std::make_unique<TSerialAnalyzerWindowView>(sink);
}

} // namespace kelvara
