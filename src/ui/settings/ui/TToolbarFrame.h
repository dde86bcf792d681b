#pragma once

#include "platform/rtl/WideString.h"
#include "ui/base/OwnActionManager.h"
#include "ui/base/TSettingsFrame.h"
#include "ui/settings/ui/TPageValue.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;

namespace kelvara {

class TActionImages;
class TCustomizeToolbar;
class TJxSpTBXCustomizeCommandsForm;
class TOwnActionManager;
class TPNGImageList;
class TToolbarItemStore;
struct TImageListInfo;

// A page of the settings window that edits the layout of one family of toolbars (the
// instrument toolbar, the channel toolbars, the generator window's top and bottom
// toolbars): a sample toolbar the user customises by dragging commands from the list below
// it and back, and the scheme selector with Save as and Delete. The page works on copies of
// the family's commands made for no instrument or generator, which never react to keys;
// what it applies is the layout text of its sample toolbar (CurrentSelection), which the
// page's owner puts on its real toolbars. Modified: the chosen scheme or the shown layout
// differs from what was loaded; can-apply: the shown layout differs from the one last
// applied. Save as and Delete write the ini at once. Main thread.
class TToolbarFrame : public TSettingsFrame
{
public:
    // The family: its toolbar name in the settings, help context, picture strip and the
    // maker of its commands (actions into the manager; items, and the items bound to the
    // actions, into the store).
    struct TFamily
    {
        std::u16string_view IniIdentifier;
        std::int32_t HelpContext = 0;
        const TImageListInfo *Images = nullptr;
        std::function<void(TOwnActionManager &actions, TToolbarItemStore &store)> PopulateStore;
    };

    TToolbarFrame(QWidget *owner, const TFamily &family);
    ~TToolbarFrame() override;

    // The sample toolbar's layout: its items' names joined by commas, trimmed of needless
    // separators. Setting a layout that differs shows it, every other item back in the list.
    WideString CurrentSelection() const;
    void SetCurrentSelection(const WideString &layout);

    // Every item back into the store and the list, as after construction.
    void ResetItems();

    void Apply() override;
    void Cancel() override;

    // The error text for a Save as name, empty when it may be used: an empty or built-in
    // name gives text 0x10028D; the name of an existing user scheme asks whether to replace
    // it (the answer may be kept in [Answers]) and gives text 0x100162 unless the user agrees.
    virtual WideString ValidateSchemeName(const WideString &name);

    // The control handlers.
    void cbSchemesChange();
    void btSaveAsClick();
    void btDeleteClick();

    const WideString &IniIdentifier() const noexcept { return FIniIdentifier; }
    TToolbarItemStore &Store() const noexcept { return *FStore; }

    TCustomizeToolbar *Toolbar = nullptr;
    QWidget *pnlSpacer = nullptr;
    QWidget *pnlBottom = nullptr;
    QLabel *lblScheme = nullptr;
    QComboBox *cbSchemes = nullptr;
    QPushButton *btSaveAs = nullptr;
    QPushButton *btDelete = nullptr;
    TPNGImageList *ImageList = nullptr;
    TJxSpTBXCustomizeCommandsForm *CustomizerForm() const noexcept { return FCustomizerForm; }

protected:
    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;

private:
    void BeginChange();
    void EndChange();
    // Modified: the chosen scheme or the shown layout differs from the loaded one.
    void UpdateModified();
    void ItemNotified();
    bool IsStandardScheme(const WideString &name) const;
    WideString SelectedScheme() const;
    // Selects the entry `name`, added in its sorted place when missing, without running
    // the selection handler.
    void SelectScheme(const WideString &name);
    // Keeps the sample toolbar as wide as the widest built-in layout of the family shows it,
    // so that the page asks the settings window for that room.
    void FitWidestBuiltInLayout();

    WideString FIniIdentifier;
    std::vector<WideString> FStdProfileNames;
    // The store's items right after it was filled, in order.
    std::vector<QPointer<QAction>> FInitialState;
    // The page's commands answer no key: their manager is in no list that keys reach.
    TOwnActionManagers FOwnManagers;
    std::unique_ptr<TOwnActionManager> FActions;
    TToolbarItemStore *FStore = nullptr;
    TActionImages *FActionImages = nullptr;
    TJxSpTBXCustomizeCommandsForm *FCustomizerForm = nullptr;
    std::int32_t FUpdateCount = 0;
    bool FChanged = false;
    TPageValue<WideString> FSelection;
    WideString FProfileIDOriginal;
};

// The four families, each with a page class of its own that the settings window registers
// by name.
enum class TToolbarFamily : std::uint8_t {
    tfInstrument,
    tfChannel,
    tfGeneratorTop,
    tfGeneratorBottom
};

template <TToolbarFamily Family>
class TToolbarFrameOf final : public TToolbarFrame
{
public:
    explicit TToolbarFrameOf(QWidget *owner = nullptr);
};

using TToolbarFrameInstrument = TToolbarFrameOf<TToolbarFamily::tfInstrument>;
using TToolbarFrameChannel = TToolbarFrameOf<TToolbarFamily::tfChannel>;
using TToolbarFrameGeneratorTop = TToolbarFrameOf<TToolbarFamily::tfGeneratorTop>;
using TToolbarFrameGeneratorBottom = TToolbarFrameOf<TToolbarFamily::tfGeneratorBottom>;

} // namespace kelvara
