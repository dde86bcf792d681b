/*
 * Runs a Qt save dialog for the data-file registry and shows the options panel of the chosen
 * filter beside the file list. RegisterSaveDataDialog hands the registry two functions: one runs
 * the dialog, the other builds a panel from a frame class name. While the dialog is open, a filter
 * change asks the registry for the matching frame, whose widget is borrowed into the options area
 * and released before the dialog is destroyed. On acceptance the chosen file and filter index go
 * back into the request; otherwise the request stays as it was.
 */
#include "files/ui/TSaveDataDialog.h"

#include "common/TextTable.h"
#include "files/ui/TFormatOptionPanels.h"
#include "ui/base/FileDialogColumns.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr int OptionsWidth = 200;
constexpr int SpacerHeight = 8;

// The file dialog's filter text: the part before "|".
QString NameFilter(const WideString &filter)
{
    return ToQString(filter.substr(0, filter.find(u'|')));
}

QWidget *WidgetOf(TCustomSaveOptionsFrame *frame)
{
    // The cast gives null both for a null frame and for a frame that has no Qt widget; the area
    // then shows just its spacer.
    auto *panel = dynamic_cast<TSaveOptionsPanel *>(frame);
    return panel != nullptr ? panel->Widget() : nullptr;
}

// The options area of one dialog: shows the registry's panel for the chosen filter and
// gives it back (no parent) when the dialog ends, so that the dialog does not free it.
class TOptionsArea
{
public:
    TOptionsArea(TDataFileFormats &registry, QFileDialog &dialog, const QStringList &filters)
        : FRegistry(registry)
        , FDialog(dialog)
        , FFilters(filters)
        , FArea(new QWidget(&dialog))
        , FLayout(new QVBoxLayout(FArea))
    {
        FArea->setObjectName("OptionsArea");
        FArea->setFixedWidth(OptionsWidth);
        FLayout->setContentsMargins(0, 0, 0, 0);
        FLayout->setSpacing(0);
        auto *spacer = new QWidget(FArea);
        spacer->setFixedHeight(SpacerHeight);
        FLayout->addWidget(spacer);
        // columnCount() is the first free column, so the area stands right of the existing ones
        // and spans every row.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            grid->addWidget(FArea, 0, grid->columnCount(), grid->rowCount(), 1);
        }
    }
    ~TOptionsArea() { Detach(); }
    TOptionsArea(const TOptionsArea &) = delete;
    TOptionsArea &operator=(const TOptionsArea &) = delete;

    void TypeChange()
    {
        // The registry counts filters from 1. A filter text that is not in the list makes indexOf
        // return -1 and so gives index 0.
        const int index = static_cast<int>(FFilters.indexOf(FDialog.selectedNameFilter())) + 1;
        QWidget *widget = WidgetOf(FRegistry.DialogTypeChange(index));
        if (widget == FShown) {
            return;
        }
        Detach();
        FShown = widget;
        if (widget != nullptr) {
            widget->setParent(FArea);
            // Position 0 keeps the panel above the spacer, and stretch 1 gives it the remaining
            // height.
            FLayout->insertWidget(0, widget, 1);
            widget->show();
        }
    }

private:
    void Detach()
    {
        if (FShown != nullptr) {
            FLayout->removeWidget(FShown);
            FShown->hide();
            // A widget still parented here would be deleted with the dialog, although its panel
            // object owns it and deletes it later.
            FShown->setParent(nullptr);
            FShown = nullptr;
        }
    }

    TDataFileFormats &FRegistry;
    QFileDialog &FDialog;
    QStringList FFilters;
    QWidget *FArea;
    QVBoxLayout *FLayout;
    // Becomes null by itself if the panel's widget is destroyed while shown, so Detach cannot
    // touch a dead widget.
    QPointer<QWidget> FShown;
};

} // namespace

TEmptySaveOptionsPanel::TEmptySaveOptionsPanel()
    : FPanel(new QWidget)
    , FGroupBox(new QGroupBox(ToQString(UITexts.GetItem(0x1001B2)), FPanel))
{
    FPanel->setObjectName("SaveOptionsPanel");
    auto *layout = new QVBoxLayout(FPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FGroupBox);
}

TEmptySaveOptionsPanel::~TEmptySaveOptionsPanel()
{
    // Also frees the group box, which is a child of FPanel.
    delete FPanel;
}

std::unique_ptr<TCustomSaveOptionsFrame> CreateSaveOptionsPanel(const std::string &frameClass)
{
    if (frameClass == "TCustomSaveOptionsFrame") {
        return std::make_unique<TEmptySaveOptionsPanel>();
    }
    return CreateFormatOptionsPanel(frameClass);
}

bool ExecuteSaveDialog(TDataFileFormats &registry, TSaveDialogRequest &request)
{
    QFileDialog dialog;
    dialog.setObjectName("SaveDataDialog");
    // The options area needs the Qt dialog's own grid layout, which a native dialog does not
    // offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    KeepFileListColumnsWhole(dialog);
    QStringList filters;
    for (const WideString &filter : request.Filters) {
        filters.append(NameFilter(filter));
    }
    dialog.setNameFilters(filters);
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size()) {
        dialog.selectNameFilter(filters.at(request.FilterIndex - 1));
    }
    if (!request.FileName.empty()) {
        dialog.selectFile(ToQString(request.FileName));
    }
    bool accepted = false;
    {
        // The inner block ends before the dialog's lifetime does, so the panel is detached while
        // the dialog's layout still exists.
        TOptionsArea area(registry, dialog, filters);
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog, [&area] { area.TypeChange(); });
        // The initial filter was selected before the signal was connected, so its panel has to be
        // requested by hand.
        area.TypeChange();
        accepted = ModalWindows().ShowModal(dialog) == mrOk && !dialog.selectedFiles().isEmpty();
        if (accepted) {
            request.FileName = FromQString(dialog.selectedFiles().constFirst());
            request.FilterIndex =
                static_cast<std::int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        }
    }
    return accepted;
}

void RegisterSaveDataDialog()
{
    SetSaveDialogRunner(&ExecuteSaveDialog);
    SetSaveOptionsFrameFactory(&CreateSaveOptionsPanel);
}

void UnregisterSaveDataDialog() noexcept
{
    SetSaveDialogRunner(nullptr);
    SetSaveOptionsFrameFactory(nullptr);
}

} // namespace kelvara
