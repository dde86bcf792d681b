/*
 * Edits a set of standard measurements as a list of check boxes and carries it between the ini and
 * a program-wide default. Loading fills FMeasurements and ticks the rows from it; a click goes the
 * other way, from row to set, and then recomputes the modified and can-apply states. Those states
 * compare the edited set with the loaded one (Original) and the applied one (Current). The two
 * classes at the end supply only a TStdMeasurementsKind and an object name.
 */
#include "ui/settings/ui/TStdMeasurementsFrame.h"

#include "common/TextTable.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/StdMeasurementSettings.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"
#include "display/meters/TSinkMeter.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/StdMeasurementSets.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvara {

namespace {

QIcon MeasurementPicture(std::size_t ordinal)
{
    const TJxImageList &list = MeasurementImages();
    const std::int32_t index = StdMeasurementImageIndex[ordinal];
    // A measurement whose index is negative or past the end of the list gets a row without a
    // picture.
    return index >= 0 && index < list.Count() ? QIcon(QPixmap::fromImage(list.Image(index)))
                                              : QIcon();
}

} // namespace

TStdMeasurementsFrame::TStdMeasurementsFrame(QWidget *owner, const TStdMeasurementsKind &kind)
    : TSettingsFrame(owner)
    , FKind(kind)
{
    SetHelpContext(kind.HelpContext);
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    lvMeasurements = new QTreeWidget(page);
    lvMeasurements->setObjectName(QStringLiteral("lvMeasurements"));
    lvMeasurements->setColumnCount(1);
    lvMeasurements->setHeaderLabels({ToQString(UITexts.GetItem(0x100037))});
    lvMeasurements->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvMeasurements->setRootIsDecorated(false);
    lvMeasurements->setIconSize(QSize(16, 16));
    for (std::size_t i = 0; i < StdMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        if (FKind.NotAllowed.Contains(m)) {
            continue;
        }
        auto *item = new QTreeWidgetItem(lvMeasurements);
        item->setText(0, ToQString(StdMeasurementCaption(m)));
        item->setIcon(0, MeasurementPicture(i));
        // The row carries its ordinal because skipped measurements shift the rows: were ordinal 0
        // not allowed, row 0 would stand for ordinal 1.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    layout->addWidget(lvMeasurements);
    // Connected only after the rows are filled, since setting their texts and check states emits
    // itemChanged as well.
    connect(lvMeasurements, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int) { lvMeasurementsChange(item); });
}

void TStdMeasurementsFrame::ShowMeasurements()
{
    // Setting a check state emits itemChanged; the flag keeps lvMeasurementsChange from taking
    // this for a click and recomputing the page state row by row.
    FShowing = true;
    for (int row = 0; row < lvMeasurements->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = lvMeasurements->topLevelItem(row);
        const auto m = static_cast<TStdMeasurement>(item->data(0, Qt::UserRole).toInt());
        item->setCheckState(0, FMeasurements.Contains(m) ? Qt::Checked : Qt::Unchecked);
    }
    FShowing = false;
}

void TStdMeasurementsFrame::lvMeasurementsChange(QTreeWidgetItem *item)
{
    if (FShowing || !item) {
        return;
    }
    const auto m = static_cast<TStdMeasurement>(item->data(0, Qt::UserRole).toInt());
    if (item->checkState(0) == Qt::Checked) {
        FMeasurements.Include(m);
    } else {
        FMeasurements.Exclude(m);
    }
    DoReset();
}

void TStdMeasurementsFrame::DoReset()
{
    // Example: with {A} loaded and {A, B} applied, the page is modified but has nothing to apply.
    // Unticking B then makes it unmodified, yet able to apply.
    SetModified(FMeasurements != FLoadedMeasurements.Original);
    SetCanApply(FMeasurements != FLoadedMeasurements.Current);
}

void TStdMeasurementsFrame::DoLoad(TMemIniFile *ini)
{
    // Without an ini an empty one is read, so that the set comes from FKind.Default.
    TMemIniFile empty;
    FMeasurements = ReadStdMeasurements(ini ? *ini : empty, FKind.IniSection, FKind.Default);
    FLoadedMeasurements.Loaded(FMeasurements, IsResetting());
    ShowMeasurements();
}

void TStdMeasurementsFrame::DoSave(TMemIniFile *ini)
{
    if (ini) {
        WriteStdMeasurements(*ini, FKind.IniSection, FMeasurements, FKind.NotAllowed);
    }
}

void TStdMeasurementsFrame::Apply()
{
    if (FKind.SetProgramDefault) {
        FKind.SetProgramDefault(FMeasurements);
    }
    FLoadedMeasurements.Current = FMeasurements;
    TSettingsFrame::Apply();
}

void TStdMeasurementsFrame::Cancel()
{
    // The loaded set must be in place first, because Apply takes its set from FMeasurements. A set
    // applied earlier is thereby replaced in the program default too.
    FMeasurements = FLoadedMeasurements.Original;
    Apply();
    TSettingsFrame::Cancel();
}

TMeterStdMeasurementsFrame::TMeterStdMeasurementsFrame(QWidget *owner)
    : TStdMeasurementsFrame(owner,
                            {MeterMeasurementsSection,
                             MeterMeasurementsDefault,
                             MeterMeasurementsNotAllowed,
                             /*helpContext=*/796,
                             &SetDefaultMeterStdMeasurements})
{
    setObjectName(QStringLiteral("TMeterStdMeasurementsFrame"));
}

TCursorWindowStdMeasurementsFrame::TCursorWindowStdMeasurementsFrame(QWidget *owner)
    : TStdMeasurementsFrame(owner,
                            {CursorMeasurementsSection,
                             CursorMeasurementsDefault,
                             {},
                             /*helpContext=*/793,
                             &SetDefaultCursorStdMeasurements})
{
    setObjectName(QStringLiteral("TCursorWindowStdMeasurementsFrame"));
}

} // namespace kelvara
