#pragma once

#include "app/mainwindow/logic/MainActionTable.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QObject;

namespace kelvara {

class TActionImages;
class TJXAction;
class TOwnActionManager;

// The registry of the main window's commands. Every command is one TJXAction made from its
// row of the action table (MainActionTable), so the menu bar, the toolbars and the popups all
// show the same object and a caption, short cut or state set on it shows everywhere at once.
//
// How a part of the program places its commands: TKLVMainForm::BuildActionsAndMenus first
// makes the window's own actions, then calls one routine per part that builds handlers of
// the table; each routine calls Create (or CreateWithSubActions) for its rows with its own
// handlers. The menu bar and the toolbars then show the actions that exist: a row nobody
// created is absent from every menu and toolbar, never shown enabled with nothing behind it.
//
// Short cuts go through the program's short-cut dispatch (TOwnActionManagersKeyFilter): the
// actions of menus and toolbars through the registry's own manager, the rows with a hidden
// category through the window's manager of hidden actions. Either acts only while the main
// window is in front and only while the action is enabled.
//
// Owned by the main window; the actions are owned by `owner` (the window) and live as long
// as it. Main thread.
class TMainActions
{
public:
    using THandler = std::function<void(TJXAction &)>;

    // `owner` owns the actions and the registry's short-cut manager; `hidden` lists the
    // actions without a visible item. `conditions` decide the rows' initial states.
    TMainActions(QObject &owner,
                 TOwnActionManager &hidden,
                 const TMainActionConditions &conditions);
    ~TMainActions();
    TMainActions(const TMainActions &) = delete;
    TMainActions &operator=(const TMainActions &) = delete;

    // Makes the action name[index] (index -1 for a single action) from its table row:
    // caption, picture, short cut, Tag, category and initial state; binds `handler` and
    // registers it. DisableIfNoHandler stays on, so an action made without handler stays
    // disabled. A row whose caption is mcGiven takes `caption` and `imageIndex` (-1: none).
    // Raises Exception for a name or index the table does not have and for an action made
    // twice.
    TJXAction &Create(std::string_view name, std::int32_t index, THandler handler);
    TJXAction &Create(std::string_view name,
                      std::int32_t index,
                      const WideString &caption,
                      std::int32_t imageIndex,
                      THandler handler);
    // Makes the action `name` as a parent of one sub-action per row (caption, picture in the
    // object image list, Tag, each running `handler`). The parent has no handler yet stays
    // enabled, and is visible only with at least one sub-action; with exactly one it takes
    // that one's handler and Tag and keeps no sub-actions, so a menu shows a plain command.
    TJXAction &CreateWithSubActions(std::string_view name,
                                    const std::vector<TDemoModelActionRow> &rows,
                                    THandler handler);

    // The action name[index]; nil when nobody made it.
    TJXAction *Find(std::string_view name, std::int32_t index = -1) const;
    // The indices of the made actions of an array, ascending.
    std::vector<std::int32_t> Indices(std::string_view name) const;
    // The sub-actions of a parent made by CreateWithSubActions; empty for any other action.
    std::vector<TJXAction *> SubActions(const TJXAction &parent) const;
    // The table row of an action made here; nil for any other.
    const TMainActionRow *RowOf(const TJXAction &action) const;

    TOwnActionManager &ShortCuts() const noexcept { return *FShortCuts; }

    // Where the actions take their pictures: every action made so far and from now on from
    // `images`, the sub-actions from `subActionImages` (object pictures). Either may be nil.
    void SetImages(TActionImages *images, TActionImages *subActionImages);

private:
    struct TEntry
    {
        QPointer<TJXAction> Action;
        const TMainActionRow *Row;
        std::vector<QPointer<TJXAction>> SubActions;
    };
    TJXAction &Make(const TMainActionRow &row,
                    std::int32_t index,
                    const WideString &caption,
                    std::int32_t imageIndex,
                    THandler handler);

    QObject &FOwner;
    TOwnActionManager &FHidden;
    TMainActionConditions FConditions;
    // Owned by FOwner.
    TOwnActionManager *FShortCuts;
    std::map<std::pair<std::string, std::int32_t>, TEntry> FActions;
    QPointer<TActionImages> FImages;
    QPointer<TActionImages> FSubActionImages;
};

} // namespace kelvara
