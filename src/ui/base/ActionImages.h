#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <utility>
#include <vector>

class QIcon;
class QToolBar;
class QWidget;

namespace kelvara {

class TJXAction;
class TJxImageList;
class TPNGImageList;

// Shows on program actions the picture of their ImageIndex from a group of image lists (a
// toolbar list and a menu list of one picture family, say). An action's icon holds the
// picture of every list, so a toolbar button draws the toolbar list's size and a menu entry
// the menu list's. The icons follow a new index (TJXAction::SetImageIndex); after a list
// changed its size, Refresh gives every action the new pictures. An index outside the lists
// shows no picture. Neither the lists nor the actions are owned; an action that goes leaves
// the group. Main thread.
class TActionImages : public QObject
{
public:
    TActionImages(std::vector<const TJxImageList *> lists, QObject *owner = nullptr);

    // The icon of picture `index`; an empty icon outside the lists.
    QIcon Icon(std::int32_t index) const;
    // Gives the action its picture now and whenever its index changes; an action added twice
    // is kept once.
    void Add(TJXAction &action);
    // Adds the program actions the widget shows (its actions and those of its tool buttons),
    // now and as they are added to it later.
    void Watch(QWidget &widget);
    void Refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddShownBy(QWidget &widget);
    void Apply(TJXAction &action, std::int32_t &shownIndex);

    std::vector<QPointer<const TJxImageList>> FLists;
    // Each action with the index its icon shows.
    std::vector<std::pair<QPointer<TJXAction>, std::int32_t>> FActions;
};

// Sets up the fixed toolbar of an analysing sink's window: `images` loads the pictures
// "ImgSinksAnalyzerPNG" and joins the toolbars' group (the caller removes it when it goes),
// the toolbar neither moves nor floats and shows pictures only. The returned pictures of the
// toolbar's actions are owned by `owner`.
TActionImages *SetUpAnalyzerToolbar(QToolBar &toolBar, TPNGImageList &images, QObject *owner);

} // namespace kelvara
