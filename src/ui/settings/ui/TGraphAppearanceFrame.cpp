/*
 * Edits the looks of graphs as named schemes and previews them on a graph with three generated
 * signals and a comment. TGraphAppearanceFrame builds that preview and maps item indexes to the
 * properties of the current TGraphSettings; the display page shows the view itself. The print and
 * image pages hide the view and draw its graph into a paint box with the current scheme, and
 * saving them also copies the scheme into the looks used by the program. FView may be the page's
 * own view or one handed in from outside, and FOwnsView decides whether it is deleted.
 */
#include "ui/settings/ui/TGraphAppearanceFrame.h"

#include "common/TextTable.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/TTopPanel.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "instruments/hw/ChannelColorPool.h"
#include "platform/gui/TCanvas.h"
#include "processing/blocks/TSourceSignalGenerator.h"
#include "signals/ISource.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/ui/GraphLooks.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <utility>

namespace kelvara {

namespace {

// The position is the item index used by the four item accessors below. Rows 4, 8 and 9 are
// booleans and the rest colours, so moving a row means changing the case labels in all of them.
constexpr std::array<TSchemeItem, 10> GraphItems{{
    {0x1001BD, TItemType::itColor},
    {0x1001BC, TItemType::itColor},
    {0x1001E4, TItemType::itColor},
    {0x1001E6, TItemType::itColor},
    {0x1001E7, TItemType::itBoolean},
    {0x1001E8, TItemType::itColor},
    {0x1001E9, TItemType::itColor},
    {0x1001EA, TItemType::itColor},
    {0x1001BF, TItemType::itBoolean},
    {0x100214, TItemType::itBoolean},
}};

constexpr std::uint32_t PreviewCommentTextID = 0x10014F;

// One demonstration signal of the preview: 1000 samples at 1 MHz.
struct TPreviewSignal
{
    TAlign Side;
    // True to share the scale of the first line on the right, which has to come earlier in the
    // list.
    bool FirstRightScale;
    TSignalTypeSoft SignalType;
    double Frequency;
    double Phase;
    double Amplitude;
    double Offset;
    // A negative value leaves the generator's symmetry as it is, since 0 is a value that can be
    // set.
    double Symmetry;
};

// A widget that paints through a routine of its owner.
class TPaintBox final : public QWidget
{
public:
    TPaintBox(QWidget *parent, std::function<void(QWidget &)> paint)
        : QWidget(parent)
        , FPaint(std::move(paint))
    {}

protected:
    // Qt lets a widget be painted only during its paint event, so the routine gets the box here
    // and must not be run from elsewhere.
    void paintEvent(QPaintEvent *) override { FPaint(*this); }

private:
    std::function<void(QWidget &)> FPaint;
};

} // namespace

TGraphAppearanceFrame::TGraphAppearanceFrame(QWidget *owner)
    : TAppearanceSchemesFrame(owner,
                              QStringLiteral("TGraphAppearanceFrame"),
                              /*helpContext=*/789,
                              GraphItems,
                              &NewScheme<TGraphSettings>)
{
    // These are the names for the display page. The painted pages replace the uses item, the
    // modified name and the default name in their constructor, but keep the sections and the
    // standard names.
    TSchemeList &schemes = Schemes();
    schemes.IniSchemeSection = u"GraphSchemes";
    schemes.IniSchemeUseSection = u"GraphAppearance";
    schemes.IniUsesItem = u"DisplayUses";
    schemes.IniModifiedSchemeName = u"Unsaved display";
    schemes.DefaultSchemeName = u"Display: Night";
    schemes.StandardSchemeNames = {u"Display: Night",
                                   u"Display: Arctic",
                                   u"Display: Ocean",
                                   u"Display: Forest",
                                   u"Display: Fog",
                                   u"Display: Bordeaux",
                                   u"Print standard Color",
                                   u"Print standard B/W",
                                   u"Image standard"};
    CreatePreview();
}

TGraphAppearanceFrame::~TGraphAppearanceFrame()
{
    // Done here because the members, FSources among them, are destroyed before the QWidget
    // destructor would delete the view, and the lines would then outlive their signals.
    FreeOwnView();
}

void TGraphAppearanceFrame::FreeOwnView()
{
    // Points into the view's graph, so it is cleared before the graph can go.
    FComponentSettings = nullptr;
    // A view from SetViewAndGraph is only forgotten, not deleted. Clearing the flag also makes a
    // second call harmless, as when the destructor follows SetViewAndGraph.
    if (FOwnsView) {
        delete FView;
        FOwnsView = false;
    }
    FView = nullptr;
    // The signals end after the lines that showed them.
    FSources.clear();
}

void TGraphAppearanceFrame::CreatePreview()
{
    FView = new TDXView(Page());
    FOwnsView = true;
    FView->setEnabled(false);
    FView->ImageListList().SetSize(16, 16);
    Content().addWidget(FView, 1);
    TDXGraph *graph = FView->GetEmptyGraph();
    // The page works on without a graph: PreviewGraph is tested before each use.
    if (graph == nullptr) {
        return;
    }
    FGraphIndex = 0;
    // 1000 samples at 1 MHz last 1 ms, so the three signals show 5, 6 and 7 periods. The third
    // shares the right scale of the second.
    static constexpr std::array<TPreviewSignal, 3> Signals{{
        {TAlign::alLeft, false, TSignalTypeSoft::ssSine, 5000, 0, 5, 0, 0.7},
        {TAlign::alRight, false, TSignalTypeSoft::ssTriangle, 6000, 90, 5, 1, -1},
        {TAlign::alRight, true, TSignalTypeSoft::ssTriangle, 7000, 270, 2, -2, -1},
    }};
    graph->BeginUpdate();
    // Ends the update when the function is left, by an exception too, and so after the lines and
    // the comment have been added.
    struct TEndUpdate
    {
        TDXGraph &Graph;
        ~TEndUpdate() { Graph.EndUpdate(); }
    } endUpdate{*graph};
    TCoupledScale *firstRight = nullptr;
    for (std::size_t i = 0; i < Signals.size(); ++i) {
        const TPreviewSignal &s = Signals[i];
        auto *generator = CreateObject<TSourceSignalGenerator>();
        const TComPtr<ISource> source(static_cast<ISource *>(generator));
        generator->HoldChanges(true);
        generator->SetDataLength(1000);
        generator->SetSampleFrequency(1000000);
        generator->SetSignalType(s.SignalType);
        generator->SetFrequency(s.Frequency);
        if (s.Phase != 0) {
            generator->SetPhase(s.Phase);
        }
        generator->SetAmplitude(s.Amplitude);
        if (s.Offset != 0) {
            generator->SetOffset(s.Offset);
        }
        if (s.Symmetry >= 0) {
            generator->SetSymmetry(s.Symmetry);
        }
        generator->ReleaseChanges();
        // Keeps the signal alive for as long as the preview, even if the graph makes no line for
        // it; FreeOwnView releases it.
        FSources.push_back(source);
        TSinkLine *line =
            graph->Add(source.Get(), s.Side, s.FirstRightScale ? firstRight : nullptr);
        // A signal without a line is left out. If this happens to the second one, firstRight stays
        // null and the third is added without a shared scale.
        if (line == nullptr) {
            continue;
        }
        line->SetColor(ChannelColorPool().Get(static_cast<std::int32_t>(i)));
        // Only the first line on the right sets this, and the signals after it can then join its
        // scale.
        if (s.Side == TAlign::alRight && firstRight == nullptr) {
            firstRight = line->CoupledScale(0);
        }
    }
    if (TCustomComment *comment =
            graph->AddComment(UITexts.GetItem(PreviewCommentTextID), -1, -1, -1, -1)) {
        // The arrow points at a tenth of the width and an eighth of the height from the top.
        graph->AddCommentLine(comment, 0.1, 0.875);
    }
    // Lets eventFilter follow the panel's layout, so that the preview is kept wide enough for the
    // toolbars.
    graph->TopPanel().installEventFilter(this);
    FComponentSettings = &graph->Settings();
}

bool TGraphAppearanceFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends LayoutRequest when a widget's layout has to be redone. A view that belongs to
    // someone else is left at its own minimum width.
    if (event->type() == QEvent::LayoutRequest && FOwnsView) {
        if (TDXGraph *graph = PreviewGraph();
            graph != nullptr && watched == static_cast<QObject *>(&graph->TopPanel())) {
            // The graph's minimum width holds its side scales; its top panel, between them
            // inside the graph's border, asks for the toolbars.
            const std::int32_t graphWidth = graph->minimumWidth() + 2 * graph->BorderWidth()
                                            + graph->TopPanel().sizeHint().width();
            // The view's width less the graph's is what the view needs around the graph. With a
            // view of 500, a graph of 460 and a graphWidth of 420, the minimum becomes 500 - 460 +
            // 420 = 460.
            FView->setMinimumWidth(FView->width() - graph->width() + graphWidth);
        }
    }
    // The event is only watched and goes on to the base class in every case.
    return TAppearanceSchemesFrame::eventFilter(watched, event);
}

TDXGraph *TGraphAppearanceFrame::PreviewGraph() const
{
    // The index is checked on each call, since the number of graphs in the view may have changed
    // since it was set. Callers must expect null.
    return FView != nullptr && FGraphIndex < FView->GraphCount() ? FView->GetGraph(FGraphIndex)
                                                                 : nullptr;
}

TGraphSettings *TGraphAppearanceFrame::CurrentGraphSettings() const
{
    // A null scheme stays null through the cast. The painting and saving code tests for it, while
    // the item accessors need a current scheme.
    return static_cast<TGraphSettings *>(CurrentScheme());
}

void TGraphAppearanceFrame::LoadPreset(TAssignableComponent &scheme, std::u16string_view name)
{
    (void)AssignGraphPreset(static_cast<TGraphSettings &>(scheme), name);
}

TColor TGraphAppearanceFrame::GetItemColor(std::int32_t index)
{
    const TGraphSettings &s = *CurrentGraphSettings();
    // There is no case 4, 8 or 9, as those items are booleans; they and unknown indexes read as
    // colour 0. SetItemColor must keep the same numbering, or an edit would land in another
    // property than the one shown.
    switch (index) {
    case 0:
        return s.BackGndColor();
    case 1:
        return s.GridSettings().Color();
    case 2:
        return s.ScaleSettings().DefaultTextColor();
    case 3:
        return s.ScaleSettings().BackGndColor();
    case 5:
        return s.CommentSettings().BackGndColor();
    case 6:
        return s.CommentSettings().TextColor();
    case 7:
        return s.CursorColor();
    default:
        return 0;
    }
}

void TGraphAppearanceFrame::SetItemColor(std::int32_t index, TColor color)
{
    TGraphSettings &s = *CurrentGraphSettings();
    switch (index) {
    case 0:
        s.SetBackGndColor(color);
        break;
    case 1:
        s.GridSettings().SetColor(color);
        break;
    case 2:
        s.ScaleSettings().SetDefaultTextColor(color);
        break;
    case 3:
        s.ScaleSettings().SetBackGndColor(color);
        break;
    case 5:
        s.CommentSettings().SetBackGndColor(color);
        break;
    case 6:
        s.CommentSettings().SetTextColor(color);
        break;
    case 7:
        s.SetCursorColor(color);
        break;
    default:
        break;
    }
}

bool TGraphAppearanceFrame::GetItemBool(std::int32_t index)
{
    const TGraphSettings &s = *CurrentGraphSettings();
    // Covers the three boolean rows of GraphItems; a colour's index or an unknown one reads as
    // false, and SetItemBool ignores it.
    switch (index) {
    case 4:
        return s.ScaleSettings().AlwaysUseDefaultColor();
    case 8:
        return s.ShowLegend();
    case 9:
        return s.ShowMarkers();
    default:
        return false;
    }
}

void TGraphAppearanceFrame::SetItemBool(std::int32_t index, bool value)
{
    TGraphSettings &s = *CurrentGraphSettings();
    switch (index) {
    case 4:
        s.ScaleSettings().SetAlwaysUseDefaultColor(value);
        break;
    case 8:
        s.SetShowLegend(value);
        break;
    case 9:
        s.SetShowMarkers(value);
        break;
    default:
        break;
    }
}

TGraphDisplayAppearanceFrame::TGraphDisplayAppearanceFrame(QWidget *owner)
    : TGraphAppearanceFrame(owner)
{
    // Replaces the object name that the base constructor passed on.
    setObjectName(QStringLiteral("TGraphDisplayAppearanceFrame"));
    SetCanApplyWhenModified(true);
}

TGraphPaintedAppearanceFrame::TGraphPaintedAppearanceFrame(QWidget *owner, const TPaintedLook &look)
    : TGraphAppearanceFrame(owner)
    , FTargetLooks(look.TargetLooks)
{
    SetHelpContext(look.HelpContext);
    TSchemeList &schemes = Schemes();
    // Each page stores its choice under its own item, while the schemes stay in the common
    // "GraphSchemes" section, so a scheme saved there is within reach of the display, print and
    // image pages.
    schemes.IniUsesItem = WideString(look.UsesItem);
    schemes.IniModifiedSchemeName = WideString(look.ModifiedName);
    schemes.DefaultSchemeName = WideString(look.DefaultName);
    // The graph is shown as it prints, not in its own view.
    if (FView != nullptr) {
        FView->hide();
    }
    PaintBox1 = new TPaintBox(Page(), [this](QWidget &box) { PaintBox1Paint(box); });
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    // The white is set as the palette's window colour because PaintBox1Paint fills its picture
    // with that colour. Without white paper the box keeps the colour of the page.
    if (look.WhitePaper) {
        PaintBox1->setAutoFillBackground(true);
        QPalette palette = PaintBox1->palette();
        palette.setColor(QPalette::Window, Qt::white);
        PaintBox1->setPalette(palette);
    }
    Content().addWidget(PaintBox1, 1);
}

void TGraphPaintedAppearanceFrame::PaintBox1Paint(QWidget &box)
{
    // An image without width or height is null and can't be drawn on.
    if (box.width() <= 0 || box.height() <= 0) {
        return;
    }
    // Drawn into a picture of the box first, in the box's colour, then shown.
    QImage picture(box.size(), QImage::Format_RGB32);
    picture.fill(box.palette().color(QPalette::Window));
    {
        // The canvas lives only in this block, so it has finished with the picture before the
        // picture is drawn into the box.
        TCanvas canvas(picture);
        const TRect client{0, 0, box.width(), box.height()};
        canvas.Brush.Color = clBlack;
        canvas.FrameRect(client);
        TDXGraph *graph = PreviewGraph();
        TGraphSettings *looks = CurrentGraphSettings();
        // The black frame takes one pixel on each side: a box of 300 by 200 leaves the graph 298
        // by 198. With a side of 2 or less nothing is left inside, and only the frame is drawn.
        if (graph != nullptr && looks != nullptr && client.Width() > 2 && client.Height() > 2) {
            const TRect inner{client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1};
            // The scheme is passed for this drawing and not assigned to the graph here, which
            // matters when the view belongs to someone else.
            graph->PrintTo(canvas, inner, looks);
        }
    }
    QPainter painter(&box);
    painter.drawImage(0, 0, picture);
}

void TGraphPaintedAppearanceFrame::SchemeChanged(TAssignableComponent &scheme)
{
    TGraphAppearanceFrame::SchemeChanged(scheme);
    // The box is made near the end of the constructor, so a scheme change before that finds none.
    if (PaintBox1 != nullptr) {
        PaintBox1->update();
    }
}

void TGraphPaintedAppearanceFrame::DoSave(TMemIniFile *ini)
{
    TGraphAppearanceFrame::DoSave(ini);
    if (const TGraphSettings *scheme = CurrentGraphSettings()) {
        // Copies the scheme into the print or image looks at once, so that the program need not
        // read the ini again to use it.
        FTargetLooks().Assign(*scheme);
    }
}

TGraphPrintAppearanceFrame::TGraphPrintAppearanceFrame(QWidget *owner)
    : TGraphPaintedAppearanceFrame(owner,
                                   {u"PrintUses",
                                    u"Unsaved print",
                                    u"Print standard B/W",
                                    /*HelpContext=*/805,
                                    /*WhitePaper=*/true,
                                    &PrintLooks})
{
    setObjectName(QStringLiteral("TGraphPrintAppearanceFrame"));
}

TGraphImageAppearanceFrame::TGraphImageAppearanceFrame(QWidget *owner)
    : TGraphPaintedAppearanceFrame(owner,
                                   {u"ImageUses",
                                    u"Unsaved image",
                                    u"Image standard",
                                    /*HelpContext=*/806,
                                    /*WhitePaper=*/false,
                                    &ImageLooks})
{
    setObjectName(QStringLiteral("TGraphImageAppearanceFrame"));
}

void TGraphImageAppearanceFrame::SetViewAndGraph(TDXView *view, std::int32_t graphIndex)
{
    // Lets go of the former view first, and deletes it if it was the page's own. FOwnsView is
    // false from here on, so the page keeps a bare pointer to the new view and its owner must keep
    // it alive while the page can still paint.
    FreeOwnView();
    FView = view;
    FGraphIndex = graphIndex;
    if (PaintBox1 != nullptr) {
        PaintBox1->update();
    }
}

} // namespace kelvara
