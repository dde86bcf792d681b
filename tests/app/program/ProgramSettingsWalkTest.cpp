// Every kind of object the user can add keeps what the user set on it: each setting of its
// interface items, of its settings window and of its own window, set by the walk to a value
// other than a new object's, comes back after OK in the window, after a desktop save and after
// that desktop is loaded by the program started afresh. The walk compares with its own record
// of the values it chose. An object that takes more than one source is fed two, so that what
// a second input brings and the settings of each source are set too. The settings are found
// on the objects and in their windows, not listed here; only the kinds that have none are.

#include "app/program/ProgramWalk.h"
#include "app/registrations/ObjectCatalogue.h"
#include "common/RangeVariant.h"
#include "files/TCustomStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "foundation/AttributeAccess.h"
#include "foundation/AttributeNames.h"
#include "foundation/IHide.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/ui/TSerialAnalyzerWindow.h"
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

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// Settings by name, each as text: the values the walk chose, or where a new object has them.
using TSettings = std::map<std::string, std::string>;

// The kinds a user sets nothing on, each with the reason; every other kind must have a
// setting that the walk changes.
struct TKindWithoutSettings
{
    std::string_view ClassName;
    std::string_view Reason;
};
constexpr std::array KindsWithoutSettings{
    TKindWithoutSettings{"TIOSqrt", "a square root takes no parameter"},
    TKindWithoutSettings{"TIOABS", "an absolute value takes no parameter"},
    TKindWithoutSettings{"TIODifferentiate", "a derivative takes no parameter"},
    TKindWithoutSettings{"TIOMemHold", "it holds a block when told to, and keeps no setting"},
    TKindWithoutSettings{"TIOMemHold2", "it holds a block when told to, and keeps no setting"},
    TKindWithoutSettings{"TIOMemHold3", "it holds a block when told to, and keeps no setting"},
    TKindWithoutSettings{"TIOJ1939",
                         "its parameters come from a definition file or the parameter database, "
                         "which the walk has none of"},
    TKindWithoutSettings{"TSinkDLLWriter",
                         "it hands its sources' records to the writer plug-in, which stores "
                         "them its own way"},
    TKindWithoutSettings{"TSinkWavSnd",
                         "its one setting, the sound device, offers no other value without "
                         "sound devices"}};

std::optional<std::string> VariantText(const Variant &value)
{
    try {
        if (VarIsArray(value) || VarType(value) == VT_UNKNOWN || VarType(value) == VT_DISPATCH) {
            return std::nullopt;
        }
        // A range by both its ends.
        if (VarIsRange(value)) {
            return WideToUtf8(FloatToStr(VarRangeLow(value)) + u".."
                              + FloatToStr(VarRangeHigh(value)));
        }
        return WideToUtf8(VarToStr(value));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The value of a property as text; nothing for a value that has no text form.
std::optional<std::string> ValueText(IJxProperty &property)
{
    try {
        return VariantText(property.GetValue());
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
        case TTypeKind::tkVariant:
            properties.push_back(property);
            break;
        default:
            break;
        }
    }
    return properties;
}

// The values of all property items of an object that have a text form, shown or not.
TSettings ItemValues(ISignal *signal)
{
    TSettings values;
    const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(signal);
    for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
        const TComPtr<IJxProperty> property = Query<IJxProperty>(items->GetInterfaceItem(i).Get());
        if (property) {
            if (const std::optional<std::string> text = ValueText(*property)) {
                values[property->GetItemName()] = *text;
            }
        }
    }
    return values;
}

// Texts other than `text`: a text may take only some characters (an operation per input), so
// its last character is also swapped for others.
void AddOtherTexts(const WideString &text, std::vector<Variant> &values)
{
    values.emplace_back(text + u"1");
    for (const char16_t c : std::u16string_view(u"+-*/01aA")) {
        if (!text.empty() && text.back() != c) {
            values.emplace_back(text.substr(0, text.size() - 1) + c);
        }
    }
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
    if (VarIsRange(current)) {
        // A range takes ranges: the values offered as ranges, then wider, narrower and
        // moved ones.
        std::vector<Variant> ranges;
        for (const Variant &value : values) {
            try {
                ranges.push_back(VarAsRange(value));
            } catch (const std::exception &) {
            }
        }
        const double low = VarRangeLow(current);
        const double high = VarRangeHigh(current);
        const double width = high > low ? high - low : 1.0;
        for (const auto &[from, to] : {std::pair{low, high + width},
                                       std::pair{low - width, high},
                                       std::pair{low + width / 4, high - width / 4},
                                       std::pair{low + width, high + width}}) {
            ranges.push_back(VarRangeCreate(from, to));
        }
        return ranges;
    }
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
    case TTypeKind::tkVariant:
        if (!VarIsNumeric(current)) {
            AddOtherTexts(VarToStr(current), values);
            break;
        }
        [[fallthrough]];
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkFloat: {
        double low = 0;
        double high = 0;
        GetAttributeMinMax(&property, low, high);
        const double now = current.AsDouble();
        const bool integer = kind.Kind == TTypeKind::tkInteger || kind.Kind == TTypeKind::tkInt64;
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
    default:
        AddOtherTexts(VarToStr(current), values);
        break;
    }
    return values;
}

// The settings of `expected` that `actual` does not hold alike, as lines.
std::vector<std::string> Lost(const TSettings &expected, const TSettings &actual)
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

// Drops from `chosen` what `now` no longer holds alike: a later change moved it.
void DropMoved(TSettings &chosen, const TSettings &now, const std::string &prefix = {})
{
    for (auto c = chosen.begin(); c != chosen.end();) {
        if (c->first.rfind(prefix, 0) != 0) {
            ++c;
            continue;
        }
        const auto found = now.find(c->first.substr(prefix.size()));
        if (found == now.end() || found->second != c->second) {
            c = chosen.erase(c);
        } else {
            ++c;
        }
    }
}

// Sets each settable item of the object that `chosen` does not hold and `left` does not name
// to a value other than its default, and records the value where the item took exactly that
// one. An item's default is what `defaults` holds for it, else its present value (an item
// only a fed object offers), which then goes into `defaults`. A change may move an item set
// before (two switches of which one is on at most): that one keeps the value it was moved to
// where it is not its default, else it is set again in the next round.
void ChangeProperties(ISignal *signal,
                      TSettings &defaults,
                      TSettings &chosen,
                      const std::set<std::string> &left)
{
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        for (const TComPtr<IJxProperty> &property : SettableProperties(signal)) {
            const std::string name = property->GetItemName();
            if (chosen.count(name) != 0 || left.count(name) != 0) {
                continue;
            }
            const std::string initial =
                defaults.emplace(name, ValueText(*property).value_or("")).first->second;
            for (const Variant &value : OtherValues(*property)) {
                const std::optional<std::string> text = VariantText(value);
                if (!text || *text == initial) {
                    continue;
                }
                try {
                    property->SetValue(value);
                } catch (const std::exception &) {
                    continue;
                }
                if (ValueText(*property) == text) {
                    chosen[name] = *text;
                    changed = true;
                    break;
                }
            }
            const TSettings now = ItemValues(signal);
            for (auto c = chosen.begin(); c != chosen.end();) {
                const auto found = now.find(c->first);
                if (found == now.end() || found->second == defaults[c->first]) {
                    c = chosen.erase(c);
                } else {
                    c->second = found->second;
                    ++c;
                }
            }
        }
        if (!changed) {
            break;
        }
    }
}

// The controls of a window that hold a setting, by a name that finds the same control in
// the window opened again: the object name where the control has one, else its class and
// place among the unnamed controls of that class.
std::vector<std::pair<std::string, QWidget *>> SettingControls(QWidget &window)
{
    std::vector<std::pair<std::string, QWidget *>> controls;
    std::map<std::string, int> counts;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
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

// What a control shows: an editable list its text only, as its entry does not follow a
// typed value.
std::string ControlText(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        return button->isChecked() ? "checked" : "unchecked";
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (combo->isEditable()) {
            return combo->currentText().toStdString();
        }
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

// What the controls of a window show, by name after `prefix`, `skip` left out.
TSettings
ControlSettings(QWidget &window, const std::string &prefix = {}, const std::string &skip = {})
{
    TSettings settings;
    for (const auto &[name, widget] : SettingControls(window)) {
        if (name != skip) {
            settings[prefix + name] = ControlText(widget);
        }
    }
    return settings;
}

// Chooses entry `index` of a list as the user would.
void SelectEntry(QComboBox &combo, int index)
{
    combo.setCurrentIndex(index);
    emit combo.activated(index);
}

// Gives an enabled control a value other than `initial` as the user would: the `which`-th
// other value where the control offers several (the entries of a list, steps of a number),
// so that the entries of a per-source list get values that differ from each other as well.
// An empty name field gets a file name in `folder`. Answers what the control shows then;
// nothing when it took no other value.
std::optional<std::string> ChooseControl(QWidget *widget,
                                         const std::string &initial,
                                         std::size_t which,
                                         const fs::path &folder)
{
    if (!widget->isEnabled()) {
        return std::nullopt;
    }
    const auto step = static_cast<int>(which) + 1;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        // A checked radio button is left by choosing another of its group.
        if (qobject_cast<QRadioButton *>(widget) != nullptr && button->isChecked()) {
            return std::nullopt;
        }
        button->click();
    } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        std::vector<int> others;
        for (int i = 1; i <= combo->count(); ++i) {
            const int index = (combo->currentIndex() + i) % combo->count();
            const std::string text =
                combo->isEditable()
                    ? combo->itemText(index).toStdString()
                    : std::to_string(index) + " " + combo->itemText(index).toStdString();
            if (text != initial) {
                others.push_back(index);
            }
        }
        if (!others.empty()) {
            SelectEntry(*combo, others[which % others.size()]);
        } else if (combo->isEditable() && combo->lineEdit() != nullptr) {
            // An editable list without another entry takes a typed number.
            combo->setEditText(QString::number(step));
            emit combo->lineEdit()->editingFinished();
        } else {
            return std::nullopt;
        }
    } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        spin->setValue(spin->value() + step <= spin->maximum() ? spin->value() + step
                                                               : spin->value() - step);
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        const double by = spin->singleStep() * step;
        spin->setValue(spin->value() + by <= spin->maximum() ? spin->value() + by
                                                             : spin->value() - by);
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->isReadOnly()) {
            return std::nullopt;
        }
        bool number = false;
        const double value = edit->text().toDouble(&number);
        if (number) {
            edit->setText(QString::number(value + step));
        } else if (edit->text().isEmpty()) {
            edit->setText(
                QString::fromStdString((folder / ("named" + std::to_string(step))).string()));
        } else {
            edit->setText(edit->text() + QString::number(step));
        }
    } else {
        return std::nullopt;
    }
    std::string now = ControlText(widget);
    if (now == initial) {
        return std::nullopt;
    }
    return now;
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

// The entry of a list whose choice brings other controls (another format shows another
// options page) that pass `pass` of the window takes, for a list of `entries` entries whose
// default is entry `initial`, found in pass `found` (which took the entry after the
// default): each entry once, the default last but one, and then the entry after the default
// again, so that the last pass leaves the list away from its default.
int PassEntry(int initial, int entries, std::size_t pass, std::size_t found)
{
    const auto k = static_cast<int>(pass - found);
    if (k == entries - 1) {
        return initial;
    }
    return (initial + 1 + (k == entries ? 0 : k)) % entries;
}

// Walks the controls of a window page by page, as a user goes through it: a control that
// shows its default gets another value (the `which`-th other one), one that already differs
// from it (an item bound to it was set, or it was filled in when the object was fed) is kept;
// either goes into `chosen` under `prefix` with what it shows. A control's default is what
// `defaults` holds under `prefix` and its name, else what the control shows when first seen.
// Controls are looked up again after each change, as a change may replace them, and a
// chosen control that a later change moves or removes leaves `chosen`. A list that `entryOf`
// knows takes the entry it answers. Answers the lists whose change replaced other controls,
// with their entry counts.
std::map<std::string, int>
WalkControls(QWidget &window,
             const std::string &prefix,
             TSettings &defaults,
             TSettings &chosen,
             std::size_t which,
             const fs::path &folder,
             const std::function<std::optional<int>(const std::string &)> &entryOf,
             const std::string &skip = {})
{
    std::map<std::string, int> lists;
    std::set<std::string> done{skip};
    for (;;) {
        const auto controls = SettingControls(window);
        auto next = controls.end();
        for (auto c = controls.begin(); c != controls.end(); ++c) {
            if (done.count(c->first) == 0
                && (next == controls.end() || PageOf(*c->second) < PageOf(*next->second))) {
                next = c;
            }
        }
        if (next == controls.end()) {
            break;
        }
        const std::string name = next->first;
        QWidget *widget = next->second;
        done.insert(name);
        const std::string key = prefix + name;
        const std::string initial = defaults.emplace(key, ControlText(widget)).first->second;
        auto *combo = qobject_cast<QComboBox *>(widget);
        const int entries = combo != nullptr ? combo->count() : 0;
        if (const std::optional<int> entry = entryOf(name); entry && combo != nullptr) {
            SelectEntry(*combo, *entry);
        } else if (ControlText(widget) == initial) {
            if (!ChooseControl(widget, initial, which, folder)) {
                continue;
            }
        }
        const auto after = SettingControls(window);
        const bool replaced =
            after.size() != controls.size()
            || !std::equal(
                after.begin(), after.end(), controls.begin(), [](const auto &x, const auto &y) {
                    return x.first == y.first && x.second == y.second;
                });
        if (replaced && combo != nullptr) {
            lists.emplace(name, entries);
        }
        DropMoved(chosen, ControlSettings(window), prefix);
        const std::string now = ControlText(widget);
        if (now != initial && std::any_of(after.begin(), after.end(), [&](const auto &c) {
                return c.second == widget;
            })) {
            chosen[key] = now;
        }
    }
    return lists;
}

// Finds the first window that is raised while it watches the application.
class TRaisedWindow final : public QObject
{
public:
    QWidget *Window = nullptr;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::ZOrderChange && Window == nullptr && widget != nullptr
            && widget->isWindow()) {
            Window = widget;
        }
        return false;
    }
};

// One object of every kind and the values the walk chose for it.
struct TKindRecord
{
    std::string ClassName;
    TGUID ClassGUID;
    std::int32_t Sources = 0;
    // Of its interface items, of its settings window's controls after the window's last
    // pass and of its own window's controls, these by the entry of the list of per-source
    // entries where the window has one.
    TSettings Items;
    TSettings Controls;
    TSettings OwnControls;
    bool HasWindow = false;
    // The list of the object's own window that offers an entry per source; empty when none.
    std::string EntryList;
    std::size_t Count() const { return Items.size() + Controls.size() + OwnControls.size(); }
};

// The key of a setting of an entry of a list of per-source entries.
std::string EntryPrefix(const std::string &entry)
{
    return entry.empty() ? std::string() : entry + ": ";
}

class ProgramSettingsWalkTest : public ProgramWalkTest
{
protected:
    // Feeds an object that takes sources from the first of `offered` it takes, else from a
    // channel of a demonstration oscilloscope of another model, so that what only a fed
    // object offers is set too; one that takes more sources gets a second one, for what a
    // second input brings and the settings of each source. A set-up window that connecting
    // opens is accepted, and a file name asked for is one in `folder`. Answers how many
    // sources feed it.
    std::int32_t
    Feed(ISignal *signal, std::vector<TComPtr<ISource>> &offered, const fs::path &folder)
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
        fs::create_directories(folder);
        FDialogs->ChosenFileName = Utf8ToWide((folder / "fed").string());
        const auto connect = [&](const TComPtr<ISource> &source) {
            const std::int32_t before = sink->GetSourceCount();
            for (std::int32_t i = 0; i < before; ++i) {
                if (sink->GetSource(i) == source) {
                    return false;
                }
            }
            if (source && sink->Compatible(source.Get())) {
                (void)sink->ConnectSource(source.Get());
                FLoop.ProcessMessages();
            }
            return sink->GetSourceCount() > before;
        };
        if (std::none_of(offered.begin(), offered.end(), connect)) {
            (void)ConnectDemonstrationChannel(offered, connect);
        }
        if (sink->GetSourceCount() == 1 && sink->GetMaxSourceCount() != 1) {
            (void)std::any_of(offered.begin(), offered.end(), connect);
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
    // Changes the controls of the object's settings window and presses OK, pass after pass
    // where a list brings other controls, so that every page is worked; the values chosen in
    // the last pass go into `record`, and each pass is checked after OK. The defaults of the
    // controls are what `defaults` holds.
    void ChangeInSettingsWindow(ISignal *signal, TKindRecord &record, TSettings &defaults)
    {
        const fs::path folder = FFolder / "files" / record.ClassName;
        fs::create_directories(folder);
        // The lists that bring other controls, with their entry counts and the pass that
        // found them.
        std::map<std::string, std::pair<int, std::size_t>> lists;
        std::size_t passes = 1;
        for (std::size_t pass = 0; pass < passes; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass + 1) + " of the settings window");
            record.Controls.clear();
            const auto entryOf = [&](const std::string &name) -> std::optional<int> {
                const auto list = lists.find(name);
                if (list == lists.end()) {
                    return std::nullopt;
                }
                const int initial = std::atoi(defaults[name].c_str());
                return PassEntry(initial, list->second.first, pass, list->second.second);
            };
            record.HasWindow = WithSettingsWindow(signal, [&](QDialog &dialog) {
                for (const auto &[name, entries] :
                     WalkControls(dialog, {}, defaults, record.Controls, 0, folder, entryOf)) {
                    if (lists.count(name) == 0) {
                        lists.emplace(name, std::pair{entries, pass});
                        passes = std::max(passes, pass + static_cast<std::size_t>(entries) + 1);
                    }
                }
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
            EXPECT_EQ(Lost(record.Controls, ShownInSettingsWindow(signal)),
                      std::vector<std::string>{})
                << record.ClassName << ": lost by OK in the settings window";
        }
    }

    // The object's own window, which its "FormToFront" item raises; nil when it has none.
    QWidget *OwnWindow(ISignal *signal)
    {
        const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(signal);
        const TComPtr<IJxAction> front =
            items ? Query<IJxAction>(FindInterfaceItem(items.Get(), "FormToFront").Get()) : nullptr;
        if (!front) {
            return nullptr;
        }
        TRaisedWindow raised;
        QApplication::instance()->installEventFilter(&raised);
        front->Execute();
        QApplication::instance()->removeEventFilter(&raised);
        FLoop.ProcessMessages();
        return raised.Window;
    }
    // The entries of the object's own window's list `list`; one empty entry without a list.
    static std::vector<std::string> Entries(QWidget &window, const std::string &list)
    {
        for (const auto &[name, widget] : SettingControls(window)) {
            auto *combo = qobject_cast<QComboBox *>(widget);
            if (name == list && combo != nullptr) {
                std::vector<std::string> entries;
                for (int i = 0; i < combo->count(); ++i) {
                    entries.push_back(combo->itemText(i).toStdString());
                }
                return entries;
            }
        }
        return {std::string()};
    }
    // Chooses entry `entry` of the own window's list `list`, where there is one.
    static void SelectOwnEntry(QWidget &window, const std::string &list, int entry)
    {
        for (const auto &[name, widget] : SettingControls(window)) {
            if (auto *combo = qobject_cast<QComboBox *>(widget); name == list && combo != nullptr) {
                SelectEntry(*combo, entry);
            }
        }
    }
    // What the object's own window shows, the settings of every entry of the list
    // `list` (when it has one) under the entry's name.
    TSettings ShownInOwnWindow(ISignal *signal, const std::string &list)
    {
        TSettings shown;
        if (QWidget *window = OwnWindow(signal)) {
            const std::vector<std::string> entries = Entries(*window, list);
            for (std::size_t e = 0; e < entries.size(); ++e) {
                SelectOwnEntry(*window, list, static_cast<int>(e));
                shown.merge(ControlSettings(*window, EntryPrefix(entries[e]), list));
            }
            SelectOwnEntry(*window, list, 0);
        }
        return shown;
    }
    // Changes the controls of the object's own window, those of each entry of its list of
    // per-source entries in turn, each entry to other values; the window keeps them at once.
    void ChangeInOwnWindow(ISignal *signal, TKindRecord &record, TSettings &defaults)
    {
        QWidget *window = OwnWindow(signal);
        if (window == nullptr) {
            return;
        }
        const fs::path folder = FFolder / "files" / record.ClassName;
        const std::vector<std::string> entries = Entries(*window, record.EntryList);
        for (std::size_t e = 0; e < entries.size(); ++e) {
            SCOPED_TRACE("entry " + entries[e] + " of the own window");
            SelectOwnEntry(*window, record.EntryList, static_cast<int>(e));
            (void)WalkControls(
                *window,
                EntryPrefix(entries[e]),
                defaults,
                record.OwnControls,
                e,
                folder,
                [](const std::string &) { return std::nullopt; },
                record.EntryList);
        }
        SelectOwnEntry(*window, record.EntryList, 0);
        EXPECT_EQ(Lost(record.OwnControls, ShownInOwnWindow(signal, record.EntryList)),
                  std::vector<std::string>{})
            << record.ClassName << ": not kept by its own window";
    }
    // After a window: an item the walk set that the window moved back to its default is
    // lost by the window; one it moved elsewhere was set through a control bound to it,
    // which holds that setting now. Items the window changed are left to it.
    void ItemsAfterWindow(ISignal *signal,
                          TKindRecord &record,
                          const TSettings &defaults,
                          const TSettings &before,
                          std::set<std::string> &left,
                          const char *window)
    {
        const TSettings now = ItemValues(signal);
        for (auto c = record.Items.begin(); c != record.Items.end();) {
            const auto found = now.find(c->first);
            const std::string value = found != now.end() ? found->second : "(missing)";
            if (value == c->second) {
                ++c;
                continue;
            }
            const auto initial = defaults.find(c->first);
            EXPECT_TRUE(initial == defaults.end() || value != initial->second)
                << record.ClassName << ": " << c->first << " " << c->second << " lost by "
                << window;
            left.insert(c->first);
            c = record.Items.erase(c);
        }
        for (const auto &[name, value] : now) {
            const auto was = before.find(name);
            if (was != before.end() && was->second != value) {
                left.insert(name);
            }
        }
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
        SCOPED_TRACE(record.ClassName);
        // Where a new object has its settings.
        TSettings itemDefaults = ItemValues(signal.Get());
        TSettings controlDefaults = ShownInSettingsWindow(signal.Get());
        // The own window's controls, and the entry counts of its lists, before it is fed.
        TSettings ownBefore;
        std::map<std::string, int> ownCounts;
        if (QWidget *window = OwnWindow(signal.Get())) {
            ownBefore = ControlSettings(*window);
            for (const auto &[name, widget] : SettingControls(*window)) {
                if (auto *combo = qobject_cast<QComboBox *>(widget)) {
                    ownCounts[name] = combo->count();
                }
            }
        }
        // Set once before it is fed, for what only an object without sources takes (the
        // layout of a data grid), and once after for what only a fed object offers.
        std::set<std::string> left;
        ChangeProperties(signal.Get(), itemDefaults, record.Items, left);
        record.Sources = Feed(signal.Get(), offered, FFolder / "files" / record.ClassName);
        if (const TComPtr<ISourceContainer> outputs = Query<ISourceContainer>(signal.Get())) {
            for (std::int32_t i = 0; i < outputs->GetOutputCount(); ++i) {
                offered.push_back(outputs->GetOutput(i));
            }
        } else if (const TComPtr<ISource> source = Query<ISource>(signal.Get())) {
            offered.push_back(source);
        }
        // What only a fed object offers has the defaults it shows now.
        itemDefaults.merge(ItemValues(signal.Get()));
        controlDefaults.merge(ShownInSettingsWindow(signal.Get()));
        TSettings ownDefaults;
        if (QWidget *window = OwnWindow(signal.Get())) {
            // A list of the own window that got an entry for each source chooses which
            // source's settings the other controls show.
            for (const auto &[name, widget] : SettingControls(*window)) {
                auto *combo = qobject_cast<QComboBox *>(widget);
                const auto was = ownCounts.find(name);
                if (combo != nullptr && !combo->isEditable() && was != ownCounts.end()
                    && record.Sources > 0 && combo->count() == was->second + record.Sources) {
                    record.EntryList = name;
                }
            }
            // Its first entry (the window itself, without such a list) was there before.
            const std::string first = EntryPrefix(Entries(*window, record.EntryList).front());
            for (const auto &[name, value] : ownBefore) {
                if (name != record.EntryList) {
                    ownDefaults.emplace(first + name, value);
                }
            }
            ownDefaults.merge(ShownInOwnWindow(signal.Get(), record.EntryList));
        }
        ChangeProperties(signal.Get(), itemDefaults, record.Items, left);
        TSettings before = ItemValues(signal.Get());
        ChangeInSettingsWindow(signal.Get(), record, controlDefaults);
        ItemsAfterWindow(signal.Get(), record, itemDefaults, before, left, "the settings window");
        before = ItemValues(signal.Get());
        ChangeInOwnWindow(signal.Get(), record, ownDefaults);
        ItemsAfterWindow(signal.Get(), record, itemDefaults, before, left, "its own window");
        EXPECT_EQ(Lost(record.Items, ItemValues(signal.Get())), std::vector<std::string>{})
            << record.ClassName << ": items the walk set do not hold";
        records.push_back(std::move(record));
        made.push_back(signal);
    }
    // The settings every kind has (its alias) say nothing of the kind's own.
    std::set<std::string> common;
    for (const auto &[name, value] : records.front().Items) {
        if (std::all_of(records.begin(), records.end(), [&name](const TKindRecord &record) {
                return record.Items.count(name) != 0;
            })) {
            common.insert(name);
        }
    }
    for (const TKindRecord &record : records) {
        const bool own =
            record.Controls.size() + record.OwnControls.size() > 0
            || std::any_of(record.Items.begin(), record.Items.end(), [&common](const auto &item) {
                   return common.count(item.first) == 0;
               });
        const bool listed = std::any_of(KindsWithoutSettings.begin(),
                                        KindsWithoutSettings.end(),
                                        [&record](const TKindWithoutSettings &kind) {
                                            return kind.ClassName == record.ClassName;
                                        });
        EXPECT_TRUE(own || listed) << record.ClassName
                                   << ": the walk set none of its own settings, and it is not "
                                      "listed as a kind without settings";
    }
    FLoop.ProcessMessages();
    const fs::path desktop = FFolder / "settings.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    ASSERT_TRUE(fs::is_regular_file(desktop));
    made.clear();
    offered.clear();

    // The program started afresh on the saved desktop.
    Stop();
    FArguments = {u"kelvara", u"-d", Utf8ToWide(desktop.string())};
    Start(FArguments);
    // The load takes back all the program saved: it names no stored value as one it cannot
    // take and no record as short, and leaves out no object and no connection.
    EXPECT_TRUE(Logged("[files] " + desktop.string() + " switch d: chunk form DESK, result 0"))
        << "the load of the saved desktop left something out or named it as damaged";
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
        EXPECT_EQ(Lost(record.Items, ItemValues(loaded.Get())), std::vector<std::string>{})
            << record.ClassName << ": lost by the desktop";
        if (record.HasWindow) {
            EXPECT_EQ(Lost(record.Controls, ShownInSettingsWindow(loaded.Get())),
                      std::vector<std::string>{})
                << record.ClassName << ": lost from the settings window by the desktop";
        }
        EXPECT_EQ(Lost(record.OwnControls, ShownInOwnWindow(loaded.Get(), record.EntryList)),
                  std::vector<std::string>{})
            << record.ClassName << ": lost from its own window by the desktop";
        std::string names;
        for (const TSettings *settings : {&record.Items, &record.Controls, &record.OwnControls}) {
            for (const auto &[name, value] : *settings) {
                names += (names.empty() ? "" : ", ") + name + "=" + value;
            }
        }
        std::printf("%s: %zu settings checked (%zu interface items, %zu settings window controls, "
                    "%zu own window controls), fed by %d sources: %s\n",
                    record.ClassName.c_str(),
                    record.Count(),
                    record.Items.size(),
                    record.Controls.size(),
                    record.OwnControls.size(),
                    record.Sources,
                    names.c_str());
    }
}

// Answers the boxes as a user does, while the program's loop goes on meanwhile, as it does
// while a box waits for its answer.
class TLoopingDialogs final : public testing::TScriptedDialogs
{
public:
    explicit TLoopingDialogs(TManualMessageLoop &loop)
        : FLoop(loop)
    {}
    TModalResult MessageBox(TMessageBoxRequest &request) override
    {
        FLoop.ProcessMessages();
        return TScriptedDialogs::MessageBox(request);
    }

private:
    TManualMessageLoop &FLoop;
};

// The UART analyser keeps a configuration for each source besides the one for sources
// connected later; each comes back to its own source after a desktop load, also when an object
// loaded after the analyser asks the user something (a disk writer whose files exist).
TEST_F(ProgramSettingsWalkTest, EachSourceOfTheSerialAnalyzerGetsItsOwnSettingsBackFromTheDesktop)
{
    using TBox = TSerialAnalyzerWindow::TBox;
    TComPtr<ISignal> signal = AddObject(TSinkSerialAnalyzer::ClassGUID());
    ASSERT_TRUE(signal);
    const TComPtr<ISink> sink = Query<ISink>(signal.Get());
    for (const std::int32_t channel : {0, 1}) {
        ASSERT_GE(sink->ConnectSource(ScopeChannel(channel).Get()), 0);
    }
    FLoop.ProcessMessages();
    auto *window = dynamic_cast<TSerialAnalyzerWindow *>(OwnWindow(signal.Get()));
    ASSERT_NE(window, nullptr);
    // Parity by entry (the defaults, Ch1, Ch2): even, odd and mark; Ch2 with 7 data bits.
    const std::array<int, 3> parity{2, 1, 3};
    for (int entry = 0; entry < 3; ++entry) {
        SelectEntry(window->Box(TBox::bxSource), entry);
        SelectEntry(window->Box(TBox::bxParity), parity[static_cast<std::size_t>(entry)]);
    }
    SelectEntry(window->Box(TBox::bxDataBits), 2);
    // A disk writer after it, whose files are there when the desktop loads.
    const TComPtr<ISignal> writer =
        GetAvailableSignals().CreateSignal(TSinkDiskWriter::ClassGUID());
    ASSERT_TRUE(writer);
    GetActiveSignals().Add(writer.Get());
    auto *disk = dynamic_cast<TSinkDiskWriter *>(writer.Get());
    ASSERT_NE(disk, nullptr);
    const fs::path base = FFolder / "recorded";
    ASSERT_TRUE(disk->SetBaseFileNameCheck(Utf8ToWide(base.string()), false));
    FLoop.ProcessMessages();
    const fs::path desktop = FFolder / "serial.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    ASSERT_TRUE(fs::is_regular_file(desktop));
    testing::TTemporaryFolder::WriteFile(
        base.string() + "." + WideToUtf8(disk->StreamFormat()->Extension()), "recorded");
    window = nullptr;
    signal = nullptr;

    Stop();
    TLoopingDialogs dialogs(FLoop);
    dialogs.Unanswered = mrYes;
    FArguments = {u"kelvara", u"-d", Utf8ToWide(desktop.string())};
    Start(FArguments);
    EXPECT_EQ(dialogs.Messages.size(), 1U);
    TComPtr<ISignal> loadedSignal;
    for (std::int32_t i = 0; i < GetActiveSignals().GetCount() && !loadedSignal; ++i) {
        const TComPtr<ISignal> candidate = GetActiveSignals().GetSignal(i);
        if (candidate && candidate->GetClassGUID() == TSinkSerialAnalyzer::ClassGUID()) {
            loadedSignal = candidate;
        }
    }
    auto *loaded = dynamic_cast<TSinkSerialAnalyzer *>(loadedSignal.Get());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->LineCount(), 2);
    EXPECT_EQ(loaded->DefaultConfig().Parity, 2);
    EXPECT_EQ(loaded->Line(0)->Config.Parity, 1);
    EXPECT_EQ(loaded->Line(1)->Config.Parity, 3);
    EXPECT_EQ(loaded->Line(0)->Config.DataBits, 8);
    EXPECT_EQ(loaded->Line(1)->Config.DataBits, 7);
    // The window shows each source's own configuration.
    window = dynamic_cast<TSerialAnalyzerWindow *>(OwnWindow(loadedSignal.Get()));
    ASSERT_NE(window, nullptr);
    for (int entry = 0; entry < 3; ++entry) {
        SelectEntry(window->Box(TBox::bxSource), entry);
        EXPECT_EQ(window->Box(TBox::bxParity).currentIndex(),
                  parity[static_cast<std::size_t>(entry)])
            << "entry " << entry;
    }
}

} // namespace
} // namespace kelvara
