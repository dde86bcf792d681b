/*
 * Provides the tool window that shows the sink's rows, and the adapter through which the sink
 * drives it. RegisterCompressionTestWindows installs a factory; each sink then gets a view that
 * builds the form, forwards captions and data to it and reports its end back to the sink. The form
 * has no layout manager: TntFormResize places toolbar and rows by hand and has to run after any
 * change to the size, the row count or a row's minimum size.
 */
#include "processing/blocks/automotive/ui/TCompressionTestWindow.h"

#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/automotive/TSinkCompressionTest.h"
#include "ui/base/ActionImages.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TSinkToolWindow.h"
#include "ui/base/VectorPictures.h"

#include <QIcon>
#include <QPixmap>
#include <QToolBar>

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

constexpr std::int32_t PictureAlwaysOnTop = 0;
constexpr std::int32_t PictureHelp = 11;
constexpr std::int32_t HelpContext = 725;

// Caption is a text number for UITexts. Amplitude and duration use one colour for all three
// states, so only the compression row can show a warning or an error by colour.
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

// The compression test's window, hidden, with its icon, help context and three rows.
TCompressionTestWindow *MakeCompressionTestForm()
{
    auto *form = new TCompressionTestWindow();
    // Qt deletes the form when it is closed, so the view has to test its holder before each use.
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    form->HelpContext = HelpContext;
    try {
        form->setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture("snkCT"))));
    } catch (const Exception &) {
        // A build without the picture keeps the program's icon.
    }
    // The rows must exist before the loop, as GetRow gives null for an index beyond the count.
    form->SetRowCount(static_cast<std::int32_t>(Rows.size()));
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        TBarDispayRow *row = form->GetRow(static_cast<std::int32_t>(i));
        row->SetBarColor(Rows[i].Bar);
        row->SetBarColorWarning(Rows[i].Warning);
        row->SetBarColorError(Rows[i].Error);
        row->SetCaption(UITexts.GetItem(Rows[i].Caption));
    }
    // The captions have raised the minimum sizes since SetRowCount laid the rows out, so the
    // layout is done again.
    form->TntFormResize();
    return form;
}

// The sink's view of its window: the form, freed when the user closes it (which ends the
// sink) or when the sink lets go of it.
class TCompressionTestWindowView final : public TCompressionTestView
{
public:
    // The callback holds the sink by reference, so the view must not outlive it; the sink owns the
    // view and releases it in its own teardown.
    explicit TCompressionTestWindowView(TSinkCompressionTest &sink)
        : FForm(
            MakeCompressionTestForm(), sink.InterfaceItems(), [&sink] { sink.WindowDestroyed(); })
    {}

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
        // A row the form does not have is ignored.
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

    TCompressionTestWindow *Form() const noexcept { return FForm.Get(); }

private:
    TSinkToolWindow<TCompressionTestWindow> FForm;
};

} // namespace

TCustomBarDisplayWindow::TCustomBarDisplayWindow(QWidget *owner)
    : TOwnForm(owner)
    , FDefToolBar(new QToolBar(this))
    , FToolImages(new TPNGImageList(this))
    , FActionImages(nullptr)
{
    resize(300, 200);
    // Runs in the body because it needs the toolbar and the image list already built. The actions
    // join the returned list only after their image indexes are set.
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
    // The image list is still alive here, being a child that goes with the base class, so the
    // registry is not left pointing at a freed list.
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
    // A negative count is treated as 0 and removes all rows.
    value = std::max(0, value);
    while (RowCount() > value) {
        delete FRows.back();
        FRows.pop_back();
    }
    while (RowCount() < value) {
        auto *row = new TBarDispayRow(this);
        row->resize(width(), height());
        // Qt does not show a child added to an already visible parent by itself.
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
    // Also keeps the division by n below from dividing by zero.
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
    // With a toolbar 30 high and three rows of at least 50, the window cannot get lower than 180.
    // Raising the minimum can enlarge the window, so the height is read only afterwards.
    setMinimumSize(rowWidth, dock + n * rowHeight);
    const std::int32_t client = std::max(0, height() - dock);
    const std::int32_t h = client / n;
    // The first row takes what the others leave.
    std::int32_t top = dock;
    // Gives the rounding remainder to the first row: 200 pixels for three rows make h 66 and the
    // first row 68, and 68 + 66 + 66 fills the height exactly.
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
    // Sinks created from now on have no window; views already handed out stay with their sinks.
    SetCompressionTestWindowFactory(nullptr);
}

} // namespace kelvara
