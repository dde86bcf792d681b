#pragma once

#include "files/templates/IJXFileIndexItem.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <QDialog>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;

namespace kelvara {

class TLoadMeasurementTemplateForm;

// One column of the browser: the tiles of one folder.
class TColumnControl final : public QScrollArea
{
public:
    explicit TColumnControl(QWidget *parent);
};

// One tile: a folder (arrow-shaped) or a template file, with its title and picture.
class TUserControl final : public QWidget
{
public:
    explicit TUserControl(QWidget *parent);

    IJXFileIndexItem *Item() const noexcept { return FItem.Get(); }
    void SetItem(IJXFileIndexItem *value) { FItem = value; }
    bool Selected() const noexcept { return FSelected; }
    // Fires OnSelect when it becomes selected.
    void SetSelected(bool value);
    bool IsCategory() const noexcept { return FIsCategory; }
    void SetIsCategory(bool value);
    WideString Title() const;
    void SetTitle(const WideString &value);
    void SetPicture(const QImage &image);
    // Takes the focus and selects the tile, as a click does.
    void Click();

    std::function<void(TUserControl &)> OnSelect;
    std::function<void(TUserControl &)> OnEnter;
    std::function<void(TUserControl &)> OnOpen;
    // True when the key was handled.
    std::function<bool(TUserControl &, int qtKey)> OnKey;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void Relayout();

    TComPtr<IJXFileIndexItem> FItem;
    bool FHighLight = false;
    bool FSelected = false;
    bool FIsCategory = false;
    QLabel *FCaption;
    QLabel *FPicture;
};

// The window in which the user picks a measurement template: the template index in columns
// of tiles (one column per folder level), the title and description of the focused tile at
// the right, and a check box between all templates and those the active instrument can run.
// The last choice per folder is remembered for the run; the first opening starts on the
// default path. On OK, Filename names the chosen template. Main thread.
class TLoadMeasurementTemplateForm final : public QDialog
{
public:
    explicit TLoadMeasurementTemplateForm(QWidget *owner = nullptr);
    ~TLoadMeasurementTemplateForm() override;

    // Shows the window modally through ModalWindows().
    int ShowModal();

    const WideString &Filename() const noexcept { return FFilename; }
    IJXFileIndexItem *RootItemAll() const noexcept { return FRootItemAll.Get(); }
    void SetRootItemAll(IJXFileIndexItem *value);
    IJXFileIndexItem *RootItemCompatible() const noexcept { return FRootItemCompatible.Get(); }
    void SetRootItemCompatible(IJXFileIndexItem *value);
    // The compatible root when asked for and present, else the full one.
    IJXFileIndexItem *RootItem() const noexcept;
    bool OnlyShowCompatible() const;
    void SetOnlyShowCompatible(bool value);
    double SplitterPosition() const noexcept { return FSplitterPosition; }
    void SetSplitterPosition(double value);

    QPushButton &btOK() const noexcept { return *FBtOK; }
    QPushButton &btCancel() const noexcept { return *FBtCancel; }
    QCheckBox &chkOnlyShowCompatible() const noexcept { return *FChkOnlyShowCompatible; }
    QCheckBox &chkShowAtStartup() const noexcept { return *FChkShowAtStartup; }
    QLabel &lblTitle() const noexcept { return *FLblTitle; }
    QLabel &lblDescription() const noexcept { return *FLblDescription; }
    // The open columns from the left and their tiles.
    std::int32_t ColumnCount() const noexcept { return static_cast<std::int32_t>(FColumns.size()); }
    std::vector<TUserControl *> Tiles(std::int32_t column) const;
    const std::vector<TComPtr<IJXFileIndexItem>> &SelectedItems() const noexcept
    {
        return FSelectedItems;
    }

    // What activation does: captions, the check box, and the columns rebuilt.
    void FormActivate();
    void RebuildColumns();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TColumn
    {
        TColumnControl *Control;
        std::vector<TUserControl *> Tiles;
    };

    void AddColumn(IJXFileIndexItem *node);
    void LayoutColumns();
    void FreeColumnsFrom(std::size_t index);
    std::int32_t ColumnOf(const TUserControl &tile) const;
    void TileSelected(TUserControl &tile);
    bool TileKeyDown(TUserControl &tile, int qtKey);
    void ShowItemInfo(TUserControl &tile);
    void ClickSelectedOrFirst(std::int32_t column);

    WideString FFilename;
    TComPtr<IJXFileIndexItem> FRootItemAll;
    TComPtr<IJXFileIndexItem> FRootItemCompatible;
    std::vector<TComPtr<IJXFileIndexItem>> FSelectedItems;
    double FSplitterPosition = 0.75;
    std::vector<TColumn> FColumns;
    QPushButton *FBtOK;
    QPushButton *FBtCancel;
    QCheckBox *FChkOnlyShowCompatible;
    QCheckBox *FChkShowAtStartup;
    QSplitter *FPnlMain;
    QScrollArea *FSbNavigation;
    QWidget *FColumnsHost;
    QScrollArea *FSbInfo;
    QLabel *FLblTitle;
    QLabel *FLblDescription;
    bool FRebuilding = false;
};

} // namespace kelvara
