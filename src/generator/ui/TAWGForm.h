#pragma once

#include "generator/model/GeneratorWindowHook.h"
#include "generator/model/IFunctionGenerator.h"
#include "platform/com/TComPtr.h"
#include "platform/gui/DragAndDrop.h"
#include "platform/rtl/TRect.h"
#include "ui/base/TOwnForm.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

class QToolBar;

namespace kelvara {

class TActionImages;
class TGeneratorDisplayFrame;
class TGeneratorDisplaySettings;
class TJXAction;
class TObjectRef;
class TOwnActionManager;
class TPNGImageList;
class TToolbarItemStore;

// The control window of one function generator: the generator display between a toolbar
// at the top (file, help, stay on top, colour scheme) and one at the bottom (output, start,
// burst mode, mode, sweep, signal types), each showing the layout chosen for it. Letter
// keys open the value dialogs of the generator's settings; one time-domain signal dragged
// onto the window becomes the generator's arbitrary waveform, and files dropped from the
// desktop load the first generator setting, WAVE or older Dorvik data file among them. Its place and stay-on-top
// state are kept per generator in the settings file. Holds the generator counted; when the
// generator hides, the window saves its state, drops the generator at once and deletes
// itself once the call under way has returned. Closing deletes it. Main thread.
class TAWGForm : public TOwnForm, public TDragClient
{
public:
    explicit TAWGForm(QWidget *owner = nullptr);
    ~TAWGForm() override;

    TGeneratorDisplayFrame &Display() const noexcept { return *FDisplay; }
    QWidget &dckTop() const noexcept { return *FDckTop; }
    QWidget &dckBottom() const noexcept { return *FDckBottom; }
    QToolBar &tbFile() const noexcept { return *FTbFile; }
    QToolBar &tbControl() const noexcept { return *FTbControl; }
    TOwnActionManager &ActionList() const noexcept { return *FActionList; }
    TToolbarItemStore &RootItem() const noexcept { return *FRootItem; }
    TJXAction &AcColorScheme() const noexcept { return *FAcColorScheme; }
    TJXAction &AcColorSchemeOf(int index) const { return *FAcColorSchemes.at(index); }
    // Opens the generator settings window (GeneratorSettingsCommand); disabled without one.
    TJXAction &AcSettings() const noexcept { return *FAcSettings; }
    // The rectangle the window settles at: read from the settings file when the generator
    // was set, or the place given since (PlaceAt).
    const TRect &IniBoundsRect() const noexcept { return FIniBoundsRect; }
    // Puts the window at `bounds` (the place stored with a loaded generator); the placement
    // that follows SetGenerator once the window has settled keeps it there.
    void PlaceAt(const TRect &bounds);

    IFunctionGenerator *Generator() const noexcept { return FGenerator.Get(); }
    void SetGenerator(IFunctionGenerator *value);

    // The letter keys and the window's own short cuts; true when the key was handled.
    bool FormShortCut(int qtKey, Qt::KeyboardModifiers modifiers);
    // Writes the place and stay-on-top state of the generator's section (with a generator
    // only) and the settings file.
    void SaveState();
    // Called once from the destructor (the generator's hold on the window ends).
    std::function<void()> OnDestroyed;

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    // Files dropped from the desktop, in the order of the drag: the first generator file
    // among them is loaded into a generator that can take loaded settings.
    void DropFiles(const std::vector<WideString> &files);

    // What the settings window changes at once while it is open. The toolbar pictures take
    // the icon size (square, for every generator window: the size is program-wide), both
    // docks' toolbars and the item pool the text size in percent.
    void ApplyToolbarSizes(std::int32_t iconSize, std::int32_t textSize);
    // Shows a layout on the top (or the bottom) toolbar; items of the layout that stand on
    // the other toolbar are taken back into the pool first.
    void ApplyToolbarLayoutPage(bool top, std::u16string_view layout);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateWindowActions();
    void BuildToolbars();
    void ToolbarPicturesResized(std::int32_t size);
    void ApplyDisplaySettings(TGeneratorDisplaySettings *settings);
    void ColorSchemeExecute();
    void SchemeChosen(int index);
    void GeneratorHiding(TObject *sender);
    void ForwardDragsOfChildren(QWidget &parent);
    bool AcceptsDrag(TDragObject *object);

    TGeneratorDisplayFrame *FDisplay;
    QWidget *FDckTop;
    QToolBar *FTbFile;
    QWidget *FDckBottom;
    QToolBar *FTbControl;
    TComPtr<IFunctionGenerator> FGenerator;
    TObjectRef *FGeneratorRef;
    TPNGImageList *FGeneratorToolbarImages = nullptr;
    TActionImages *FActionImages = nullptr;
    TToolbarItemStore *FRootItem;
    TOwnActionManager *FActionList;
    TJXAction *FAcColorScheme = nullptr;
    TJXAction *FAcSettings = nullptr;
    std::array<TJXAction *, 7> FAcColorSchemes{};
    bool FLastDragAccept = false;
    TRect FIniBoundsRect;
};

// The default place of a generator window: 750 x 375 near the right edge of the main
// window's rectangle.
TRect GeneratorWindowDefaultBounds(const TRect &mainBounds) noexcept;
// The settings-file section of a generator's window: "AWG control window for " + number.
WideString GeneratorWindowSection(std::uint32_t number);

// What the settings command of a generator window does: shows the generator settings window
// over `window`. The settings pages live above this library, so the program installs it
// (RegisterSettingsPages); windows made without one keep the command disabled. Main thread.
using TGeneratorSettingsCommand = std::function<void(TAWGForm &window)>;
void SetGeneratorSettingsCommand(TGeneratorSettingsCommand command);
const TGeneratorSettingsCommand &GeneratorSettingsCommand() noexcept;

// The window hook of the generator model: makes a TAWGForm for the generator, shows it and
// hands it back wrapped for the model. Installed by RegisterGeneratorUI.
std::unique_ptr<TGeneratorWindow> CreateGeneratorWindow(TCustomFG &generator,
                                                        std::function<void()> closed);

} // namespace kelvara
