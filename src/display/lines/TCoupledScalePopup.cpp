// The coupled scale's part of the graph's scale menu: filling it and its handlers.

#include "common/TextTable.h"
#include "common/ui/TActionMenuItem.h"
#include "display/lines/CoupledScalePopup.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TSinkLine.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/ISource.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"

#include <QAction>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_SourceNameSeparator = 0x1000B2;

// Replaces what `item` calls when clicked.
template <class F>
void OnClick(QAction *item, F handler)
{
    QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
    QObject::connect(item, &QAction::triggered, item, handler);
}

// Deletes the items of `menu` (later: one of them may be the item being handled).
void ClearMenu(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        action->deleteLater();
    }
}

} // namespace

bool TCoupledScale::IsReferenceLine(TSinkLine &line)
{
    return IsHeldDataSource(line.GetSource(0).Get());
}

void TCoupledScale::SetScalePopupMenu(TScalePopupMenu *menu)
{
    FPopup = menu;
    OnPopupMenu = [this](TPoint pos) {
        if (!FPopup) {
            return false;
        }
        ShowPopupAt(pos);
        return true;
    };
}

TScalePopupMenu *TCoupledScale::ScalePopupMenu() const
{
    return FPopup.data();
}

void TCoupledScale::ShowPopupAt(TPoint pos)
{
    if (!FPopup) {
        return;
    }
    PreparePopup();
    FPopup->popup(mapToGlobal(QPoint(pos.X + BorderWidth(), pos.Y + BorderWidth())));
}

QString TCoupledScale::LineCaption(TSinkLine &line) const
{
    QString caption;
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        if (i > 0) {
            caption += ToQString(UITexts.GetItem(JXID_SourceNameSeparator));
        }
        caption += ToQString(FGraph->SourceDisplayName(line.GetSource(i).Get()));
    }
    return caption;
}

void TCoupledScale::PreparePopup()
{
    TScalePopupMenu *menu = FPopup.data();
    if (menu == nullptr) {
        return;
    }
    const bool someLogBlock = std::any_of(FLines.begin(), FLines.end(), [](TSinkLine *line) {
        return static_cast<bool>(LogBlockOf(line->GetSource(0).Get()));
    });
    menu->FAxisType->setVisible(FGraph->GraphType() != gtXY);
    const QList<QAction *> types = menu->SubMenu(menu->FAxisType)->actions();
    types[0]->setChecked(!FLogarithmic);
    types[0]->setEnabled(!FLogarithmic || someLogBlock);
    types[1]->setChecked(FLogarithmic);
    // Without a logarithm block only the first logarithmic source makes a scale logarithmic.
    types[1]->setEnabled(FLogarithmic || LogBlocksAvailable());
    for (QAction *type : types) {
        OnClick(type, [this, type] { AxisTypeClick(TScalePopupMenu::Tag(type)); });
    }
    for (QAction *arrangement : menu->SubMenu(menu->FArrangement)->actions()) {
        OnClick(arrangement,
                [this, arrangement] { ArrangementClick(TScalePopupMenu::Tag(arrangement)); });
    }
    OnClick(menu->FDelete, [this] { DeleteClick(); });

    std::vector<TPopupLine> lines;
    for (TSinkLine *line : FLines) {
        lines.push_back({line->Visible(), IsReferenceLine(*line)});
    }
    const TPopupLineMenus model = PopupLineMenus(lines);

    if (menu->FLastPopupComponent != this || FPopupSourcesChanged) {
        FPopupSourcesChanged = false;
        menu->FLastPopupComponent = this;
        menu->FExtractLine->setEnabled(model.extractEnabled);
        menu->FDeleteLine->setEnabled(model.deleteEnabled);
        for (QAction *item :
             {menu->FLineVisible, menu->FExtractLine, menu->FDeleteLine, menu->FRefLine}) {
            ClearMenu(menu->SubMenu(item));
        }
        menu->ShowSubMenu(menu->FLineVisible, model.lineVisibleSubmenu);
        menu->FLineVisible->setCheckable(!model.lineVisibleSubmenu);
        QObject::disconnect(menu->FLineVisible, &QAction::triggered, nullptr, nullptr);
        if (!model.lineVisibleSubmenu) {
            QAction *single = menu->FLineVisible;
            OnClick(single, [this](bool checked) { LineVisibleClick(0, checked); });
        }

        // Adds the entries of one submenu, each calling `handler` with its tag.
        const auto fill = [this, menu](QAction *item,
                                       const std::vector<TPopupEntry> &entries,
                                       bool checkable,
                                       auto handler) {
            QMenu *sub = menu->SubMenu(item);
            for (const TPopupEntry &entry : entries) {
                if (entry.separator) {
                    sub->addSeparator();
                    continue;
                }
                const QString caption =
                    entry.textId != 0
                        ? ToQString(UITexts.GetItem(static_cast<std::uint32_t>(entry.textId)))
                        : LineCaption(*FLines[static_cast<std::size_t>(entry.tag)]);
                QAction *action = sub->addAction(caption);
                TScalePopupMenu::SetTag(action, entry.tag);
                action->setCheckable(checkable);
                action->setChecked(entry.checked);
                OnClick(action, [action, handler](bool checked) {
                    handler(TScalePopupMenu::Tag(action), checked);
                });
            }
        };
        fill(menu->FLineVisible, model.lineVisible, true, [this](std::int32_t tag, bool checked) {
            LineVisibleClick(tag, checked);
        });
        fill(menu->FExtractLine, model.extractLine, false, [this](std::int32_t tag, bool) {
            ExtractLineClick(tag);
        });
        fill(menu->FDeleteLine, model.deleteLine, false, [this](std::int32_t tag, bool) {
            DeleteLineClick(tag);
        });
        fill(menu->FRefLine, model.refLine, false, [this](std::int32_t tag, bool) {
            RefLineClick(tag);
        });
        menu->FRefLine->setEnabled(model.refEnabled);
        menu->ShowSubMenu(menu->FRefLine, model.refSubmenu);
        menu->FRefLine->setText(ToQString(UITexts.GetItem(static_cast<std::uint32_t>(
            model.refSubmenu ? TextReferenceSubmenu : TextReferenceItem))));
        QObject::disconnect(menu->FRefLine, &QAction::triggered, nullptr, nullptr);
        if (!model.refSubmenu) {
            const std::int32_t tag = model.refTag;
            OnClick(menu->FRefLine, [this, tag] { RefLineClick(tag); });
        }

        // The scale's own items and one item per source follow the fixed items.
        const QList<QAction *> root = menu->actions();
        for (auto it = root.begin() + root.indexOf(menu->FAxisType) + 1; it != root.end(); ++it) {
            menu->removeAction(*it);
            (*it)->deleteLater();
        }
        for (QAction *own : {static_cast<QAction *>(SetMinMaxAction()),
                             static_cast<QAction *>(SetMinMaxValAction()),
                             static_cast<QAction *>(RangeFixedAction())}) {
            TActionMenuItem *item = NewActionMenuItem(own);
            item->setParent(menu);
            menu->addAction(item);
        }
        menu->addSeparator();
        for (std::int32_t i = 0; i < SourceCount(); ++i) {
            menu->addAction(ToQString(FGraph->SourceDisplayName(GetSource(i).Get())));
        }
    } else {
        menu->FLineVisible->setChecked(model.lineVisibleChecked);
        const QList<QAction *> items = menu->SubMenu(menu->FLineVisible)->actions();
        for (QAction *item : items) {
            const std::int32_t tag = TScalePopupMenu::Tag(item);
            const auto entry =
                std::find_if(model.lineVisible.begin(),
                             model.lineVisible.end(),
                             [tag](const TPopupEntry &e) { return !e.separator && e.tag == tag; });
            if (!item->isSeparator() && entry != model.lineVisible.end()) {
                item->setChecked(entry->checked);
            }
        }
    }
    if (!model.lineVisibleSubmenu) {
        menu->FLineVisible->setChecked(model.lineVisibleChecked);
    }
}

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

void TCoupledScale::ArrangementClick(std::int32_t tag)
{
    static constexpr TBounds Arrangements[] = {{0, 1}, {-1, 1}, {0, 2}, {-3, 1}};
    if (tag >= 0 && tag < 4) {
        SetMinMax(Arrangements[tag]);
    }
}

TCoupledScale *TCoupledScale::NewScaleLikeThis()
{
    auto *scale = dynamic_cast<TCoupledScale *>(FGraph->NewScale(Position()));
    if (scale != nullptr) {
        scale->SetLogarithmic(FLogarithmic);
        scale->SetMinMax(Bounds());
    }
    return scale;
}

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
    if (FLines.size() == 1) {
        FreeWithLines();
        FGraph->InvalidateGraph();
        return;
    }
    if (tag >= 0 && static_cast<std::size_t>(tag) < FLines.size()) {
        FLines[static_cast<std::size_t>(tag)]->Free();
    } else if (tag == -2) {
        BeginUpdate();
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
        FGraph->BeginUpdate();
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            if (!IsReferenceLine(*line)) {
                FGraph->CreateRef(*line);
            }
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

void TCoupledScale::AxisTypeClick(std::int32_t tag)
{
    SetLogarithmic(tag == 1);
}

} // namespace kelvara
