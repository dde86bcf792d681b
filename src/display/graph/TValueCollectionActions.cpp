/*
 * Connects a TValueCollection to the user interface: dialogs that change it, a clipboard copy, and
 * the drawing of its table on a canvas. TValueCollectionActions offers the dialogs and the copy as
 * four actions, whose captions, pictures and enabled state come from the collection's commands.
 * For drawing, the collection's texts go to a layout function together with the text-measuring
 * callback from CanvasTextWidths, and DrawValueTableLayout paints the finished layout.
 */
#include "display/graph/TValueCollectionActions.h"

#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/ValueTablePrinting.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/TCanvas.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <cstdlib>
#include <limits>

namespace kelvara {

namespace {

// The unit of the dBm reference impedance: ohm.
constexpr std::uint32_t ImpedanceUnitTextID = 0x1000A6;

// Makes a new list on each call, so the callers below hold the result in a function-local static.
// The list is not deleted here, which keeps the reference valid even while other statics are
// destroyed at exit.
TJxImageList &SharedPictures(const TImageListInfo &list)
{
    auto *pictures = new TPNGImageList();
    pictures->SetSize(16, 16);
    pictures->SetListID(list);
    return *pictures;
}

// The members of the list, in ordinal order.
std::vector<TStdMeasurement> Members(TStdMeasurements set)
{
    std::vector<TStdMeasurement> members;
    for (unsigned i = 0; i < StdMeasurementCount; ++i) {
        if (set.Contains(static_cast<TStdMeasurement>(i))) {
            members.push_back(static_cast<TStdMeasurement>(i));
        }
    }
    return members;
}

// Builds one entry per member in the order of `members`. The dialogs rely on this: after OK they
// read Entries[i] as the answer for member i.
TCheckListRequest MeasurementList(std::uint32_t captionID,
                                  const std::vector<TStdMeasurement> &members,
                                  TStdMeasurements checked)
{
    TCheckListRequest request;
    request.Caption = UITexts.GetItem(captionID);
    request.ColumnCaption = UITexts.GetItem(0x100037);
    request.Pictures = &ImgMeasurementsPNG;
    for (const TStdMeasurement m : members) {
        request.Entries.push_back({StdMeasurementCaption(m),
                                   StdMeasurementImageIndex[static_cast<std::size_t>(m)],
                                   checked.Contains(m)});
    }
    return request;
}

} // namespace

// The returned function holds the canvas by reference, so it must not be used after the canvas is
// gone. It accepts heights of either sign, as -13 and 13 both measure at 13, and puts the canvas
// font height back after each measurement.
TTextWidth CanvasTextWidths(TCanvas &canvas)
{
    return [&canvas](const WideString &text, std::int32_t fontHeight) {
        const std::int32_t saved = canvas.Font.Height;
        canvas.Font.Height = std::abs(fontHeight);
        const std::int32_t width = canvas.TextExtent(text).X;
        canvas.Font.Height = saved;
        return width;
    };
}

TJxImageList &MeasurementImages()
{
    static TJxImageList &pictures = SharedPictures(ImgMeasurementsPNG);
    return pictures;
}

TJxImageList &MeasurementActionImages()
{
    static TJxImageList &pictures = SharedPictures(ImgMeasurementActionsPNG);
    return pictures;
}

void ShowAddMeasurementsDialog(TValueCollection &collection)
{
    const std::vector<TStdMeasurement> missing = collection.MissingStdMeasurements();
    if (missing.empty()) {
        return;
    }
    TCheckListRequest request = MeasurementList(0x10005D, missing, {});
    if (Dialogs().ShowCheckList(request) != mrOk) {
        return;
    }
    // Works on the list taken before the dialog opened, as the indexes of the entries refer to it
    // and adding a member may change what the collection reports as missing.
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (request.Entries[i].Checked) {
            collection.Add(missing[i]);
        }
    }
}

// Opens even when no member is allowed, unlike the add dialog. The chosen set is built from the
// listed members alone, so a measurement that is in the collection but not currently allowed is
// left out of the set after OK.
void ShowSelectMeasurementsDialog(TValueCollection &collection)
{
    const std::vector<TStdMeasurement> allowed =
        Members(collection.CurrentlyAllowedStdMeasurements());
    TCheckListRequest request = MeasurementList(0x1001C7, allowed, collection.GetStdMeasurements());
    request.Sizeable = true;
    if (Dialogs().ShowCheckList(request) != mrOk) {
        return;
    }
    TStdMeasurements chosen;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (request.Entries[i].Checked) {
            chosen.Include(allowed[i]);
        }
    }
    collection.SetStdMeasurements(chosen);
}

void EditDBmRefResistance(TValueCollection &collection)
{
    double value = collection.DBmRefResistance();
    // The lower limit is the smallest positive double, because a resistance of zero must not be
    // entered. The collection is changed only when the edit reports success; otherwise the edited
    // copy is dropped.
    if (EditFloatValue(u"Impedance",
                       std::numeric_limits<double>::denorm_min(),
                       10000000,
                       value,
                       /*digits=*/-1,
                       GlobalUnitText(ImpedanceUnitTextID))) {
        collection.SetDBmRefResistance(value);
    }
}

void CopyValueCollectionToClipboard(TValueCollection &collection)
{
    std::vector<WideString> lines;
    collection.GetClipboardText(lines);
    SetClipboardTextLines(lines);
}

TPoint ValueTableRequiredSize(TValueCollection &collection, TCanvas &canvas, bool showBaseInfo)
{
    // The layout functions take the font height with its sign reversed: a canvas height of 13 goes
    // in as -13, and CanvasTextWidths makes it positive again for measuring.
    return ValueTableRequiredSize(
        ValueTableTexts(collection), -canvas.Font.Height, showBaseInfo, CanvasTextWidths(canvas));
}

// Paints from back to front: the whole background, the title fills, the texts, then frames and
// lines. Changing the order would let a fill cover what was drawn before it.
void DrawValueTableLayout(TCanvas &canvas,
                          const TValueTableLayout &layout,
                          const TValueTableColors &colors)
{
    if (!layout.Valid) {
        return;
    }
    const std::int32_t entryHeight = canvas.Font.Height;
    canvas.Pen.Color = colors.Text;
    canvas.Font.Color = colors.Text;
    canvas.Brush.Color = colors.Background;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(layout.Rect);
    canvas.Brush.Color = colors.TitleBackground;
    for (const TRect &fill : layout.TitleFills) {
        canvas.FillRect(fill);
    }
    // Rectangle fills its inside with the brush, so with a solid one the frames below would paint
    // over the texts. A clear brush leaves just their outlines.
    canvas.Brush.Style = TBrushStyle::bsClear;
    // The layout's own font height, which can differ from that of the canvas when the table was
    // fitted into a rectangle.
    canvas.Font.Height = std::abs(layout.FontHeight);
    for (const TValueTableText &text : layout.Texts) {
        canvas.TextOut(text.X, text.Y, text.Text);
    }
    canvas.Pen.Width = 1;
    for (const TRect &frame : layout.Frames) {
        canvas.Rectangle(frame);
    }
    for (const TValueTableLine &line : layout.Lines) {
        canvas.Pen.Width = line.PenWidth;
        canvas.MoveTo(line.From.X, line.From.Y);
        canvas.LineTo(line.To.X, line.To.Y);
    }
    // The lines set their own pen widths, so the last one would otherwise stay on the canvas.
    canvas.Pen.Width = 1;
    canvas.Font.Height = entryHeight;
}

void PrintValueTable(TValueCollection &collection,
                     TCanvas &canvas,
                     const TRect &rect,
                     const TValueTableColors &colors,
                     bool showBaseInfo)
{
    // Read before the layout is made and passed with its sign reversed, as in
    // ValueTableRequiredSize. Both the measuring callback and the drawing put this height back, so
    // nothing has to be restored here.
    const std::int32_t entryHeight = canvas.Font.Height;
    const TValueTableLayout layout = ValueTableLayout(ValueTableTexts(collection),
                                                      rect,
                                                      -entryHeight,
                                                      showBaseInfo,
                                                      colors.FillTitles(),
                                                      CanvasTextWidths(canvas));
    DrawValueTableLayout(canvas, layout, colors);
}

// FKeep holds a counted reference to the collection through its ISink base, which keeps
// FCollection valid for the actions and for the destructor.
TValueCollectionActions::TValueCollectionActions(TValueCollection &collection, QObject *parent)
    : QObject(parent)
    , FCollection(collection)
    , FKeep(static_cast<ISink *>(&collection))
{
    const auto make = [this](TValueCollectionCommandKind kind,
                             std::function<void(TValueCollection &)> run) {
        // Caption, picture and enabled state are read once here; later changes reach the add
        // action through CommandsChanged.
        const TValueCollectionCommand command = FCollection.Command(kind);
        TJXAction *action = CreateAction(
            *this, command.Caption, QString(), [this, run](TJXAction &) { run(FCollection); });
        action->ImageIndex = command.ImageIndex;
        action->SetEnabled(command.Enabled);
        return action;
    };
    // The order is fixed by the accessors in the class, which return these actions by index 0 to
    // 3, and by CommandsChanged, which takes index 0 as the add action.
    FActions = {make(TValueCollectionCommandKind::AddMeasurements, ShowAddMeasurementsDialog),
                make(TValueCollectionCommandKind::SelectMeasurements, ShowSelectMeasurementsDialog),
                make(TValueCollectionCommandKind::CopyToClipboard, CopyValueCollectionToClipboard),
                make(TValueCollectionCommandKind::DBmReferenceResistance, EditDBmRefResistance)};
    FCollection.OnCommandsChanged = TNotifyEvent(this, &TValueCollectionActions::CommandsChanged);
}

TValueCollectionActions::~TValueCollectionActions()
{
    // The collection can outlive this object, and its event would then call a destroyed one. FKeep
    // is released after this body, so the collection still exists here.
    FCollection.OnCommandsChanged = {};
}

// Refreshes the add action alone, whose state depends on whether an allowed member still lacks a
// row. The other three keep the state set in the constructor.
void TValueCollectionActions::CommandsChanged(TObject * /*sender*/)
{
    FActions[0]->SetEnabled(
        FCollection.Command(TValueCollectionCommandKind::AddMeasurements).Enabled);
}

} // namespace kelvara
