#pragma once

#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"
#include "ui/settings/TComponentSchemeKind.h"
#include "ui/settings/ui/TSchemesFrame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QCheckBox;
class QPushButton;

namespace kelvara {

// How an item of a look is edited: with the colour button or with the check box.
enum class TItemType : std::uint8_t { itColor = 0, itBoolean = 1 };

// One editable item of a look: the text identifier of its caption and its type.
struct TSchemeItem
{
    std::uint32_t dwJXID = 0;
    TItemType ItemType = TItemType::itColor;
};

// The base of the pages that edit looks (graph, meter and generator display looks): the
// kind's schemes are settings objects made by the scheme class, and the page edits one item
// of the selected scheme at a time (cbItems) with a colour button or a check box in the
// same place. Every edit of a preset or a user scheme goes into the working copy. The kind
// names its sections, presets and default in its constructor (Schemes()) and maps item
// indexes to the properties of its scheme objects (GetItemColor ... SetItemBool, on the
// selected scheme). A kind with a preview sets FComponentSettings, which follows every
// change. Main thread.
class TAppearanceSchemesFrame : public TSchemesFrame
{
public:
    // Makes a new scheme object (never nil).
    using TSchemeClass = std::unique_ptr<TAssignableComponent> (*)();

    // The scheme class of the settings objects of class T: &NewScheme<T>.
    template <class T>
    static std::unique_ptr<TAssignableComponent> NewScheme()
    {
        return std::make_unique<T>();
    }

    // `items` is the kind's item table, needed before the subclass exists.
    TAppearanceSchemesFrame(QWidget *owner,
                            const QString &name,
                            std::int32_t helpContext,
                            std::span<const TSchemeItem> items,
                            TSchemeClass schemeClass);
    ~TAppearanceSchemesFrame() override;

    // Applies the selected scheme (ApplyScheme), then OnApply.
    void Apply() override;
    void Cancel() override;

    // The item handler: shows the control of the selected item with its value.
    void cbItemsChange();
    // What picking a colour and clicking the check box do.
    void ItemColorPicked(TColor color);
    void ItemBoolClicked(bool value);

    // The selected scheme; nil when nothing is selected.
    TAssignableComponent *CurrentScheme() const;
    const std::vector<TSchemeItem> &SchemeItems() const noexcept { return FSchemeItems; }
    // The control shown for the selected item: the colour button or the check box.
    QWidget *VisibleModifyControl() const noexcept { return FVisibleModifyControl; }

    QLabel *lblItem = nullptr;
    QComboBox *cbItems = nullptr;
    QPushButton *FColorBtn = nullptr;
    QCheckBox *FCheckBox = nullptr;

protected:
    // Gives the program the scheme that Apply applies; the base does nothing.
    virtual void ApplyScheme(const TAssignableComponent &) {}
    // Fills `scheme` with the preset of that name; an unknown name leaves it unchanged.
    virtual void LoadPreset(TAssignableComponent &scheme, std::u16string_view name);
    // After the selection or an edit: copies `scheme` into FComponentSettings when set,
    // then the page is modified. Kinds with a preview redraw it after this.
    virtual void SchemeChanged(TAssignableComponent &scheme);
    // The item's value in the selected scheme; the base answers 0 and false, and sets
    // nothing.
    virtual TColor GetItemColor(std::int32_t index);
    virtual void SetItemColor(std::int32_t index, TColor color);
    virtual bool GetItemBool(std::int32_t index);
    virtual void SetItemBool(std::int32_t index, bool value);

    void SchemeSelected() override;
    void SchemesLoaded() override;

    // The preview's own settings object, or nil; not owned.
    TAssignableComponent *FComponentSettings = nullptr;

private:
    void ShowItemColor(TColor color);
    void EditItem(const std::function<void(std::int32_t item)> &edit);

    TComponentSchemeKind FKind;
    TSchemeClass FSchemeClass;
    std::vector<TSchemeItem> FSchemeItems;
    std::unique_ptr<TAssignableComponent> FOriginalScheme;
    QWidget *FVisibleModifyControl = nullptr;
    TColor FShownColor = 0;
};

} // namespace kelvara
