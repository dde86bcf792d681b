/*
 * Checks the popup menu of a scale on two levels: first the model alone, item by item, then the Qt
 * menu that the view shows for it. Both tests fill the text tables before they create the model,
 * because its captions come from the catalogue. The second test also covers the order of opening:
 * the view's handler may still change the model, and the actions must show that change.
 */
#include "display/lines/TScalePopupMenu.h"

#include "display/lines/TScalePopupMenuView.h"
#include "support/CatalogueTexts.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TScalePopupMenu, FixedItemsInOrderWithNamesStatesAndNoHandlers)
{
    test::FillTextTablesFromCatalogue();
    TScalePopupMenu menu;
    struct Row
    {
        TScalePopupItem *item;
        std::uint32_t caption;
        std::string name;
        bool checked, enabled;
    };
    // The rows stand in menu order, so the row index is also the item index. The two line commands
    // start disabled; the view test below relies on that for DeleteLine.
    const Row rows[] = {
        {&menu.LineVisible(), 0x100317, "LineVisible", true, true},
        {&menu.Arrangement(), 0x100408, "Arrange", false, true},
        {&menu.ExtractLine(), 0x1000E0, "ExtractLine", false, false},
        {&menu.DeleteLine(), 0x1000E1, "DeleteLine", false, false},
        {&menu.RefLine(), 0x1002FD, "ReferenceLine", false, true},
        {&menu.Delete(), 0x1000E2, "DeleteAxis", false, true},
        {&menu.AxisType(), 0x1000AF, "AxisType", false, true},
    };
    ASSERT_EQ(menu.Count(), 7);
    for (std::int32_t i = 0; i < 7; ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        // Comparing addresses proves that the named accessor and the indexed access give the same
        // object, not two items that look alike.
        EXPECT_EQ(&menu.Items(i), row.item);
        EXPECT_EQ(row.item->Name(), row.name);
        // Without this check, a text table left empty could make the next comparison pass with two
        // empty strings.
        EXPECT_FALSE(row.item->Caption().empty());
        EXPECT_EQ(row.item->Caption(), UITexts.GetItem(row.caption));
        EXPECT_EQ(row.item->Checked(), row.checked);
        EXPECT_EQ(row.item->Enabled(), row.enabled);
        EXPECT_FALSE(row.item->OnClick);
    }

    const TScalePopupItem &arrange = menu.Arrangement();
    ASSERT_EQ(arrange.Count(), 4);
    // Two entries share the ratio 1:2, so only the catalogue text in brackets tells them apart.
    const WideString captions[] = {u"1:1",
                                   u"1:2 (" + UITexts.GetItem(0x100113) + u")",
                                   u"1:2 (" + UITexts.GetItem(0x100114) + u")",
                                   u"1:4"};
    for (std::int32_t tag = 0; tag < 4; ++tag) {
        const auto &item = static_cast<const TScalePopupItem &>(arrange.Items(tag));
        EXPECT_EQ(item.Caption(), captions[tag]);
        // The tag equals the position in the submenu, 0 to 3, so a handler can tell the choices
        // apart without reading captions.
        EXPECT_EQ(item.Tag, tag);
        EXPECT_TRUE(item.Enabled());
        EXPECT_FALSE(item.Checked() || item.RadioItem());
    }

    const TScalePopupItem &axis = menu.AxisType();
    ASSERT_EQ(axis.Count(), 2);
    for (std::int32_t tag = 0; tag < 2; ++tag) {
        const auto &item = static_cast<const TScalePopupItem &>(axis.Items(tag));
        EXPECT_EQ(item.Caption(), UITexts.GetItem(tag == 0 ? 0x1000B0 : 0x1000B1));
        EXPECT_EQ(item.Tag, tag);
        EXPECT_TRUE(item.RadioItem());
        EXPECT_EQ(item.GroupIndex, 1);
        EXPECT_EQ(item.Checked(), tag == 0);
    }
    // Radio items of one group: choosing logarithmic unchecks linear.
    axis.Items(1).SetChecked(true);
    EXPECT_FALSE(axis.Items(0).Checked());
    EXPECT_EQ(menu.LastPopupComponent(), nullptr);
}

TEST(TScalePopupMenuView, OpeningPreparesThenShowsHotKeysPerLevel)
{
    test::FillTextTablesFromCatalogue();
    QWidget owner;
    TScalePopupMenu model;
    TScalePopupMenuView view(model, &owner);
    std::int32_t prepared = 0;
    view.OnPopup = [&](TCustomScale *) {
        ++prepared;
        // DeleteLine starts disabled in the model, so an enabled action at index 3 shows that the
        // handler's change reached the Qt menu.
        model.DeleteLine().SetEnabled(true);
    };
    view.Popup(nullptr, QPoint(0, 0));
    EXPECT_EQ(prepared, 1);
    const QList<QAction *> actions = view.Menu()->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_TRUE(actions[3]->isEnabled());
    QSet<QChar> keys;
    for (QAction *action : actions) {
        // The hot key is the character after the first ampersand. Lower case makes F and f count
        // as one key, so seven entries in the set mean seven distinct keys.
        const qsizetype amp = action->text().indexOf(u'&');
        ASSERT_GE(amp, 0) << action->text().toStdString();
        keys.insert(action->text().at(amp + 1).toLower());
    }
    EXPECT_EQ(keys.size(), 7);
    const QMenu *arrange = actions[1]->menu();
    ASSERT_NE(arrange, nullptr);
    // The submenu assigns its keys independently of the main menu: its first entry takes the digit
    // 1 of its own caption.
    EXPECT_EQ(arrange->actions().at(0)->text(), QString("&1:1"));
    view.Menu()->hide();
}

} // namespace
} // namespace kelvara
