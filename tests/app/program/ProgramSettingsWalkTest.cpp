// Every kind of object the user can add keeps what the user set on it: each setting of its
// interface items and of its settings window, changed away from where a new object has it,
// comes back after OK in the window, after a desktop save and after that desktop is loaded
// by the program started afresh. The settings are found on the objects and in their
// windows, not listed here.

#include "app/program/ProgramWalk.h"
#include "app/registrations/ObjectCatalogue.h"
#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/IHide.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "support/ScriptedModalWindows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// What a property or a window control holds, as text, by its name.
using TSettings = std::map<std::string, std::string>;

// The value of a property as text; nothing for a value that has no text form.
std::optional<std::string> ValueText(IJxProperty &property)
{
    try {
        const Variant value = property.GetValue();
        if (VarIsArray(value) || VarType(value) == VT_UNKNOWN || VarType(value) == VT_DISPATCH) {
            return std::nullopt;
        }
        return WideToUtf8(VarToStr(value));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The property items of an object that a user can set: shown, enabled, of a kind with a
// value of its own.
std::vector<TComPtr<IJxProperty>> SettableProperties(ISignal *signal)
{
    std::vector<TComPtr<IJxProperty>> properties;
    const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(signal);
    if (!items) {
        return properties;
    }
    for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        const TComPtr<IJxProperty> property = Query<IJxProperty>(items->GetInterfaceItem(i).Get());
        if (!property || !property->GetVisible() || !property->GetEnabled()
            || property->GetKind() == nullptr || !ValueText(*property)) {
            continue;
        }
        switch (property->GetKind()->Kind) {
        case TTypeKind::tkInteger:
        case TTypeKind::tkInt64:
        case TTypeKind::tkEnumeration:
        case TTypeKind::tkFloat:
        case TTypeKind::tkSet:
        case TTypeKind::tkUString:
        case TTypeKind::tkWString:
        case TTypeKind::tkLString:
        case TTypeKind::tkString:
            properties.push_back(property);
            break;
        default:
            break;
        }
    }
    return properties;
}

TSettings PropertySettings(ISignal *signal)
{
    TSettings settings;
    for (const TComPtr<IJxProperty> &property : SettableProperties(signal)) {
        if (const std::optional<std::string> text = ValueText(*property)) {
            settings[property->GetItemName()] = *text;
        }
    }
    return settings;
}

// Values other than the current one that the property's kind and limits allow, the likely
// ones first.
std::vector<Variant> OtherValues(IJxProperty &property)
{
    std::vector<Variant> values;
    const Variant current = property.GetValue();
    Variant keys;
    Variant texts;
    if (GetAttributeValueAliases(&property, keys, texts)) {
        for (std::int32_t i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i) {
            values.push_back(VarArrayGet(keys, {i}));
        }
    }
    // A number property may list the values it offers.
    Variant offered;
    if (TryGetAttributeValue(&property, AttrAllowedSet, offered) && VarIsArray(offered)) {
        for (std::int32_t i = VarArrayLowBound(offered, 1); i <= VarArrayHighBound(offered, 1);
             ++i) {
            values.push_back(VarArrayGet(offered, {i}));
        }
    }
    const TTypeInfo &kind = *property.GetKind();
    switch (kind.Kind) {
    case TTypeKind::tkEnumeration: {
        if (kind.Name == "Boolean") {
            values.emplace_back(!current.AsBoolean());
            break;
        }
        const std::uint32_t allowed = GetAttributeAllowedSet(&property);
        const std::int32_t now = current.AsInteger();
        for (std::int32_t step = 1; step <= kind.MaxValue - kind.MinValue; ++step) {
            const std::int32_t next =
                kind.MinValue + (now - kind.MinValue + step) % (kind.MaxValue - kind.MinValue + 1);
            if (MaskAllows(allowed, static_cast<std::uint32_t>(next))) {
                values.emplace_back(next);
            }
        }
        break;
    }
    case TTypeKind::tkSet: {
        const std::uint32_t allowed = GetAttributeAllowedSet(&property);
        const auto now = static_cast<std::uint32_t>(current.AsInt64());
        for (std::uint32_t bit = 0; bit < 32; ++bit) {
            if (MaskAllows(allowed, bit) && (now ^ (1u << bit)) != 0) {
                values.emplace_back(static_cast<std::int32_t>(now ^ (1u << bit)));
            }
        }
        break;
    }
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkFloat: {
        double low = 0;
        double high = 0;
        GetAttributeMinMax(&property, low, high);
        const double now = current.AsDouble();
        const bool integer = kind.Kind != TTypeKind::tkFloat;
        for (const double candidate :
             {now * 2, now + 1, now - 1, now / 2, low, high, (low + high) / 2, 1.0, 10.0}) {
            const double value = integer ? std::round(candidate) : candidate;
            if (std::isfinite(value) && value != now
                && (!(low <= high) || (value >= low && value <= high))) {
                if (integer) {
                    values.emplace_back(static_cast<std::int64_t>(value));
                } else {
                    values.emplace_back(value);
                }
            }
        }
        break;
    }
    default: {
        // A text may take only some characters (an operation per input): its last character
        // is also swapped for others.
        const WideString text = VarToStr(current);
        values.emplace_back(text + u"1");
        for (const char16_t c : std::u16string_view(u"+-*/01aA")) {
            if (!text.empty() && text.back() != c) {
                values.emplace_back(text.substr(0, text.size() - 1) + c);
            }
        }
        break;
    }
    }
    return values;
}

// Sets every settable property of the object that is not in `done` to a value other than
// its current one, where the object takes one; answers the names of those it took.
std::vector<std::string> ChangeProperties(ISignal *signal, const std::vector<std::string> &done)
{
    std::vector<std::string> changed;
    for (const TComPtr<IJxProperty> &property : SettableProperties(signal)) {
        if (std::find(done.begin(), done.end(), property->GetItemName()) != done.end()) {
            continue;
        }
        const std::optional<std::string> before = ValueText(*property);
        for (const Variant &value : OtherValues(*property)) {
            try {
                property->SetValue(value);
            } catch (const std::exception &) {
                continue;
            }
            if (ValueText(*property) != before) {
                changed.push_back(property->GetItemName());
                break;
            }
        }
    }
    return changed;
}

// The controls of a window that hold a setting, by a name that finds the same control in
// the window opened again: the object name where the control has one, else its class and
// place among the unnamed controls of that class.
std::vector<std::pair<std::string, QWidget *>> SettingControls(QDialog &dialog)
{
    std::vector<std::pair<std::string, QWidget *>> controls;
    std::map<std::string, int> counts;
    for (QWidget *widget : dialog.findChildren<QWidget *>()) {
        const bool inner = qobject_cast<QComboBox *>(widget->parentWidget()) != nullptr
                           || qobject_cast<QAbstractSpinBox *>(widget->parentWidget()) != nullptr;
        const bool setting = qobject_cast<QCheckBox *>(widget) != nullptr
                             || qobject_cast<QRadioButton *>(widget) != nullptr
                             || qobject_cast<QComboBox *>(widget) != nullptr
                             || qobject_cast<QAbstractSpinBox *>(widget) != nullptr
                             || (qobject_cast<QLineEdit *>(widget) != nullptr && !inner);
        if (!setting) {
            continue;
        }
        // Only the controls without a name of their own are counted, so that a page of
        // named controls that comes or goes moves no other control's place.
        const std::string name =
            !widget->objectName().isEmpty()
                ? widget->objectName().toStdString()
                : std::string(widget->metaObject()->className()) + "#"
                      + std::to_string(counts[widget->metaObject()->className()]++);
        controls.emplace_back(name, widget);
    }
    return controls;
}

std::string ControlText(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        return button->isChecked() ? "checked" : "unchecked";
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        return std::to_string(combo->currentIndex()) + " " + combo->currentText().toStdString();
    }
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        return std::to_string(spin->value());
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        return spin->text().toStdString();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        return edit->text().toStdString();
    }
    return {};
}

TSettings ControlSettings(QDialog &dialog)
{
    TSettings settings;
    for (const auto &[name, widget] : SettingControls(dialog)) {
        settings[name] = ControlText(widget);
    }
    return settings;
}

// Changes an enabled control as the user would; a name field that is empty gets a file name
// in `folder`.
bool ChangeControl(QWidget *widget, const std::filesystem::path &folder)
{
    if (!widget->isEnabled()) {
        return false;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->count() < 2) {
            return false;
        }
        const int next = (combo->currentIndex() + 1) % combo->count();
        combo->setCurrentIndex(next);
        emit combo->activated(next);
        return true;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        spin->setValue(spin->value() < spin->maximum() ? spin->value() + 1 : spin->value() - 1);
        return true;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        const double step = spin->singleStep();
        spin->setValue(spin->value() + step <= spin->maximum() ? spin->value() + step
                                                               : spin->value() - step);
        return true;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->isReadOnly()) {
            return false;
        }
        bool number = false;
        const double value = edit->text().toDouble(&number);
        if (number) {
            edit->setText(QString::number(value + 1));
        } else if (edit->text().isEmpty()) {
            edit->setText(QString::fromStdString((folder / "named").string()));
        } else {
            edit->setText(edit->text() + "1");
        }
        return true;
    }
    return false;
}

// The page of a window's tabs that holds `widget`; -1 outside every tab.
int PageOf(QWidget &widget)
{
    for (QWidget *child = &widget; child->parentWidget() != nullptr;
         child = child->parentWidget()) {
        for (QWidget *up = child->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
                const int page = tabs->indexOf(child);
                if (page >= 0) {
                    return page;
                }
            }
        }
    }
    return -1;
}

// The button that accepts the window.
QPushButton *OkButton(QDialog &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->isDefault()) {
            return button;
        }
    }
    return nullptr;
}

// One object of every kind, what was set on it and what it showed.
struct TKindRecord
{
    std::string ClassName;
    TGUID ClassGUID;
    std::int32_t Sources = 0;
    std::vector<std::string> ChangedItems;
    TSettings Items;
    std::size_t ChangedControls = 0;
    bool HasWindow = false;
    TSettings Controls;
};

class ProgramSettingsWalkTest : public ProgramWalkTest
{
protected:
    // Feeds an object that takes sources from the first of `offered` it takes, else from a
    // channel of a demonstration oscilloscope of another model, so that what only a fed
    // object offers is set too. A set-up window that connecting opens is accepted, and a file
    // name asked for is one in `folder`. Answers how many sources feed it.
    std::int32_t Feed(ISignal *signal,
                      std::vector<TComPtr<ISource>> &offered,
                      const std::filesystem::path &folder)
    {
        const TComPtr<ISink> sink = Query<ISink>(signal);
        if (!sink) {
            return 0;
        }
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [&folder](QDialog &dialog) {
            // A name field left empty gets a file name, as the user would type one.
            for (const auto &[name, control] : SettingControls(dialog)) {
                auto *edit = qobject_cast<QLineEdit *>(control);
                if (edit != nullptr && edit->isEnabled() && !edit->isReadOnly()
                    && edit->text().isEmpty()) {
                    edit->setText(QString::fromStdString((folder / "fed").string()));
                }
            }
            if (QPushButton *ok = OkButton(dialog)) {
                ok->click();
            }
            return dialog.result() == QDialog::Accepted ? mrOk : mrCancel;
        };
        std::filesystem::create_directories(folder);
        FDialogs->ChosenFileName = Utf8ToWide((folder / "fed").string());
        const auto connect = [&](const TComPtr<ISource> &source) {
            if (source && sink->GetSourceCount() == 0 && sink->Compatible(source.Get())) {
                (void)sink->ConnectSource(source.Get());
                FLoop.ProcessMessages();
            }
            return sink->GetSourceCount() > 0;
        };
        if (std::none_of(offered.begin(), offered.end(), connect)) {
            (void)ConnectDemonstrationChannel(offered, connect);
        }
        FDialogs->ChosenFileName.clear();
        return sink->GetSourceCount();
    }
    // Opens a demonstration oscilloscope of each model the instrument menu offers until one
    // has a channel that `connect` takes; those of no use are closed again, the channels of
    // the one kept are offered to the kinds after.
    bool ConnectDemonstrationChannel(std::vector<TComPtr<ISource>> &offered,
                                     const std::function<bool(const TComPtr<ISource> &)> &connect)
    {
        const TJXAction *menu = Form().Actions().Find("FAcCreateDemoInstrument");
        if (menu == nullptr) {
            return false;
        }
        for (TJXAction *model : Form().Actions().SubActions(*menu)) {
            const auto before = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
            model->trigger();
            FLoop.ProcessMessages();
            TComPtr<IInstrument> scope;
            for (const TComPtr<IInterface> &device :
                 GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
                if (std::find(before.begin(), before.end(), device) == before.end()) {
                    scope = Query<IInstrument>(device.Get());
                }
            }
            if (!scope) {
                continue;
            }
            std::vector<TComPtr<ISource>> channels;
            for (std::int32_t i = 0; i < scope->GetChannelCount(); ++i) {
                channels.push_back(Query<ISource>(scope->GetChannel(i).Get()));
            }
            if (std::any_of(channels.begin(), channels.end(), connect)) {
                offered.insert(offered.end(), channels.begin(), channels.end());
                return true;
            }
            channels.clear();
            if (const TComPtr<IHide> hide = Query<IHide>(scope.Get())) {
                scope = nullptr;
                hide->Hide();
                FLoop.ProcessMessages();
            }
        }
        return false;
    }
    // Opens the object's settings window, if it has one, and lets `work` act on it; false
    // when the object has none.
    bool WithSettingsWindow(ISignal *signal, const std::function<TModalResult(QDialog &)> &work)
    {
        const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(signal);
        const TComPtr<IJxAction> show =
            items ? Query<IJxAction>(FindInterfaceItem(items.Get(), "ShowControlWindow").Get())
                  : nullptr;
        if (!show) {
            return false;
        }
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = work;
        show->Execute();
        FLoop.ProcessMessages();
        return windows.Shown > 0;
    }
    // Changes every control of the object's settings window and presses OK, and finds what
    // the window showed then when it opens again. A list whose choice brings other controls
    // (another format shows another options page) is gone through entry by entry, a pass of
    // the window each, so that every page is worked; the last pass's window goes into
    // `record`.
    void ChangeInSettingsWindow(ISignal *signal, TKindRecord &record)
    {
        const std::filesystem::path folder = FFolder / "files" / record.ClassName;
        std::filesystem::create_directories(folder);
        std::set<std::string> changed;
        std::size_t passes = 1;
        for (std::size_t pass = 0; pass < passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass + 1) + " of the settings window");
            record.HasWindow = WithSettingsWindow(signal, [&](QDialog &dialog) {
                // A change may replace controls: they are looked up again after each one.
                std::set<std::string> done;
                for (;;) {
                    const auto controls = SettingControls(dialog);
                    // Page by page, as a user goes through the window.
                    auto next = controls.end();
                    for (auto c = controls.begin(); c != controls.end(); ++c) {
                        if (done.count(c->first) == 0
                            && (next == controls.end()
                                || PageOf(*c->second) < PageOf(*next->second))) {
                            next = c;
                        }
                    }
                    if (next == controls.end()) {
                        break;
                    }
                    done.insert(next->first);
                    const std::string before = ControlText(next->second);
                    auto *combo = qobject_cast<QComboBox *>(next->second);
                    const std::size_t entries = combo != nullptr ? combo->count() : 1;
                    if (ChangeControl(next->second, folder)
                        && ControlText(next->second) != before) {
                        changed.insert(next->first);
                        const auto after = SettingControls(dialog);
                        const bool othersChanged =
                            after.size() != controls.size()
                            || !std::equal(after.begin(),
                                           after.end(),
                                           controls.begin(),
                                           [](const auto &x, const auto &y) {
                                               return x.first == y.first && x.second == y.second;
                                           });
                        if (othersChanged) {
                            passes = std::max(passes, entries);
                        }
                    }
                }
                record.Controls = ControlSettings(dialog);
                QPushButton *ok = OkButton(dialog);
                EXPECT_NE(ok, nullptr) << record.ClassName << ": the settings window has no OK";
                if (ok != nullptr) {
                    ok->click();
                }
                EXPECT_EQ(dialog.result(), QDialog::Accepted)
                    << record.ClassName << ": OK did not close the settings window";
                return dialog.result() == QDialog::Accepted ? mrOk : mrCancel;
            });
            if (!record.HasWindow) {
                break;
            }
            // OK in the window keeps what it showed.
            EXPECT_EQ(Lost(record.Controls, ShownInSettingsWindow(signal)),
                      std::vector<std::string>{})
                << record.ClassName << ": lost by OK in the settings window";
        }
        record.ChangedControls = changed.size();
    }
    // What the object's settings window shows when it opens; the window is cancelled.
    TSettings ShownInSettingsWindow(ISignal *signal)
    {
        TSettings shown;
        (void)WithSettingsWindow(signal, [&shown](QDialog &dialog) {
            shown = ControlSettings(dialog);
            return mrCancel;
        });
        return shown;
    }
    // The settings of `expected` that `actual` does not hold alike, as lines.
    static std::vector<std::string> Lost(const TSettings &expected, const TSettings &actual)
    {
        std::vector<std::string> lost;
        for (const auto &[name, value] : expected) {
            const auto found = actual.find(name);
            const std::string now = found != actual.end() ? found->second : "(missing)";
            if (now != value) {
                lost.push_back(name + ": " + value + " -> " + now);
            }
        }
        return lost;
    }
};

TEST_F(ProgramSettingsWalkTest, EverySettingOfEveryKindComesBackAfterOkASaveAndALoad)
{
    testing::TScriptedModalWindows modal;
    modal.OnOtherWindow = [](QDialog &) { return mrCancel; };
    // The classes the program registered, by class name.
    std::map<std::string, TGUID> registered;
    for (std::int32_t i = 0; i < GetAvailableSignals().Count(); ++i) {
        const TGUID guid = GetAvailableSignals().Signals(i).ClassGUID;
        registered.emplace(GetAvailableSignals().GetSignalClassName(guid), guid);
    }
    std::vector<TKindRecord> records;
    std::vector<TComPtr<ISignal>> made;
    // What may feed an object: the demonstration scope's channels, then the outputs of the
    // objects made before it (a decoder's frames feed what reads frames).
    std::vector<TComPtr<ISource>> offered{ScopeChannel(0), ScopeChannel(1)};
    ASSERT_TRUE(offered.front());
    for (const TCatalogueRow &row : ObjectCatalogueRows()) {
        const auto found = registered.find(std::string(row.ClassName));
        if (found == registered.end()) {
            // A row whose condition does not hold here (the plug-in writer without its
            // library) names no kind of this program.
            std::printf("%s: not registered in this program\n", std::string(row.ClassName).c_str());
            continue;
        }
        const TGUID guid = found->second;
        TComPtr<ISignal> signal;
        if (row.bCreatableOnly) {
            signal = GetAvailableSignals().CreateSignal(guid);
            ASSERT_TRUE(signal) << row.ClassName;
            GetActiveSignals().Add(signal.Get());
        } else {
            signal = AddObject(guid);
        }
        ASSERT_TRUE(signal) << row.ClassName << ": the add-object menu made nothing";
        TKindRecord record;
        record.ClassName = row.ClassName;
        record.ClassGUID = guid;
        // Set once before it is fed, for what only an object without sources takes (the
        // layout of a data grid), and once after for what only a fed object offers.
        record.ChangedItems = ChangeProperties(signal.Get(), {});
        record.Sources = Feed(signal.Get(), offered, FFolder / "files" / record.ClassName);
        if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(signal.Get())) {
            for (std::int32_t i = 0; i < outputs->GetOutputCount(); ++i) {
                offered.push_back(outputs->GetOutput(i));
            }
        } else if (const TComPtr<ISource> source = Query<ISource>(signal.Get())) {
            offered.push_back(source);
        }
        for (std::string &name : ChangeProperties(signal.Get(), record.ChangedItems)) {
            record.ChangedItems.push_back(std::move(name));
        }
        ChangeInSettingsWindow(signal.Get(), record);
        record.Items = PropertySettings(signal.Get());
        records.push_back(std::move(record));
        made.push_back(signal);
    }
    FLoop.ProcessMessages();
    const std::filesystem::path desktop = FFolder / "settings.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    ASSERT_TRUE(std::filesystem::is_regular_file(desktop));
    made.clear();
    offered.clear();

    // The program started afresh on the saved desktop.
    Stop();
    FArguments = {u"kelvara", u"-d", Utf8ToWide(desktop.string())};
    Start(FArguments);
    testing::TScriptedModalWindows reloaded;
    reloaded.OnOtherWindow = [](QDialog &) { return mrCancel; };
    std::map<std::string, int> seen;
    for (const TKindRecord &record : records) {
        SCOPED_TRACE(record.ClassName);
        // The n-th loaded object of the class is the n-th one made.
        int wanted = seen[record.ClassName]++;
        TComPtr<ISignal> loaded;
        for (std::int32_t i = 0; i < GetActiveSignals().GetCount() && !loaded; ++i) {
            const TComPtr<ISignal> signal = GetActiveSignals().GetSignal(i);
            if (signal && signal->GetClassGUID() == record.ClassGUID && wanted-- == 0) {
                loaded = signal;
            }
        }
        ASSERT_TRUE(loaded) << record.ClassName << ": not on the loaded desktop";
        const TComPtr<ISink> sink = Query<ISink>(loaded.Get());
        EXPECT_EQ(sink ? sink->GetSourceCount() : 0, record.Sources)
            << record.ClassName << ": fed otherwise after the load";
        EXPECT_EQ(Lost(record.Items, PropertySettings(loaded.Get())), std::vector<std::string>{})
            << record.ClassName << ": lost by the desktop";
        if (record.HasWindow) {
            EXPECT_EQ(Lost(record.Controls, ShownInSettingsWindow(loaded.Get())),
                      std::vector<std::string>{})
                << record.ClassName << ": lost from the settings window by the desktop";
        }
        std::printf(
            "%s: %zu settings checked (%zu interface items, %zu settings window controls), fed "
            "by %d sources\n",
            record.ClassName.c_str(),
            record.ChangedItems.size() + record.ChangedControls,
            record.ChangedItems.size(),
            record.ChangedControls,
            record.Sources);
    }
}

} // namespace
} // namespace kelvara
