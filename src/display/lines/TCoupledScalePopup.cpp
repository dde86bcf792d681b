// The coupled scale's part of the graph's scale menu: filling it and its handlers.

#include "common/TextTable.h"
#include "display/lines/CoupledScalePopup.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TScalePopupMenuView.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "foundation/IJxInterfaceItem.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"

#include <algorithm>
#include <memory>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_SourceNameSeparator = 0x1000B2;

// The cast is unchecked: the item has to be a TScalePopupItem. A separator must be ruled out
// before its tag is read, as the last loop of PreparePopup does.
std::int32_t TagOf(const TJxMenuItemEx &item)
{
    return static_cast<const TScalePopupItem &>(item).Tag;
}

// The parent takes ownership of the new entry. The returned reference serves to set up the entry
// right after adding it and is dead once the parent is cleared or the entry removed.
TScalePopupItem &AddEntry(TJxMenuItemEx &parent, const WideString &caption, std::int32_t tag)
{
    auto entry = std::make_unique<TScalePopupItem>(std::string(), tag);
    entry->SetCaption(caption);
    return static_cast<TScalePopupItem &>(parent.Add(std::move(entry)));
}

} // namespace

// Source 0 alone decides, so a line with several sources counts as a reference as soon as its
// first source is a held one.
bool TCoupledScale::IsReferenceLine(TSinkLine &line)
{
    return IsHeldDataSource(line.GetSource(0).Get());
}

void TCoupledScale::SetScalePopup(TScalePopupMenu *menu, TScalePopupMenuView *view)
{
    FPopup = menu;
    FPopupView = view;
    // The handler reads the two fields when it runs, not the arguments of this call. A later
    // SetScalePopup with a null menu or view therefore takes effect at once: the handler answers
    // false and shows nothing.
    OnPopupMenu = [this](TPoint pos) {
        if (FPopup == nullptr || FPopupView == nullptr) {
            return false;
        }
        ShowPopupAt(pos);
        return true;
    };
}

// The menu is filled before it is shown, so its entries fit the scale's state at this opening.
// BorderWidth is added on both axes before mapping: with a border of 2, position (10, 20) maps
// from the widget point (12, 22).
void TCoupledScale::ShowPopupAt(TPoint pos)
{
    if (FPopup == nullptr || FPopupView == nullptr) {
        return;
    }
    PreparePopup();
    FPopupView->Popup(this, mapToGlobal(QPoint(pos.X + BorderWidth(), pos.Y + BorderWidth())));
}

// Joins the display names of the line's sources in order, with the separator only between two
// names: three sources give two separators, and a line without sources gives an empty caption.
WideString TCoupledScale::LineCaption(TSinkLine &line) const
{
    WideString caption;
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        if (i > 0) {
            caption += UITexts.GetItem(JXID_SourceNameSeparator);
        }
        caption += FGraph->SourceDisplayName(line.GetSource(i).Get());
    }
    return caption;
}

// Works in two layers. The axis type, the visibility of the reference item and the check marks are
// set at each opening. The submenus, captions and handlers are rebuilt only when the menu last
// served another component or the sources changed. State that can change without either of these
// events belongs outside the rebuilding block.
void TCoupledScale::PreparePopup()
{
    if (FPopup == nullptr) {
        return;
    }
    TScalePopupMenu &menu = *FPopup;
    // Entries stay in the menu after this call and can outlive the scale. The handlers hold this
    // guarded pointer instead of `this`, so a click after the scale's end does nothing.
    const QPointer<TCoupledScale> self(this);
    // Runs `handler` with the clicked entry while this scale still exists.
    const auto onClick = [self](TJxMenuItemEx &item, auto handler) {
        item.OnClick = [self, handler](TJxMenuItemEx &clicked) {
            if (self) {
                handler(*self, clicked);
            }
        };
    };

    // False for a scale without lines. It lets a logarithmic scale offer the way back to linear:
    // with no log block behind a line's first source, the linear entry is disabled.
    const bool someLogBlock = std::any_of(FLines.begin(), FLines.end(), [](TSinkLine *line) {
        return static_cast<bool>(LogBlockOf(line->GetSource(0).Get()));
    });
    TJxMenuItemEx &axisType = menu.AxisType();
    axisType.SetVisible(FGraph->GraphType() != gtXY);
    axisType.Items(0).SetChecked(!FLogarithmic);
    axisType.Items(0).SetEnabled(!FLogarithmic || someLogBlock);
    axisType.Items(1).SetChecked(FLogarithmic);
    // Without a registered logarithm block only a first logarithmic source makes a scale
    // logarithmic.
    axisType.Items(1).SetEnabled(FLogarithmic || LogBlocksAvailable());

    // The model is built in the order of FLines, so a tag of 0 or more in its entries is an index
    // into FLines. The click handlers rely on the same numbering.
    std::vector<TPopupLine> lines;
    for (TSinkLine *line : FLines) {
        lines.push_back({line->Visible(), IsReferenceLine(*line)});
    }
    const TPopupLineMenus model = PopupLineMenus(lines);

    // Offered exactly while the graph can make references, at every opening.
    menu.RefLine().SetVisible(FGraph->MakesReferences());
    if (menu.LastPopupComponent() != this || FPopupSourcesChanged) {
        FPopupSourcesChanged = false;
        menu.SetLastPopupComponent(this);
        menu.ExtractLine().SetEnabled(model.extractEnabled);
        menu.DeleteLine().SetEnabled(model.deleteEnabled);
        // The four items switch between being a submenu and being a direct command, depending on
        // the lines. Children and handler of the previous filling both have to go, or old entries
        // would double and an item that is now a submenu would keep its old command.
        for (TJxMenuItemEx *item :
             {&menu.LineVisible(), &menu.ExtractLine(), &menu.DeleteLine(), &menu.RefLine()}) {
            item->Clear();
            item->OnClick = nullptr;
        }
        if (!model.lineVisibleSubmenu) {
            onClick(menu.LineVisible(), [](TCoupledScale &scale, TJxMenuItemEx &item) {
                scale.LineVisibleClick(0, !item.Checked());
            });
        }
        // The entries of one submenu, each calling `handler` with itself.
        const auto fill = [this, &onClick](TJxMenuItemEx &parent,
                                           const std::vector<TPopupEntry> &entries,
                                           auto handler) {
            for (const TPopupEntry &entry : entries) {
                if (entry.separator) {
                    parent.AddSeparator();
                    continue;
                }
                // A textId of 0 marks an entry that stands for a line, and its tag is then the
                // index into FLines. Other entries take a fixed text, and their tag, such as -1 or
                // -2, selects a group. The line pointer is used only while filling; the handler
                // keeps just the tag.
                TSinkLine *line =
                    entry.textId == 0 ? FLines[static_cast<std::size_t>(entry.tag)] : nullptr;
                TScalePopupItem &item = AddEntry(
                    parent,
                    line != nullptr ? LineCaption(*line)
                                    : UITexts.GetItem(static_cast<std::uint32_t>(entry.textId)),
                    entry.tag);
                item.SetChecked(entry.checked);
                if (line != nullptr) {
                    item.ImageIndex = line->GetImageIndex();
                }
                onClick(item, handler);
            }
        };
        fill(menu.LineVisible(), model.lineVisible, [](TCoupledScale &scale, TJxMenuItemEx &item) {
            scale.LineVisibleClick(TagOf(item), !item.Checked());
        });
        fill(menu.ExtractLine(), model.extractLine, [](TCoupledScale &scale, TJxMenuItemEx &item) {
            scale.ExtractLineClick(TagOf(item));
        });
        fill(menu.DeleteLine(), model.deleteLine, [](TCoupledScale &scale, TJxMenuItemEx &item) {
            scale.DeleteLineClick(TagOf(item));
        });
        const auto refClick = [](TCoupledScale &scale, TJxMenuItemEx &item) {
            scale.RefLineClick(TagOf(item));
        };
        fill(menu.RefLine(), model.refLine, refClick);
        menu.RefLine().SetEnabled(model.refEnabled);
        menu.RefLine().SetCaption(UITexts.GetItem(static_cast<std::uint32_t>(
            model.refSubmenu ? TextReferenceSubmenu : TextReferenceItem)));
        if (!model.refSubmenu) {
            // The item now acts as the command itself. refClick reads the tag from the clicked
            // item, so the tag has to be put here as it is on submenu entries.
            menu.RefLine().Tag = model.refTag;
            onClick(menu.RefLine(), refClick);
        }
        onClick(menu.Delete(), [](TCoupledScale &scale, TJxMenuItemEx &) { scale.DeleteClick(); });
        // These items are fixed and not recreated, but their handlers may still lead to the scale
        // that used the menu before, so each is bound again to this one.
        for (std::int32_t i = 0; i < menu.Arrangement().Count(); ++i) {
            onClick(menu.Arrangement().Items(i), [](TCoupledScale &scale, TJxMenuItemEx &item) {
                scale.ArrangementClick(TagOf(item));
            });
        }
        for (std::int32_t i = 0; i < axisType.Count(); ++i) {
            onClick(axisType.Items(i), [](TCoupledScale &scale, TJxMenuItemEx &item) {
                scale.AxisTypeClick(TagOf(item));
            });
        }

        // The scale's own items and one item per source follow the fixed items.
        while (menu.Count() > 0 && &menu.Items(menu.Count() - 1) != &axisType) {
            menu.Remove(menu.Items(menu.Count() - 1));
        }
        for (TJXAction *own : {SetMinMaxAction(), SetMinMaxValAction(), RangeFixedAction()}) {
            TScalePopupItem &item = AddEntry(menu, FromQString(own->text()), 0);
            item.SetChecked(own->isChecked());
            // The entry copies the action's text but not its life: the guarded pointer makes a
            // click harmless once the action is gone.
            const QPointer<TJXAction> action(own);
            item.OnClick = [action](TJxMenuItemEx &) {
                if (action) {
                    action->trigger();
                }
            };
        }
        menu.AddSeparator();
        // Each source's entry holds what the source offers the user.
        for (std::int32_t i = 0; i < SourceCount(); ++i) {
            const TComPtr<ISource> source = GetSource(i);
            TScalePopupItem &item = AddEntry(menu, FGraph->SourceDisplayName(source.Get()), i);
            if (const TComPtr<IJXObject> object = Query<IJXObject>(source.Get())) {
                item.ImageIndex = object->GetImageIndex();
            }
            if (const TComPtr<IJxInterfaceItemList> items =
                    AppUIItems().GetUIItemsFor(source.Get(), this)) {
                FillMenuFromInterfaceItems(items.Get(), item, 0, WideString());
            }
        }
    }

    // The check marks of the visibility entries.
    menu.LineVisible().SetChecked(model.lineVisibleChecked);
    TJxMenuItemEx &visible = menu.LineVisible();
    // Runs also when the submenus were kept, because lines can be shown or hidden between two
    // openings. Entries are matched by tag, and IsSeparator is tested before TagOf because of its
    // unchecked cast.
    for (std::int32_t i = 0; i < visible.Count(); ++i) {
        TJxMenuItemEx &item = visible.Items(i);
        const auto entry = std::find_if(
            model.lineVisible.begin(), model.lineVisible.end(), [&item](const TPopupEntry &e) {
                return !e.separator && !item.IsSeparator() && e.tag == TagOf(item);
            });
        if (entry != model.lineVisible.end()) {
            item.SetChecked(entry->checked);
        }
    }
}

// Tag -1 means all lines, -2 the reference lines, and 0 or more one index: with three lines, tag 1
// changes the second only. The loop uses a copy of the list, and the graph is told once, after the
// last line.
void TCoupledScale::LineVisibleClick(std::int32_t tag, bool visible)
{
    const std::vector<TSinkLine *> lines = FLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool chosen = tag == -1 || (tag == -2 && IsReferenceLine(*lines[i]))
                            || tag == static_cast<std::int32_t>(i);
        if (chosen) {
            lines[i]->SetVisible(visible);
        }
    }
    FGraph->LineVisibilityChanged();
}

// The bounds are relative, with the data at 0 to 1. {-1, 1} spans 2, so the data fills the second
// half; {0, 2} puts it in the first half; {-3, 1} spans 4 and leaves it the last quarter. Other
// tags do nothing.
void TCoupledScale::ArrangementClick(std::int32_t tag)
{
    static constexpr TBounds Arrangements[] = {{0, 1}, {-1, 1}, {0, 2}, {-3, 1}};
    if (tag >= 0 && tag < 4) {
        SetMinMax(Arrangements[tag]);
    }
}

// Answers null when the graph yields no coupled scale, so callers have to test it. The relative
// range is set after the axis type, so that the copied bounds are what remains.
TCoupledScale *TCoupledScale::NewScaleLikeThis()
{
    auto *scale = dynamic_cast<TCoupledScale *>(FGraph->NewScale(Position()));
    if (scale != nullptr) {
        scale->SetLogarithmic(FLogarithmic);
        scale->SetMinMax(Bounds());
    }
    return scale;
}

// Tag -2 gathers the reference lines on one new scale. Tag -1 leaves the first line here and gives
// each other line its own scale: of A, B and C, only B and C move. A tag of 0 or more moves that
// single line. The copy keeps the indexes steady while lines are handed to other scales.
void TCoupledScale::ExtractLineClick(std::int32_t tag)
{
    const std::vector<TSinkLine *> lines = FLines;
    if (tag == -2) {
        TCoupledScale *scale = NewScaleLikeThis();
        for (TSinkLine *line : lines) {
            if (scale != nullptr && IsReferenceLine(*line)) {
                (void)scale->Connect(line);
            }
        }
    } else if (tag == -1) {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (TCoupledScale *scale = NewScaleLikeThis()) {
                (void)scale->Connect(lines[i]);
            }
        }
    } else if (tag >= 0 && static_cast<std::size_t>(tag) < lines.size()) {
        if (TCoupledScale *scale = NewScaleLikeThis()) {
            (void)scale->Connect(lines[static_cast<std::size_t>(tag)]);
        }
    }
    RepaintWithContainer();
}

void TCoupledScale::DeleteLineClick(std::int32_t tag)
{
    // With a single line the tag is not looked at: the whole scale goes with its line.
    if (FLines.size() == 1) {
        DeleteClick();
        return;
    }
    if (tag >= 0 && static_cast<std::size_t>(tag) < FLines.size()) {
        FLines[static_cast<std::size_t>(tag)]->Free();
    } else if (tag == -2) {
        BeginUpdate();
        // Walks a copy from the last line to the first, so the iteration stays valid even if
        // freeing a line takes it out of FLines.
        const std::vector<TSinkLine *> lines = FLines;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (IsReferenceLine(**it)) {
                (*it)->Free();
            }
        }
        EndUpdate();
    }
    RepaintWithContainer();
    FGraph->InvalidateGraph();
}

void TCoupledScale::RefLineClick(std::int32_t tag)
{
    if (tag == -1) {
        // The graph's bracket closes also when a copy fails.
        FGraph->BeginUpdate();
        try {
            // The copy limits the loop to the lines present at the click, so references created on
            // the way are not visited.
            const std::vector<TSinkLine *> lines = FLines;
            for (TSinkLine *line : lines) {
                if (!IsReferenceLine(*line)) {
                    FGraph->CreateRef(*line);
                }
            }
        } catch (...) {
            FGraph->EndUpdate();
            throw;
        }
        FGraph->EndUpdate();
    } else if (tag >= 0 && static_cast<std::size_t>(tag) < FLines.size()) {
        FGraph->CreateRef(*FLines[static_cast<std::size_t>(tag)]);
    }
}

void TCoupledScale::DeleteClick()
{
    FreeWithLines();
    FGraph->InvalidateGraph();
}

// Tag 1 is logarithmic and any other tag linear, which matches the two entries that PreparePopup
// checks as Items(1) and Items(0).
void TCoupledScale::AxisTypeClick(std::int32_t tag)
{
    SetLogarithmic(tag == 1);
}

} // namespace kelvara
