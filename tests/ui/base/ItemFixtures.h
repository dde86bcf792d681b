#pragma once

#include "UiBaseFixture.h"
#include "platform/rtl/TEnumSet.h"
#include "foundation/TJxInterfaceItemListObject.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <string>

namespace kelvara::test {

enum class TMode : std::uint8_t { mdXT, mdXY, mdFFT };
inline constexpr std::string_view ModeNames[] = {"mdXT", "mdXY", "mdFFT"};
inline constexpr TTypeInfo TypeInfoMode = EnumerationTypeInfo("TMode", ModeNames);
using TModes = TEnumSet<TMode, 3>;
inline constexpr TTypeInfo TypeInfoModes = SetTypeInfo("TModes", TypeInfoMode);

// Publishes one property of each kind the menus and the value dialogs care about; every
// setter announces its change through the item list, as an object's setters do. Level
// refuses values above LevelLimit with an interface-item error. Delete ends its own item.
class TMenuTarget : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    TPercentage FRatio = 0;
    double FLevel = 0;
    std::int32_t FCount = 0;
    std::int32_t FColor = 0;
    WideString FName;
    Variant FAny;
    bool FFlag = false;
    TMode FMode = TMode::mdXT;
    TModes FShown;
    double LevelLimit = 1000;
    int Forced = 0;
    TJxInterfaceItemListObject *List = nullptr;

    void SetRatio(TPercentage value);
    void SetLevel(double value);
    void SetCount(std::int32_t value);
    void SetColor(std::int32_t value);
    void SetName(WideString value);
    void SetAny(Variant value);
    void SetFlag(bool value);
    void SetMode(TMode value);
    void SetShown(TModes value);
    void Force() { ++Forced; }
    void Delete() { List->UnRegisterInterfaceItem("Delete"); }
};

// A target with its item list, the English texts, a settings file, the scripted dialogs
// and usage statistics that record the traces; all undone after the test.
class TItemsTest : public TUiBaseTest
{
protected:
    TItemsTest();
    ~TItemsTest() override;

    // Registers the target's member `name` under the display name "<name> item".
    TJxPropertyObject *Property(const std::string &name, TUICategory category = 0);
    void Action(const std::string &name, TUICategory category = 0);
    TComPtr<IJxInterfaceItem> Item(std::string_view name) { return List->InterfaceItemOf(name); }
    // The texts of the traces made so far (the last field of each line).
    std::vector<std::string> Traces() const;

    TMenuTarget Target;
    TJxInterfaceItemListObject *List;
    TComPtr<IInterface> HoldList;
};

} // namespace kelvara::test
