#include "display/lines/TScalePopupMenu.h"

#include "common/TextTable.h"
<<<<<<< HEAD
#include "ui/base/QtTexts.h"

#include <QAction>
#include <QActionGroup>
=======
#include "display/lines/TCustomScale.h"

#include <memory>
#include <utility>
>>>>>>> issue-48

namespace kelvara {

namespace {

<<<<<<< HEAD
constexpr std::uint32_t JXID_LineVisible = 0x100317;
constexpr std::uint32_t JXID_Arrangement = 0x100408;
constexpr std::uint32_t JXID_UpperHalf = 0x100113;
constexpr std::uint32_t JXID_LowerHalf = 0x100114;
constexpr std::uint32_t JXID_ExtractLine = 0x1000E0;
constexpr std::uint32_t JXID_DeleteLine = 0x1000E1;
constexpr std::uint32_t JXID_ReferenceLine = 0x1002FD;
constexpr std::uint32_t JXID_DeleteAxis = 0x1000E2;
constexpr std::uint32_t JXID_AxisType = 0x1000AF;
constexpr std::uint32_t JXID_Linear = 0x1000B0;
constexpr std::uint32_t JXID_Logarithmic = 0x1000B1;

QString Text(std::uint32_t id)
{
    return ToQString(UITexts.GetItem(id));
=======
TScalePopupItem &
AddItem(TJxMenuItemEx &parent, std::string name, const WideString &caption, std::int32_t tag = 0)
{
    auto item = std::make_unique<TScalePopupItem>(std::move(name), tag);
    item->SetCaption(caption);
    return static_cast<TScalePopupItem &>(parent.Add(std::move(item)));
>>>>>>> issue-48
}

} // namespace

<<<<<<< HEAD
TScalePopupMenu::TScalePopupMenu(QWidget *parent)
    : QMenu(parent)
{
    const auto item = [this](std::uint32_t caption, const char *name, bool hasMenu) {
        auto *action = new QAction(Text(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Items"));
        action->setProperty("subMenu", QVariant::fromValue(static_cast<QObject *>(menu)));
        if (hasMenu) {
            action->setMenu(menu);
        }
        addAction(action);
        return action;
    };
    FLineVisible = item(JXID_LineVisible, "LineVisible", false);
    FLineVisible->setCheckable(true);
    FLineVisible->setChecked(true);
    FArrangement = item(JXID_Arrangement, "Arrange", true);
    FExtractLine = item(JXID_ExtractLine, "ExtractLine", true);
    FExtractLine->setEnabled(false);
    FDeleteLine = item(JXID_DeleteLine, "DeleteLine", true);
    FDeleteLine->setEnabled(false);
    FRefLine = item(JXID_ReferenceLine, "ReferenceLine", false);
    FDelete = item(JXID_DeleteAxis, "DeleteAxis", false);
    FAxisType = item(JXID_AxisType, "AxisType", true);

    const QString arrangements[] = {
        QStringLiteral("1:1"),
        QStringLiteral("1:2 (") + Text(JXID_UpperHalf) + QStringLiteral(")"),
        QStringLiteral("1:2 (") + Text(JXID_LowerHalf) + QStringLiteral(")"),
        QStringLiteral("1:4")};
    for (std::int32_t tag = 0; tag < 4; ++tag) {
        SetTag(SubMenu(FArrangement)->addAction(arrangements[tag]), tag);
    }
    auto *group = new QActionGroup(this);
    for (const std::uint32_t caption : {JXID_Linear, JXID_Logarithmic}) {
        QAction *type = SubMenu(FAxisType)->addAction(Text(caption));
        type->setCheckable(true);
        type->setActionGroup(group);
        SetTag(type, caption == JXID_Linear ? 0 : 1);
    }
    SubMenu(FAxisType)->actions().front()->setChecked(true);
}

QMenu *TScalePopupMenu::SubMenu(QAction *item) const
{
    return qobject_cast<QMenu *>(item->property("subMenu").value<QObject *>());
}

void TScalePopupMenu::ShowSubMenu(QAction *item, bool show)
{
    item->setMenu(show ? SubMenu(item) : nullptr);
}

std::int32_t TScalePopupMenu::Tag(const QAction *item)
{
    return item->data().toInt();
}

void TScalePopupMenu::SetTag(QAction *item, std::int32_t tag)
{
    item->setData(tag);
=======
TScalePopupItem::TScalePopupItem(std::string name, std::int32_t tag)
    : Tag(tag)
    , FName(std::move(name))
{}

TScalePopupMenu::TScalePopupMenu()
{
    const auto text = [](std::uint32_t id) { return UITexts.GetItem(id); };
    FLineVisible = &AddItem(*this, "LineVisible", text(JXID_LineVisible));
    FLineVisible->SetChecked(true);
    FArrangement = &AddItem(*this, "Arrange", text(JXID_Arrangement));
    const WideString arrangements[] = {u"1:1",
                                       u"1:2 (" + text(JXID_ArrangeFirst) + u")",
                                       u"1:2 (" + text(JXID_ArrangeSecond) + u")",
                                       u"1:4"};
    for (std::int32_t tag = 0; tag < 4; ++tag) {
        AddItem(*FArrangement, {}, arrangements[tag], tag);
    }
    FExtractLine = &AddItem(*this, "ExtractLine", text(JXID_ExtractLine));
    FExtractLine->SetEnabled(false);
    FDeleteLine = &AddItem(*this, "DeleteLine", text(JXID_DeleteLine));
    FDeleteLine->SetEnabled(false);
    FRefLine = &AddItem(*this, "ReferenceLine", text(JXID_ReferenceLine));
    FDelete = &AddItem(*this, "DeleteAxis", text(JXID_DeleteAxis));
    FAxisType = &AddItem(*this, "AxisType", text(JXID_AxisType));
    const std::uint32_t axisTypes[] = {JXID_AxisLinear, JXID_AxisLog};
    for (std::int32_t tag = 0; tag < 2; ++tag) {
        TScalePopupItem &item = AddItem(*FAxisType, {}, text(axisTypes[tag]), tag);
        item.SetRadioItem(true);
        item.GroupIndex = 1;
    }
    FAxisType->Items(0).SetChecked(true);
}

TCustomScale *TScalePopupMenu::LastPopupComponent() const noexcept
{
    return FLastPopupComponent.data();
}

void TScalePopupMenu::SetLastPopupComponent(TCustomScale *value)
{
    FLastPopupComponent = value;
>>>>>>> issue-48
}

} // namespace kelvara
