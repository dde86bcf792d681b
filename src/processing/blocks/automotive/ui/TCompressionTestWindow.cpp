#include "processing/blocks/automotive/ui/TCompressionTestWindow.h"

#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/automotive/TSinkCompressionTest.h"
#include "ui/base/ActionImages.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

constexpr std::int32_t PictureAlwaysOnTop = 0;
constexpr std::int32_t PictureHelp = 11;
constexpr std::int32_t HelpContext = 725;
constexpr std::uint32_t TextFormToFront = 0x1002C8;
// The program's wording of the always-on-top switch, as every tool window shows it.
constexpr std::uint32_t TextAlwaysOnTop = 0x1001B6;

struct TRowLook
{
    std::uint32_t Caption;
    TColor Bar, Warning, Error;
};

// Amplitude, duration, compression.
constexpr std::array<TRowLook, 3> Rows{{
    {0x100100, 0x800000, 0x800000, 0x800000},
    {0x1002AE, 0x800080, 0x800080, 0x800080},
    {0x1002AD, 0x008000, 0x0080FF, 0x0000FF},
}};

// The sink's view of its window: the form, freed when the user closes it (which ends the
// sink) or when the sink lets go of it.
class TCompressionTestWindowView final : public TCompressionTestView
{
public:
    explicit TCompressionTestWindowView(TSinkCompressionTest &sink)
        : FSink(sink)
        , FForm(new TCompressionTestWindow())
    {
        FForm->setAttribute(Qt::WA_DeleteOnClose, true);
        FForm->HelpContext = HelpContext;
        try {
            FForm->setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture("snkCT"))));
        } catch (const Exception &) {
            // A build without the picture keeps the program's icon.
        }
        FForm->SetRowCount(static_cast<std::int32_t>(Rows.size()));
        for (std::size_t i = 0; i < Rows.size(); ++i) {
            TBarDispayRow *row = FForm->GetRow(static_cast<std::int32_t>(i));
            row->SetBarColor(Rows[i].Bar);
            row->SetBarColorWarning(Rows[i].Warning);
            row->SetBarColorError(Rows[i].Error);
            row->SetCaption(UITexts.GetItem(Rows[i].Caption));
        }
        FForm->TntFormResize();
        FForm->OnPropertyChanged = TNotifyString(this, &TCompressionTestWindowView::Changed);
        FSink.RegisterWindowItem(FForm, "FormToFront", TextFormToFront, 10000);
        FSink.RegisterWindowItem(FForm, "AlwaysOnTop", TextAlwaysOnTop, 5500);
        TSinkCompressionTest *owner = &FSink;
        FDestroyed = QObject::connect(FForm, &QObject::destroyed, [this, owner] {
            FForm = nullptr;
            owner->WindowDestroyed();
        });
    }

    ~TCompressionTestWindowView() override
    {
        QObject::disconnect(FDestroyed);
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
            FForm->setWindowTitle(QString::fromStdU16String(caption));
        }
    }
    bool IsShown() const override { return FForm && FForm->isVisible(); }
    void Show() override
    {
        if (FForm) {
            FForm->show();
        }
    }
    void SetRowData(std::int32_t row, IJXData *data) override
    {
        if (FForm && FForm->GetRow(row)) {
            FForm->GetRow(row)->SetData(data);
        }
    }
    void Realign() override
    {
        if (FForm) {
            FForm->TntFormResize();
        }
    }

    TCompressionTestWindow *Form() const noexcept { return FForm; }

private:
    void Changed(TObject * /*sender*/, std::string_view name) { FSink.WindowItemChanged(name); }

    TSinkCompressionTest &FSink;
    QPointer<TCompressionTestWindow> FForm;
    QMetaObject::Connection FDestroyed;
};

} // namespace

TCustomBarDisplayWindow::TCustomBarDisplayWindow(QWidget *owner)
    : TOwnForm(owner)
    , FDefToolBar(new QToolBar(this))
    , FToolImages(new TPNGImageList(this))
    , FActionImages(nullptr)
{
    resize(300, 200);
    FActionImages = SetUpAnalyzerToolbar(*FDefToolBar, *FToolImages, this);
    AlwaysOnTopAction().SetImageIndex(PictureAlwaysOnTop);
    HelpAction().SetImageIndex(PictureHelp);
    FDefToolBar->addAction(&AlwaysOnTopAction());
    FDefToolBar->addAction(&HelpAction());
    FActionImages->Add(AlwaysOnTopAction());
    FActionImages->Add(HelpAction());
}

TCustomBarDisplayWindow::~TCustomBarDisplayWindow()
{
    ToolbarImageLists().Remove(FToolImages);
}

TBarDispayRow *TCustomBarDisplayWindow::GetRow(std::int32_t index) const
{
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    return FRows[static_cast<std::size_t>(index)];
}

void TCustomBarDisplayWindow::SetRowCount(std::int32_t value)
{
    value = std::max(0, value);
    while (RowCount() > value) {
        delete FRows.back();
        FRows.pop_back();
    }
    while (RowCount() < value) {
        auto *row = new TBarDispayRow(this);
        row->resize(width(), height());
        row->show();
        FRows.push_back(row);
    }
    TntFormResize();
}

void TCustomBarDisplayWindow::TntFormResize()
{
    const std::int32_t dock = FDefToolBar->sizeHint().height();
    FDefToolBar->setGeometry(0, 0, width(), dock);
    const std::int32_t n = RowCount();
    if (n == 0) {
        return;
    }
    // The window keeps room for every row at its minimum size.
    std::int32_t rowWidth = 0;
    std::int32_t rowHeight = 0;
    for (const TBarDispayRow *row : FRows) {
        rowWidth = std::max(rowWidth, row->minimumWidth());
        rowHeight = std::max(rowHeight, row->minimumHeight());
    }
    setMinimumSize(rowWidth, dock + n * rowHeight);
    const std::int32_t client = std::max(0, height() - dock);
    const std::int32_t h = client / n;
    // The first row takes what the others leave.
    std::int32_t top = dock;
    std::int32_t next = client - (n - 1) * h;
    for (TBarDispayRow *row : FRows) {
        row->setGeometry(0, top, width(), next);
        top += next;
        next = h;
    }
}

void TCustomBarDisplayWindow::resizeEvent(QResizeEvent *event)
{
    TOwnForm::resizeEvent(event);
    TntFormResize();
}

void RegisterCompressionTestWindows()
{
    SetCompressionTestWindowFactory(
        [](TSinkCompressionTest &sink) -> std::unique_ptr<TCompressionTestView> {
            return std::make_unique<TCompressionTestWindowView>(sink);
        });
}

void UnregisterCompressionTestWindows() noexcept
{
    SetCompressionTestWindowFactory(nullptr);
}

} // namespace kelvara
