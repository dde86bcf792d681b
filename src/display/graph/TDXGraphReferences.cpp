// References: frozen copies of lines made by memory holds, their menu, their buttons on the
// reference toolbar and the buttons' pictures.

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXGraph_p.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/TTopPanel.h"
#include "display/graph/core/GraphReferences.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEMFImageList.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxTBItemAction.h"
#include "ui/base/UserCommands.h"
#include "ui/base/VectorPictures.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <algorithm>

namespace kelvara {

namespace {

// The picture of every reference button and its two key colours: #C81E96 (magenta, the
// copied line) and #1EA0C8 (light blue, the reference line).
constexpr const char *ReferencePicture = "EMF_REFERENCES_REF_COPY";
constexpr TRGBBytes PrimaryKeyColor = {0xC8, 0x1E, 0x96};
constexpr TRGBBytes SecondaryKeyColor = {0x1E, 0xA0, 0xC8};

constexpr std::int32_t DeleteReferencesTag = -2;

const char *const CouldNotCreateReference = "Internal error: could not create reference.";

// The hold class for a line of that many sources; null for any other count.
const TGUID *HoldClassFor(std::int32_t sourceCount) noexcept
{
    // A line with no source gets null too, and CreateRef turns that into its exception.
    switch (sourceCount) {
    case 1:
        return &CLSID_TIOMemHold;
    case 2:
        return &CLSID_TIOMemHold2;
    case 3:
        return &CLSID_TIOMemHold3;
    default:
        return nullptr;
    }
}

// The hold whose output feeds `source`, directly or through a logarithm block; nil when
// none.
TComPtr<IMemHold> HoldBehind(ISource *source)
{
    const TComPtr<IInterface> block = SourceBlock(source);
    if (!block) {
        return {};
    }
    if (const TComPtr<IMemHold> hold = Query<IMemHold>(block.Get())) {
        return hold;
    }
    // Only one logarithm block is looked through. For a source fed by two in a row, the last query
    // meets the second block, which is no hold, and the result is nil.
    const TComPtr<ISink> log = Supports<ILog>(block.Get()) ? Query<ISink>(block.Get()) : nullptr;
    if (!log || log->GetSourceCount() < 1) {
        return {};
    }
    return Query<IMemHold>(SourceBlock(log->GetSource(0).Get()).Get());
}

// The colour of the line `sink` is, when it is one.
std::optional<TColor> LineColorOf(ISink *sink)
{
    // An optional is needed because each colour value is valid, 0 (black) included, so none of
    // them could stand for "not a line".
    if (const TComPtr<ILine> line = sink != nullptr ? Query<ILine>(sink) : nullptr) {
        return line->GetColor();
    }
    return std::nullopt;
}

} // namespace

void TDXGraph::CreateReferenceParts()
{
    FRefToolImages = new TEMFImageList(this);
    if (FView != nullptr) {
        FView->ImageListList().Add(FRefToolImages);
    } else {
        FRefToolImages->SetSize(GraphIconSize, GraphIconSize);
    }
    // The handlers are set before the list gets its first picture name, so that no picture is
    // loaded without being recoloured.
    FRefToolImages->OnBeforeLoadEMF =
        [this](TEMFImageList &sender, std::int32_t nIndex, TMemoryStream &stream) {
            ReferenceImageRequest(sender, nIndex, stream);
        };
    FRefToolImages->OnReSize = [this](TJxImageList &) { ReferenceImagesChanged(); };
    FSubObjects->OnObjectRemoved = TNotifyIUnknownIndex(this, &TDXGraph::SubObjectRemoved);

    miRefs = new QAction(ToQString(UITexts.GetItem(TextMakeReference)), this);
    miRefs->setObjectName(QStringLiteral("AddRef"));
    // The entry starts disabled. UpdateReferenceMenu decides on it each time, from the lines and
    // the registered hold classes.
    miRefs->setEnabled(false);
    FRefsMenu = new QMenu(this);
    connect(miRefs, &QAction::triggered, this, [this] {
        // A submenu's own entry is never triggered; the plain command copies its line.
        if (miRefs->menu() == nullptr) {
            ReferenceMenuClick(miRefs->data().toInt());
        }
    });
    miDeleteRefs = new QAction(ToQString(UITexts.GetItem(TextDeleteReferences)), this);
    miDeleteRefs->setObjectName(QStringLiteral("DeleteReferences"));
    miDeleteRefs->setData(DeleteReferencesTag);
    miDeleteRefs->setEnabled(false);
    // It shares the clear's message and its trace.
    connect(miDeleteRefs, &QAction::triggered, this, [this] {
        GlobalUsageStatistics().Trace(u"Graph.Clear");
        PostClear(miDeleteRefs->data().toInt());
    });
}

bool TDXGraph::MakesReferences() const
{
    const TAvailableSignals &registry = GetAvailableSignals();
    // All three hold classes must be registered. If one is missing, references are off altogether,
    // even for lines whose own source count would be served.
    return registry.Find(CLSID_TIOMemHold) != nullptr && registry.Find(CLSID_TIOMemHold2) != nullptr
           && registry.Find(CLSID_TIOMemHold3) != nullptr;
}

void TDXGraph::CreateRef(TSinkLine &line)
{
    (void)CreateRef(IndexOfLine(line));
}

TComPtr<IMIMO> TDXGraph::CreateRef(std::int32_t nLineIndex)
{
    // An index that names no line ends here with an empty result and nothing created; the menu's
    // tag and IndexOfLine both lead to this check.
    TSinkLine *line = GetLine(nLineIndex);
    if (line == nullptr) {
        return {};
    }
    // The new line lives while this call holds it, or its sources do.
    const TComPtr<ISink> held = NewLine();
    // The cast relies on NewLine handing out a TSinkLine. The plain pointer is good only as long
    // as `held` or a connected source keeps the line.
    auto *refLine = static_cast<TSinkLine *>(held.Get());
    refLine->SetVisible(acReferencesVisible->isChecked());

    const std::int32_t count = line->GetSourceCount();
    const TGUID *holdClass = HoldClassFor(count);
    // Lines with one to three sources can be copied. For any other count this throws before a hold
    // exists, and the new line goes with `held`.
    if (holdClass == nullptr) {
        throw Exception(std::string_view(CouldNotCreateReference));
    }
    const TComPtr<ISignal> signal = GetAvailableSignals().CreateSignal(*holdClass);
    const TComPtr<IMIMO> hold = signal ? Query<IMIMO>(signal.Get()) : nullptr;
    const TComPtr<IMemHold> memHold = signal ? Query<IMemHold>(signal.Get()) : nullptr;
    if (!hold || !memHold) {
        throw Exception(std::string_view(CouldNotCreateReference));
    }
    AddSubObject(hold.Get());

    // A refused connection leaves nothing connected: the hold and its clones end.
    try {
        ConnectReference(*line, *hold, *refLine);
    } catch (...) {
        (void)refLine->DisconnectSources();
        (void)hold->DisconnectSources();
        throw;
    }
    // The copy shares the original's scales instead of getting its own, so both are drawn to the
    // same range. Scale 1 matters only on a gtXY graph, where it is the horizontal one.
    if (TCoupledScale *vertical = line->CoupledScale(0)) {
        (void)refLine->Connect(vertical);
    }
    if (FGraphType == gtXY) {
        if (TCoupledScale *horizontal = line->CoupledScale(1)) {
            (void)refLine->Connect(horizontal);
        }
    }
    // From here the hold is told to disconnect when nothing takes its output. DeleteReferences and
    // DeleteReference depend on this: they free only the lines and leave the hold to follow.
    hold->SetDisconnectOnNoSink(true);
    // The colour is stored before the button is added, because adding the button loads its picture
    // and ReferenceImageRequest reads this value for it.
    memHold->SetSourceLineColor(static_cast<std::int32_t>(line->Color()));
    AddReferenceButton(memHold.Get());
    miDeleteRefs->setEnabled(true);
    return hold;
}

void TDXGraph::ConnectReference(TSinkLine &line, IMIMO &hold, TSinkLine &refLine)
{
    // Any result other than 0 counts as a refusal. The exception reaches CreateRef, which undoes
    // what was connected so far and passes it on.
    const auto connected = [](std::int32_t result) {
        if (result != 0) {
            throw Exception(std::string_view(CouldNotCreateReference));
        }
    };
    // The hold's inputs are connected in the order of the line's sources, so output i always
    // belongs to source i. For sources A and log(B), the hold takes A and B; the copy then shows
    // output 0 directly and output 1 through a cloned logarithm.
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        const TComPtr<ISource> source = line.GetSource(i);
        const TComPtr<IInterface> block = SourceBlock(source.Get());
        // Only a logarithm block among this graph's own sub-objects is taken apart. One that
        // belongs elsewhere is held like an ordinary source, with its output as the input of the
        // hold.
        const TComPtr<ISink> log = block && Supports<ILog>(block.Get()) && HasSubObject(block.Get())
                                       ? Query<ISink>(block.Get())
                                       : nullptr;
        if (log && log->GetSourceCount() > 0) {
            // The copy is shown through a logarithm block of its own, fed by the hold.
            connected(hold.ConnectSource(log->GetSource(0).Get()));
            const TComPtr<ISignal> original = Query<ISignal>(block.Get());
            const TComPtr<IMIMO> clone =
                original ? Query<IMIMO>(original->Clone(/*bData=*/true).Get()) : nullptr;
            if (!clone) {
                throw Exception(std::string_view(CouldNotCreateReference));
            }
            if (const TComPtr<IJXObject> object = Query<IJXObject>(clone.Get())) {
                object->SetAutoCreated(true);
            }
            AddSubObject(clone.Get());
            // The clone exists only between the hold and the copied line, so it is told to
            // disconnect when either side of it is gone.
            clone->SetDisconnectOnNoSources(true);
            clone->SetDisconnectOnNoSink(true);
            connected(clone->ConnectSource(hold.GetOutput(i).Get()));
            connected(clone->GetOutput(0)->ConnectSink(&refLine));
        } else {
            connected(hold.ConnectSource(source.Get()));
            connected(refLine.ConnectSource(hold.GetOutput(i).Get()));
        }
    }
}

void TDXGraph::CreateRefAll()
{
    const TGraphUpdateScope update(*this);
    // The count is taken before the first copy, so lines added by CreateRef are not copied in
    // turn. FLines is indexed afresh at each step because it may grow meanwhile. With lines
    // original, reference, original, the lines at 0 and 2 are copied.
    const std::int32_t count = LineCount();
    for (std::int32_t i = 0; i < count; ++i) {
        if (IsNotReferenceSink(FLines[static_cast<std::size_t>(i)])) {
            (void)CreateRef(i);
        }
    }
}

void TDXGraph::DeleteReferences()
{
    {
        const TGraphUpdateScope update(*this);
        // Freeing a line changes FLines, so the loop walks a copy, last line first.
        const std::vector<TSinkLine *> lines = FLines;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            // A line may have left the graph while another was being freed. Its place in FLines is
            // checked first, so that IsReferenceSink is asked only about lines still listed.
            if (IndexOfLine(**it) >= 0 && IsReferenceSink(*it)) {
                (*it)->Free();
            }
        }
    }
    Invalidate();
}

bool TDXGraph::DeleteReference(std::int32_t nReferenceIndex)
{
    bool freed = false;
    {
        const TGraphUpdateScope update(*this);
        // The index counts reference lines only: among original, reference, original, reference,
        // index 1 frees the fourth line. An index that is negative or too large frees nothing and
        // returns false.
        std::int32_t n = 0;
        for (TSinkLine *line : FLines) {
            if (IsReferenceSink(line)) {
                if (n == nReferenceIndex) {
                    line->Free();
                    freed = true;
                    // The loop must stop here, since freeing the line may change the very list it
                    // is walking.
                    break;
                }
                ++n;
            }
        }
    }
    Invalidate();
    return freed;
}

void TDXGraph::AddReferenceButton(IMemHold *hold)
{
    const TComPtr<IJxInterfaceItemList> items =
        hold != nullptr ? Query<IJxInterfaceItemList>(hold) : nullptr;
    // The button operates the hold's "Sample" item. A hold that offers no such item simply gets no
    // button, and its line works without one.
    const TComPtr<IJxInterfaceItem> sample =
        items ? FindInterfaceItem(items.Get(), "Sample") : nullptr;
    if (!sample) {
        return;
    }
    QAction *action = CreateInterfaceItemTBAction(sample.Get(), FToolbar);
    if (action == nullptr) {
        return;
    }
    std::vector<std::string> names = FRefToolImages->ResourceNames();
    // The picture index is the number of names before the new one is appended: with two pictures
    // present, the new button gets 2. The record must exist before SetResourceNames, since
    // ReferenceImageRequest finds the hold through it. Hold is a bare identity pointer and keeps
    // nothing alive.
    FRefButtons.push_back({Identity(hold).Get(), action, static_cast<std::int32_t>(names.size())});
    names.emplace_back(ReferencePicture);
    FRefToolImages->SetResourceNames(std::move(names));
    FRefToolbar->addAction(action);
    acReferencesVisible->SetEnabled(true);
    ReferenceImagesChanged();
}

void TDXGraph::UpdateReferenceMenu()
{
    // The lines can change before CreateReferenceParts has made the menu; then there is nothing to
    // update.
    if (miRefs == nullptr) {
        return;
    }
    std::vector<TReferenceMenuLine> lines;
    for (TSinkLine *line : FLines) {
        // One record is made for each line in the order of FLines, so a position in this list is
        // also the line index that CreateRef expects.
        lines.push_back({IsReferenceSink(line), LineCaption(*line), LineImageIndex(*line)});
    }
    const TReferenceMenu menu = BuildReferenceMenu(lines);
    // Clearing also deletes the actions the menu owns, and their connections with them, so entries
    // of an earlier build cannot fire with old tags.
    FRefsMenu->clear();
    miRefs->setText(ToQString(UITexts.GetItem(menu.CaptionText)));
    // Without the hold classes the entry would do nothing: it stays disabled.
    miRefs->setEnabled(menu.Enabled && MakesReferences());
    if (!menu.Submenu) {
        // The submenu must be taken off: while one is attached, the handler of miRefs ignores the
        // trigger. The tag in its data then says which line to copy.
        miRefs->setMenu(nullptr);
        miRefs->setData(menu.PlainTag);
        return;
    }
    for (const TReferenceMenuEntry &entry : menu.Entries) {
        if (entry.SeparatorBefore) {
            FRefsMenu->addSeparator();
        }
        const WideString caption =
            entry.Tag == ReferenceAllTag ? UITexts.GetItem(TextAllLines) : entry.Caption;
        QAction *item = FRefsMenu->addAction(ToQString(caption));
        item->setData(entry.Tag);
        if (entry.ImageIndex >= 0) {
            item->setIcon(GlobalImageIcon(entry.ImageIndex, 16));
        }
        // The tag is copied for the handler, because `entry` refers into a local menu description
        // that ends with this method.
        const std::int32_t tag = entry.Tag;
        connect(item, &QAction::triggered, this, [this, tag] { ReferenceMenuClick(tag); });
    }
    miRefs->setMenu(FRefsMenu);
}

void TDXGraph::ReferenceMenuClick(std::int32_t tag)
{
    // Both the plain entry and the submenu entries end here. CreateRef can throw, and an exception
    // must not escape into Qt's signal handling, so the work is handed to RunUserCommand.
    RunUserCommand([this, tag] {
        if (tag == ReferenceAllTag) {
            CreateRefAll();
        } else {
            (void)CreateRef(tag);
        }
    });
}

// There is one flag per sub-object, in list order, which lets a position in FSubObjects be used
// directly as an index into the result.
std::vector<bool> TDXGraph::SubObjectHoldFlags() const
{
    std::vector<bool> flags;
    for (std::int32_t i = 0; i < FSubObjects->Count(); ++i) {
        flags.push_back(Supports<IMemHold>(FSubObjects->Objects(i)));
    }
    return flags;
}

std::int32_t TDXGraph::ReferenceIndexOf(IInterface *hold) const
{
    // The list is compared by identity pointer, so whichever interface was passed is first reduced
    // to that. An object that is not in the list gives -1.
    const TComPtr<IInterface> identity = Identity(hold);
    for (std::int32_t i = 0; i < FSubObjects->Count(); ++i) {
        if (FSubObjects->Objects(i) == identity.Get()) {
            return ReferenceIndexAt(SubObjectHoldFlags(), i);
        }
    }
    return -1;
}

IInterface *TDXGraph::LiveSubObject(IInterface *hold) const
{
    // Only addresses are compared and `hold` is not called, because the pointer kept in a button's
    // record may outlive its object. For the same reason Identity must not be applied to it here.
    for (std::int32_t i = 0; i < FSubObjects->Count(); ++i) {
        if (FSubObjects->Objects(i) == hold) {
            return hold;
        }
    }
    return nullptr;
}

void TDXGraph::SubObjectRemoved(TObject *, IInterface *object, std::int32_t)
{
    if (FDestroying) {
        return;
    }
    // The button's own record says which picture goes: a hold without a button has none.
    const auto button =
        std::find_if(FRefButtons.begin(), FRefButtons.end(), [object](const TReferenceButton &b) {
            return b.Hold == object;
        });
    if (button != FRefButtons.end()) {
        // The index is copied out first, since erasing the record makes `button` invalid.
        const std::int32_t removed = button->ImageIndex;
        if (QAction *action = button->Action) {
            FRefToolbar->removeAction(action);
            // Deletion is left to the event loop, so an action that is still handling its own
            // signal is not destroyed under it.
            action->deleteLater();
        }
        FRefButtons.erase(button);
        std::vector<std::int32_t> indices;
        for (const TReferenceButton &b : FRefButtons) {
            indices.push_back(b.ImageIndex);
        }
        // Taking out a picture moves the later ones down: with pictures 0, 1, 2 and 1 removed, the
        // last is found at 1 afterwards. The records are corrected before the names are set,
        // because loading a picture looks up its button by index.
        RemoveReferenceImage(indices, removed);
        for (std::size_t i = 0; i < FRefButtons.size(); ++i) {
            FRefButtons[i].ImageIndex = indices[i];
        }
        std::vector<std::string> names = FRefToolImages->ResourceNames();
        if (removed >= 0 && removed < static_cast<std::int32_t>(names.size())) {
            names.erase(names.begin() + removed);
            FRefToolImages->SetResourceNames(std::move(names));
        }
        ReferenceImagesChanged();
    }
    const std::vector<bool> holds = SubObjectHoldFlags();
    // The visibility action goes by the holds that remain, not by the buttons, so a hold that
    // never had a button still keeps it enabled.
    if (std::find(holds.begin(), holds.end(), true) == holds.end()) {
        acReferencesVisible->SetEnabled(false);
    }
}

void TDXGraph::ReferenceImageRequest(TEMFImageList &, std::int32_t nIndex, TMemoryStream &stream)
{
    const auto button =
        std::find_if(FRefButtons.begin(), FRefButtons.end(), [nIndex](const TReferenceButton &b) {
            return b.ImageIndex == nIndex;
        });
    // The recorded pointer is checked against the live sub-objects before it is queried. If the
    // hold is gone, the stream stays untouched and the picture keeps its key colours.
    IInterface *live = button != FRefButtons.end() ? LiveSubObject(button->Hold) : nullptr;
    const TComPtr<IMemHold> hold = live != nullptr ? Query<IMemHold>(live) : nullptr;
    if (!hold) {
        return;
    }
    TReferenceColorInput input;
    input.SourceLineColor = hold->GetSourceLineColor();
    const TComPtr<IMIMO> block = Query<IMIMO>(live);
    input.HasOutput = block && block->GetOutputCount() > 0;
    if (input.HasOutput) {
        const TComPtr<ISource> output = block->GetOutput(0);
        input.OutputColor = output->GetColor();
        if (output->GetSinkCount() > 0) {
            const TComPtr<ISink> sink = output->GetSink(0);
            input.ShowingLineColor = LineColorOf(sink.Get());
            // The hold's output leads either straight to the line or through a logarithm block.
            // The second path is tried only when the first sink is not a line, and then the colour
            // comes from the first sink of the block's output.
            const TComPtr<IMIMO> log = input.ShowingLineColor ? nullptr : Query<IMIMO>(sink.Get());
            if (log && log->GetOutputCount() > 0 && log->GetOutput(0)->GetSinkCount() > 0) {
                input.ShowingLogLineColor = LineColorOf(log->GetOutput(0)->GetSink(0).Get());
            }
        }
    }
    const TReferenceColors colors = ReferenceImageColors(input);
    // A colour that was not determined is left out, and the picture keeps its key colour in that
    // place.
    if (colors.Primary) {
        (void)ReplaceSVGColor(stream, PrimaryKeyColor, *colors.Primary);
    }
    if (colors.Secondary) {
        (void)ReplaceSVGColor(stream, SecondaryKeyColor, *colors.Secondary);
    }
}

void TDXGraph::ReferenceImagesChanged()
{
    const std::int32_t height =
        FView != nullptr ? FView->GraphToolBarImages().Height() : GraphIconSize;
    // The panel follows the toolbar icons with 14 added: icons 16 high give a panel height of 30.
    FTopPanel->setMinimumHeight(height + 14);
    FTopPanel->resize(FTopPanel->width(), height + 14);
    FRefToolbar->setIconSize(QSize(FRefToolImages->Width(), FRefToolImages->Height()));
    for (const TReferenceButton &button : FRefButtons) {
        // A record may briefly name a picture the list does not hold, so the index is checked
        // against the list before the image is fetched.
        if (button.Action != nullptr && button.ImageIndex >= 0
            && button.ImageIndex < FRefToolImages->Count()) {
            button.Action->setIcon(
                QIcon(QPixmap::fromImage(FRefToolImages->Image(button.ImageIndex))));
        }
    }
    // The layout comes last because the panel height and the icon size have just been set.
    LayoutRightPanel();
}

void TDXGraph::RefreshReferenceImage(IInterface *hold)
{
    // Button records store the identity pointer, so the argument is reduced to the same form
    // before comparing. A hold without a button matches no record and nothing is redrawn.
    const TComPtr<IInterface> identity = Identity(hold);
    for (const TReferenceButton &button : FRefButtons) {
        if (button.Hold == identity.Get()) {
            FRefToolImages->Refresh(button.ImageIndex);
            ReferenceImagesChanged();
        }
    }
}

void TDXGraph::ReferenceLineColorChanged(TSinkLine &line)
{
    if (line.GetSourceCount() == 0) {
        return;
    }
    TComPtr<ISource> source = line.GetSource(0);
    // With a hold behind it the line is itself a reference. Its colour is read from the line when
    // the picture is made, so refreshing the picture is enough.
    if (const TComPtr<IMemHold> hold = HoldBehind(source.Get())) {
        RefreshReferenceImage(hold.Get());
        return;
    }
    const TComPtr<IInterface> block = SourceBlock(source.Get());
    if (block && Supports<ILog>(block.Get())) {
        const TComPtr<ISink> log = Query<ISink>(block.Get());
        // ConnectReference feeds the hold from the input of a logarithm block, not from its
        // output. To find the holds that copied this line, the search has to start at that same
        // input.
        source = log && log->GetSourceCount() > 0 ? log->GetSource(0) : nullptr;
    }
    if (!source) {
        return;
    }
    const auto color = static_cast<std::int32_t>(line.Color());
    for (std::int32_t i = 0; i < source->GetSinkCount(); ++i) {
        const TComPtr<ISink> sink = source->GetSink(i);
        const TComPtr<IMemHold> hold = sink ? Query<IMemHold>(sink.Get()) : nullptr;
        // Each hold among the source's sinks takes over the new line colour. Those that already
        // have it are skipped, which saves loading their pictures again.
        if (hold && hold->GetSourceLineColor() != color) {
            hold->SetSourceLineColor(color);
            RefreshReferenceImage(hold.Get());
        }
    }
}

void TDXGraph::ClearSubObjects()
{
    FSubObjects->Clear();
}

void TDXGraph::PostClear(std::int32_t tag)
{
    // Without a window there is nothing to post to, and the request is dropped.
    if (WindowCreated()) {
        // The tag is widened as a signed number first, so a negative one survives: -2 is sent as
        // 0xFFFFFFFFFFFFFFFE and becomes -2 again when narrowed to 32 bits.
        PostGraphMessage(WM_GRAPHCLEAR, static_cast<std::uint64_t>(static_cast<std::int64_t>(tag)));
    }
}

} // namespace kelvara
