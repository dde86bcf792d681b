/*
 * A menu target whose published setters store a value and report it to an item list, and the
 * fixture that joins the two. The published class pairs each field with its setter under a name,
 * and the fixture registers those names as items of the list. A value set through a setter thus
 * ends in a change notice carrying the same name, so the string passed to Changed must match the
 * published one.
 */
#include "ItemFixtures.h"

#include "common/TUsageStatistics.h"
#include "foundation/EJxInterfaceItem.h"

#include <QCoreApplication>

namespace kelvara::test {

void TMenuTarget::SetRatio(TPercentage value)
{
    FRatio = value;
    List->Changed("Ratio");
}

void TMenuTarget::SetLevel(double value)
{
    // The check stands before the store and the notice, so a refused value leaves FLevel as it was
    // and announces nothing. With the default limit, 1000 itself passes and 1000.5 throws.
    if (value > LevelLimit) {
        throw EJxInterfaceItem(std::string_view("Level too high"));
    }
    FLevel = value;
    List->Changed("Level");
}

void TMenuTarget::SetCount(std::int32_t value)
{
    FCount = value;
    List->Changed("Count");
}

void TMenuTarget::SetColor(std::int32_t value)
{
    FColor = value;
    List->Changed("Color");
}

void TMenuTarget::SetName(WideString value)
{
    FName = std::move(value);
    List->Changed("Name");
}

void TMenuTarget::SetAny(Variant value)
{
    FAny = std::move(value);
    List->Changed("Any");
}

void TMenuTarget::SetFlag(bool value)
{
    FFlag = value;
    List->Changed("Flag");
}

void TMenuTarget::SetMode(TMode value)
{
    FMode = value;
    List->Changed("Mode");
}

void TMenuTarget::SetShown(TModes value)
{
    FShown = value;
    List->Changed("Shown");
}

namespace {

constexpr TPublishedProperty MenuTargetProperties[] = {
    PublishedProperty<&TMenuTarget::FRatio, &TMenuTarget::SetRatio>("Ratio", TypeInfoPercentage),
    PublishedProperty<&TMenuTarget::FLevel, &TMenuTarget::SetLevel>("Level", TypeInfoDouble),
    PublishedProperty<&TMenuTarget::FCount, &TMenuTarget::SetCount>("Count", TypeInfoInteger),
    PublishedProperty<&TMenuTarget::FColor, &TMenuTarget::SetColor>("Color", TypeInfoColor),
    PublishedProperty<&TMenuTarget::FName, &TMenuTarget::SetName>("Name", TypeInfoWideString),
    PublishedProperty<&TMenuTarget::FAny, &TMenuTarget::SetAny>("Any", TypeInfoVariant),
    PublishedProperty<&TMenuTarget::FFlag, &TMenuTarget::SetFlag>("Flag", TypeInfoBoolean),
    PublishedProperty<&TMenuTarget::FMode, &TMenuTarget::SetMode>("Mode", TypeInfoMode),
    PublishedProperty<&TMenuTarget::FShown, &TMenuTarget::SetShown>("Shown", TypeInfoModes),
};
constexpr TPublishedMethod MenuTargetMethods[] = {PublishedMethod<&TMenuTarget::Force>("Force"),
                                                  PublishedMethod<&TMenuTarget::Delete>("Delete")};

} // namespace

constinit const TPublishedClass TMenuTarget::Published{
    &TObject::Published, MenuTargetProperties, MenuTargetMethods};

TItemsTest::TItemsTest()
    : List(CreateObject<TJxInterfaceItemListObject>())
    , HoldList(List->Self())
{
    // The setters and Delete call through this pointer unchecked, so it has to be set before a
    // test uses the target.
    Target.List = List;
    CreateUsageStatistics(u"test");
}

TItemsTest::~TItemsTest()
{
    FreeUsageStatistics();
    List->Free();
    // Deletions posted with deleteLater wait for an event loop, which a test may never enter, so
    // they are carried out here. HoldList keeps its reference until after this body, when the
    // members are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TJxPropertyObject *TItemsTest::Property(const std::string &name, TUICategory category)
{
    // The cast is unchecked: pass the name of a property here and that of a method such as "Force"
    // to Action.
    return static_cast<TJxPropertyObject *>(
        List->RegisterInterfaceItem(&Target, name, Utf8ToWide(name) + u" item", category));
}

void TItemsTest::Action(const std::string &name, TUICategory category)
{
    List->RegisterInterfaceItem(&Target, name, Utf8ToWide(name) + u" item", category);
}

std::vector<std::string> TItemsTest::Traces() const
{
    std::vector<std::string> texts;
    for (const WideString &line : GlobalUsageStatistics().Traces()) {
        // Cuts after the second bar: "a|b|text" gives "text", and further bars stay in the text. A
        // line with fewer than two bars comes back whole, because npos + 1 wraps to 0.
        texts.push_back(WideToUtf8(line.substr(line.find(u'|', line.find(u'|') + 1) + 1)));
    }
    return texts;
}

} // namespace kelvara::test
