/*
 * Builds the main window's actions from the rows of the action table and keeps them in a map by
 * name and index. Create checks the request, and Make sets up the action, binds its handler, hands
 * it to a short-cut manager and enters it in the map. Parents with sub-actions go through the same
 * path first and get their sub-actions attached afterwards. The lookups read the map through
 * guarded pointers, so an action that has been destroyed is treated as absent. Pictures can be set
 * before or after the actions are made.
 */
#include "app/mainwindow/TMainActions.h"

#include "common/ShortCutRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "ui/base/ActionImages.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnActionManager.h"

#include <QObject>

#include <algorithm>

namespace kelvara {

namespace {

// A negative index adds nothing: "Open" with -1 stays "Open", with 3 it becomes "Open3".
std::string ActionName(std::string_view name, std::int32_t index)
{
    std::string text(name);
    if (index >= 0) {
        text += std::to_string(index);
    }
    return text;
}

} // namespace

// The short-cut manager gets `owner` as its parent, which deletes it; the destructor here must
// not.
TMainActions::TMainActions(QObject &owner,
                           TOwnActionManager &hidden,
                           const TMainActionConditions &conditions)
    : FOwner(owner)
    , FHidden(hidden)
    , FConditions(conditions)
    , FShortCuts(new TOwnActionManager(&owner))
{}

TMainActions::~TMainActions() = default;

// For rows that carry their own caption and picture. A mcGiven row made this way gets an empty
// text and image index -1.
TJXAction &TMainActions::Create(std::string_view name, std::int32_t index, THandler handler)
{
    return Create(name, index, {}, -1, std::move(handler));
}

TJXAction &TMainActions::Create(std::string_view name,
                                std::int32_t index,
                                const WideString &caption,
                                std::int32_t imageIndex,
                                THandler handler)
{
    // Both checks come before anything is created, so an exception leaves the map and the managers
    // unchanged.
    const TMainActionRow *row = FindMainActionRow(name, index);
    if (row == nullptr) {
        throw Exception("the main window has no action " + ActionName(name, index));
    }
    if (Find(name, index) != nullptr) {
        throw Exception("the action " + ActionName(name, index) + " exists already");
    }
    return Make(*row, index, caption, imageIndex, std::move(handler));
}

TJXAction &TMainActions::Make(const TMainActionRow &row,
                              std::int32_t index,
                              const WideString &caption,
                              std::int32_t imageIndex,
                              THandler handler)
{
    auto *action = new TJXAction(&FOwner);
    action->setObjectName(QString::fromStdString(ActionName(row.Name, index)));
    if (row.Caption == TMainCaption::mcGiven) {
        action->setText(ToQString(caption));
        action->ImageIndex = imageIndex;
    } else {
        action->setText(
            ToQString(MainActionCaption(row, index, UILanguage, UITexts, EnglishTexts)));
        action->ImageIndex = row.ImageIndex;
    }
    action->Tag = MainActionTag(row, index);
    action->Category = QString::fromStdU16String(std::u16string(row.HiddenCategory));
    const TMainActionInitialState state = MainActionInitialState(row.State, index, FConditions);
    action->setCheckable(state.Checkable);
    action->setVisible(state.Visible);
    // The handler first, so that the log names the row's own reason, not a missing handler.
    action->SetOnExecute(std::move(handler));
    action->SetEnabled(state.Enabled, state.DisabledReason);
    const TShortCut shortCut = TextToShortCut(row.ShortCut);
    // An action with a hidden category is listed in FHidden even without a short cut, whereas a
    // visible one needs a manager only for its short cut.
    if (!row.HiddenCategory.empty()) {
        FHidden.AddAction(action, shortCut);
    } else if (shortCut != 0) {
        FShortCuts->AddAction(action, shortCut);
    }
    FActions[{std::string(row.Name), index}] = TEntry{action, &row, {}};
    // Covers actions made after SetImages; SetImages itself goes through those made earlier.
    if (FImages) {
        FImages->Add(*action);
    }
    return *action;
}

TJXAction &TMainActions::CreateWithSubActions(std::string_view name,
                                              const std::vector<TDemoModelActionRow> &rows,
                                              THandler handler)
{
    TJXAction &parent = Create(name, -1, nullptr);
    // The parent runs nothing itself; its sub-actions do.
    parent.SetDisableIfNoHandler(false);
    std::vector<QPointer<TJXAction>> subActions;
    for (const TDemoModelActionRow &row : rows) {
        auto *sub = new TJXAction(&FOwner);
        sub->setObjectName(parent.objectName() + QString::number(row.Tag));
        sub->setText(ToQString(row.Caption));
        sub->ImageIndex = row.ImageIndex;
        sub->Tag = row.Tag;
        sub->SetOnExecute(handler);
        subActions.emplace_back(sub);
    }
    // With one row the sub-action is deleted after its Tag is taken over, and the list is emptied
    // so that no entry is left for it. With none the parent is hidden; with two or more it stays
    // visible as their parent.
    if (subActions.size() == 1) {
        // One model: the parent is the plain command for it.
        parent.Tag = subActions.front()->Tag;
        parent.SetOnExecute(handler);
        delete subActions.front().data();
        subActions.clear();
        parent.setVisible(true);
    } else {
        parent.setVisible(!subActions.empty());
    }
    // Done after the single sub-action has been dropped, so only those that remain get a picture.
    if (FSubActionImages) {
        for (const QPointer<TJXAction> &sub : subActions) {
            FSubActionImages->Add(*sub);
        }
    }
    // Create has already made this entry, so only its list of sub-actions is filled in.
    FActions[{std::string(name), -1}].SubActions = std::move(subActions);
    return parent;
}

TJXAction *TMainActions::Find(std::string_view name, std::int32_t index) const
{
    const auto found = FActions.find({std::string(name), index});
    return found == FActions.end() ? nullptr : found->second.Action.data();
}

// The map sorts by name and then by index, which gives the ascending order without a sort. Single
// actions (index -1) and destroyed ones are left out.
std::vector<std::int32_t> TMainActions::Indices(std::string_view name) const
{
    std::vector<std::int32_t> indices;
    for (const auto &[key, entry] : FActions) {
        if (key.first == name && key.second >= 0 && entry.Action) {
            indices.push_back(key.second);
        }
    }
    return indices;
}

// The parent is found by its address, not by name, so an action that is not in the map gives an
// empty list.
std::vector<TJXAction *> TMainActions::SubActions(const TJXAction &parent) const
{
    std::vector<TJXAction *> result;
    for (const auto &[key, entry] : FActions) {
        if (entry.Action == &parent) {
            for (const QPointer<TJXAction> &sub : entry.SubActions) {
                if (sub) {
                    result.push_back(sub.data());
                }
            }
        }
    }
    return result;
}

const TMainActionRow *TMainActions::RowOf(const TJXAction &action) const
{
    for (const auto &[key, entry] : FActions) {
        if (entry.Action == &action) {
            return entry.Row;
        }
    }
    return nullptr;
}

// Passing null removes nothing from existing actions; it only means that no pictures are added,
// now or for later actions.
void TMainActions::SetImages(TActionImages *images, TActionImages *subActionImages)
{
    FImages = images;
    FSubActionImages = subActionImages;
    for (const auto &[key, entry] : FActions) {
        if (entry.Action && images != nullptr) {
            images->Add(*entry.Action);
        }
        for (const QPointer<TJXAction> &sub : entry.SubActions) {
            if (sub && subActionImages != nullptr) {
                subActionImages->Add(*sub);
            }
        }
    }
}

} // namespace kelvara
