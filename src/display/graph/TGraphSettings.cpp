/*
 * Keeps the looks of a graph and the global set of named colour schemes. A TGraphSettings bound to
 * a graph passes changes on to it: plain values through SetLook, the nested scale and comment
 * objects through their OnChange events. Without a graph it merely stores values, and that is how
 * the schemes are built. InitializeDisplayGraph makes one settings object per row of the scheme
 * table and then separate display, print and image looks copied from three of them; all of these
 * live in GlobalLooks until FinalizeDisplayGraph frees them.
 */
#include "display/graph/TGraphSettings.h"

#include "common/FieldReplace.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/core/TColorPool.h"
#include "display/lines/TScaleSettings.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kelvara {

namespace {

inline constexpr TTypeInfo TypeInfoGridSettings{.Name = "TGridSettings",
                                                .Kind = TTypeKind::tkClass};
inline constexpr TTypeInfo TypeInfoScaleSettings{.Name = "TScaleSettings",
                                                 .Kind = TTypeKind::tkClass};
inline constexpr TTypeInfo TypeInfoCommentSettings{.Name = "TCommentSettings",
                                                   .Kind = TTypeKind::tkClass};

} // namespace

// Colours and flags name their setter, which is what carries a change on to the graph. The three
// nested objects are listed with a getter alone, and smooth drawing is not in the table.
struct TGraphSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TGraphSettings::FBackGndColor, &TGraphSettings::SetBackGndColor>(
            "BackGndColor"),
        PublishedColor<&TGraphSettings::FCursorColor, &TGraphSettings::SetCursorColor>(
            "CursorColor"),
        PublishedProperty<&TGraphSettings::ShowLegend, &TGraphSettings::SetShowLegend>(
            "ShowLegend", TypeInfoBoolean),
        PublishedProperty<&TGraphSettings::ShowMarkers, &TGraphSettings::SetShowMarkers>(
            "ShowMarkers", TypeInfoBoolean),
        PublishedProperty<&TGraphSettings::GridSettingsObject>("GridSettings",
                                                               TypeInfoGridSettings),
        PublishedProperty<&TGraphSettings::ScaleSettingsObject>("ScaleSettings",
                                                                TypeInfoScaleSettings),
        PublishedProperty<&TGraphSettings::CommentSettingsObject>("CommentSettings",
                                                                  TypeInfoCommentSettings)};
};

// constinit makes this constant-initialized, so it is ready before any dynamic initialization in
// the program runs.
constinit const TPublishedClass TGraphSettings::Published{
    &TObject::Published, TGraphSettingsTable::Properties, {}};

// With a graph, FGridSettings points at the graph's own grid settings and FOwnGridSettings stays
// null, so the graph has to outlive any use of them. Without one, the object owns its grid
// settings. FOwnGridSettings must be declared before FGridSettings, because members are
// initialized in declaration order and the second reads the first.
TGraphSettings::TGraphSettings(TGraphLooksTarget *graph)
    : FGraph(graph)
    , FOwnGridSettings(graph ? nullptr : std::make_unique<TGridSettings>())
    , FGridSettings(graph ? &graph->GridSettings() : FOwnGridSettings.get())
    , FScaleSettings(std::make_unique<TScaleSettings>())
    , FCommentSettings(std::make_unique<TCommentSettings>())
{
    FScaleSettings->OnChange = TNotifyEvent(this, &TGraphSettings::ScaleSettingsChanged);
    FCommentSettings->OnChange = TNotifyEvent(this, &TGraphSettings::CommentSettingsChanged);
}

TGraphSettings::~TGraphSettings() = default;

// Stores the value and stops there when it is unchanged or no graph is bound. `check`, which may
// be null, runs before RedrawAll so that the redraw comes after the graph has taken the new state.
template <class T>
void TGraphSettings::SetLook(T &field, T value, void (TGraphLooksTarget::*check)(T))
{
    if (!Replace(field, value) || !FGraph) {
        return;
    }
    if (check) {
        (FGraph->*check)(value);
    }
    FGraph->RedrawAll();
}

void TGraphSettings::SetBackGndColor(TColor value)
{
    SetLook(FBackGndColor, value);
}

void TGraphSettings::SetCursorColor(TColor value)
{
    SetLook(FCursorColor, value);
}

void TGraphSettings::SetShowLegend(bool value)
{
    SetLook(FShowLegend, value, &TGraphLooksTarget::SetLegendChecked);
}

void TGraphSettings::SetShowMarkers(bool value)
{
    SetLook(FShowMarkers, value, &TGraphLooksTarget::SetMarkersChecked);
}

void TGraphSettings::SetSmoothDrawing(bool value)
{
    if (value == FSmoothDrawing) {
        return;
    }
    // With a graph the field is not written here; the request goes to SetSmoothDrawingState
    // instead. Only unbound settings store the value directly.
    if (FGraph) {
        FGraph->SetSmoothDrawingState(value);
    } else {
        FSmoothDrawing = value;
    }
}

void TGraphSettings::SetGridSettings(const TGridSettings &value)
{
    // For bound settings this writes straight into the graph's grid object, so no apply step
    // follows as it does for scale and comment settings.
    FGridSettings->Assign(value);
}

void TGraphSettings::SetScaleSettings(const TScaleSettings &value)
{
    // The event is off during Assign, so that copying several fields does not apply half-copied
    // settings to the graph. One call at the end then applies them together, even if nothing
    // differed.
    FScaleSettings->OnChange = {};
    FScaleSettings->Assign(value);
    FScaleSettings->OnChange = TNotifyEvent(this, &TGraphSettings::ScaleSettingsChanged);
    ScaleSettingsChanged(FScaleSettings.get());
}

void TGraphSettings::SetCommentSettings(const TCommentSettings &value)
{
    // Silenced and then applied once, in the same order as in SetScaleSettings.
    FCommentSettings->OnChange = {};
    FCommentSettings->Assign(value);
    FCommentSettings->OnChange = TNotifyEvent(this, &TGraphSettings::CommentSettingsChanged);
    CommentSettingsChanged(FCommentSettings.get());
}

// Reached from SetScaleSettings and also through OnChange, which covers edits made in place on the
// nested object that never pass through a setter of this class.
void TGraphSettings::ScaleSettingsChanged(TObject *)
{
    if (FGraph) {
        FGraph->ApplyScaleSettings(*FScaleSettings);
    }
}

void TGraphSettings::CommentSettingsChanged(TObject *)
{
    if (FGraph) {
        FGraph->ApplyCommentSettings(*FCommentSettings);
    }
}

namespace {

// One row of the scheme table; nullopt keeps the value a new settings object has.
struct TScheme
{
    const char16_t *Name;
    // Colours hold blue in the high byte of the low 24 bits and red in the lowest: 0x600000 is a
    // dark blue, 0x000060 a dark red.
    TColor BackGnd;
    TColor Cursor;
    std::optional<TColor> Grid;
    std::optional<TColor> ScaleBackGnd;
    std::optional<TColor> ScaleText;
    // Not optional, unlike the colours around it: each scheme sets this flag, and LegendAndMarkers
    // too, whatever a new settings object starts with.
    bool ScaleAlwaysDefault;
    std::optional<TColor> CommentBackGnd;
    std::optional<TColor> CommentText;
    bool LegendAndMarkers;
};

constexpr auto Keep = std::nullopt;

// "Image standard" stores a scale background with a top byte of 6; it is kept as stored
// and drawn with its low 24 bits (a dark blue).
const TScheme Schemes[] = {
    {u"Display: Night", 0x000000, 0xFFFFFF, Keep, Keep, Keep, false, Keep, Keep, false},
    {u"Display: Arctic",
     0xFFFFFF,
     0x000000,
     0x000000,
     0xFFFFFF,
     0x000000,
     false,
     Keep,
     Keep,
     false},
    {u"Display: Ocean",
     0x600000,
     0xFFDDDD,
     0xFFDDDD,
     0x600000,
     0xFFDDDD,
     false,
     0xFF8F8F,
     0x600000,
     false},
    {u"Display: Forest",
     0x004000,
     0xDDFDDD,
     0xDDFDDD,
     0x004000,
     0xDDFDDD,
     false,
     0x8FFF8F,
     0x004000,
     false},
    {u"Display: Fog",
     0xF1F1F1,
     0x7F7F7F,
     0x7F7F7F,
     0xF1F1F1,
     0x404040,
     false,
     0xA0A0A0,
     0x000000,
     false},
    {u"Display: Bordeaux",
     0x000060,
     0xDDDDFF,
     0xDDDDFF,
     0x000060,
     0xDDDDFF,
     false,
     0x8F8FFF,
     0x000060,
     false},
    {u"Print standard Color",
     0xFFFFFF,
     0x000000,
     0x000000,
     0xEEEEEE,
     0x000000,
     false,
     Keep,
     Keep,
     false},
    {u"Print standard B/W",
     0xFFFFFF,
     0x000000,
     0x000000,
     0xEEEEEE,
     0x000000,
     true,
     0xFFFFFF,
     0x000000,
     true},
    {u"Image standard", 0x000000, 0xFFFFFF, Keep, 0x06600000, Keep, false, Keep, Keep, false},
};
// These index the table above by position, so inserting or moving rows means adjusting them. Row 0
// is "Display: Night", row 7 "Print standard B/W" (the colour print scheme is row 6) and row 8
// "Image standard".
constexpr std::size_t DisplaySchemeIndex = 0;
constexpr std::size_t PrintSchemeIndex = 7;
constexpr std::size_t ImageSchemeIndex = 8;

// The settings are made without a graph, so the setters only store and nothing is redrawn. For
// "Display: Night" the grid, scale and comment colours are all skipped and keep their initial
// values.
std::unique_ptr<TGraphSettings> MakeScheme(const TScheme &row)
{
    auto settings = std::make_unique<TGraphSettings>();
    settings->SetBackGndColor(row.BackGnd);
    settings->SetCursorColor(row.Cursor);
    if (row.Grid) {
        settings->GridSettings().SetColor(*row.Grid);
    }
    TScaleSettings &scale = settings->ScaleSettings();
    if (row.ScaleBackGnd) {
        scale.SetBackGndColor(*row.ScaleBackGnd);
    }
    if (row.ScaleText) {
        scale.SetDefaultTextColor(*row.ScaleText);
    }
    scale.SetAlwaysUseDefaultColor(row.ScaleAlwaysDefault);
    if (row.CommentBackGnd) {
        settings->CommentSettings().SetBackGndColor(*row.CommentBackGnd);
    }
    if (row.CommentText) {
        settings->CommentSettings().SetTextColor(*row.CommentText);
    }
    settings->SetShowLegend(row.LegendAndMarkers);
    settings->SetShowMarkers(row.LegendAndMarkers);
    return settings;
}

// Names[i] belongs to Schemes[i], so both lists must grow together. Display, Print and Image are
// objects of their own, not pointers into Schemes.
struct TLooks
{
    std::vector<WideString> Names;
    std::vector<std::unique_ptr<TGraphSettings>> Schemes;
    std::unique_ptr<TGraphSettings> Display;
    std::unique_ptr<TGraphSettings> Print;
    std::unique_ptr<TGraphSettings> Image;
};

// Null until the first initialization and again after FinalizeDisplayGraph; the functions below
// test for that.
std::unique_ptr<TLooks> GlobalLooks;

// A separate object, so that changing the display, print or image looks leaves the named scheme
// they started from as it was.
std::unique_ptr<TGraphSettings> CopyOf(const TGraphSettings &scheme)
{
    auto copy = std::make_unique<TGraphSettings>();
    copy->Assign(scheme);
    return copy;
}

// Builds the looks on first use, so DisplayLooks, PrintLooks and ImageLooks need no earlier call
// of InitializeDisplayGraph.
TLooks &Looks()
{
    if (!GlobalLooks) {
        InitializeDisplayGraph();
    }
    return *GlobalLooks;
}

} // namespace

// Does not build the looks: before initialization the span is empty. It views the list inside
// GlobalLooks and must not be kept past a finalize or another initialize.
std::span<const WideString> GraphSchemeNames() noexcept
{
    return GlobalLooks ? std::span<const WideString>(GlobalLooks->Names)
                       : std::span<const WideString>();
}

// Null for an unknown name and also before initialization. The position found in Names picks the
// scheme, which GlobalLooks still owns, so callers must not delete it.
TGraphSettings *GraphScheme(std::u16string_view name) noexcept
{
    if (!GlobalLooks) {
        return nullptr;
    }
    const auto it = std::find(GlobalLooks->Names.begin(), GlobalLooks->Names.end(), name);
    return it == GlobalLooks->Names.end()
               ? nullptr
               : GlobalLooks->Schemes[static_cast<std::size_t>(it - GlobalLooks->Names.begin())]
                     .get();
}

TGraphSettings &DisplayLooks()
{
    return *Looks().Display;
}

TGraphSettings &PrintLooks()
{
    return *Looks().Print;
}

TGraphSettings &ImageLooks()
{
    return *Looks().Image;
}

void InitializeDisplayGraph()
{
    auto looks = std::make_unique<TLooks>();
    for (const TScheme &row : Schemes) {
        looks->Names.emplace_back(row.Name);
        looks->Schemes.push_back(MakeScheme(row));
    }
    looks->Display = CopyOf(*looks->Schemes[DisplaySchemeIndex]);
    looks->Print = CopyOf(*looks->Schemes[PrintSchemeIndex]);
    looks->Image = CopyOf(*looks->Schemes[ImageSchemeIndex]);
    // Assigned last, so an exception while building leaves the former looks in place. Calling this
    // again replaces everything: changes to the three looks are lost, and references and pointers
    // handed out earlier dangle.
    GlobalLooks = std::move(looks);
}

// References from DisplayLooks and its siblings end here. Calling one of those functions
// afterwards would build the whole set again.
void FinalizeDisplayGraph() noexcept
{
    GlobalLooks.reset();
    FreeGraphColorPool();
}

} // namespace kelvara
