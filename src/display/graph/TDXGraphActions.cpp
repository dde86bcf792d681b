// The graph's commands: creating the actions from the command table, their handlers and
// usage traces, the states that follow the graph, the draw style, and the posted clear.
#include "common/StringRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphUpdateScope.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/GraphActionTable.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ISource.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/VectorPictures.h"

#include <QMenu>

#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>
#include <utility>

namespace kelvara {

namespace {

// The commands whose action shows a check mark.
constexpr std::array<std::string_view, 15> CheckedCommands = {"acYt",
                                                              "acXY",
                                                              "acToggleXY",
                                                              "acDrawStyle",
                                                              "acShowValueWindow",
                                                              "acShowHCursors",
                                                              "acShowVCursors",
                                                              "acSnapVCursors",
                                                              "acShowZeroH",
                                                              "FAcBaseAxisTypeLog",
                                                              "acSmoothDrawing",
                                                              "acShowControls",
                                                              "acShowLegend",
                                                              "acShowMarkers",
                                                              "acReferencesVisible"};

// What a command hands its "name = value" trace: a Boolean or a text, or nothing to trace
// when the command did not act.
struct TTraceValue
{
    // IsText chooses which of the next two fields counts: Text when it is set, Flag otherwise.
    // Text is only a view, so the characters it points to must still exist when the action's
    // handler passes it on, just after the command returns.
    bool IsText = false;
    bool Flag = false;
    std::u16string_view Text;
    // Tested before the other fields, and only for rows of trace kind Value. The other kinds
    // ignore the whole result.
    bool Skip = false;
};

TTraceValue Flag(bool value)
{
    return {false, value, {}, false};
}

TTraceValue Text(std::u16string_view value)
{
    return {true, false, value, false};
}

using TCommand = std::function<TTraceValue(TJXAction &)>;

// A command that traces no value: `run` is called with the action when it takes one.
template <class F>
TCommand Untraced(F run)
{
    // The wrapper ends up in a std::function, so `run` has to be copyable. The closure is not
    // mutable either, so `run` is called as a const object and a mutable lambda would not compile
    // here.
    return [run = std::move(run)](TJXAction &action) {
        if constexpr (std::is_invocable_v<F &, TJXAction &>) {
            run(action);
        } else {
            run();
        }
        // This result has Skip unset and Flag false, so a Value row would log "false" for it.
        // Commands wrapped here belong with rows of the other trace kinds.
        return TTraceValue{};
    };
}

// The mode commands' target type: tag 1 time, 2 XY, 3 the toggle.
TGraphType ModeTarget(std::int32_t tag, TGraphType current)
{
    // Tags 1 and 2 name the target whatever the current type is. Tag 3, and any other value, goes
    // through the toggle, the one case that looks at `current`.
    switch (tag) {
    case 1:
        return gtTime;
    case 2:
        return gtXY;
    default:
        return static_cast<TGraphType>(ToggledGraphType(current));
    }
}

} // namespace

// Receives the messages the graph posts to itself. The graph owns it, and the delete
// message frees both: nothing is touched after the graph has handled a message.
class TDXGraphMessages final : public TMessageTarget
{
public:
    TDXGraphMessages(TMessageLoop &loop, TDXGraph &graph)
        : TMessageTarget(loop)
        , FGraph(graph)
    {}
    void HandleMessage(TMessage &message) override
    {
        FGraph.HandleGraphMessage(message.Msg, message.WParam);
    }

private:
    // A plain reference is enough because the graph owns this object through FMessages, so the
    // target does not outlive the graph it calls.
    TDXGraph &FGraph;
};

// Builds one action per table row, attaches the handler that matches the row, stores the action in
// its member, and then brings marks, pictures and visibility in line with the graph. The closing
// steps use the members without a null check, so each action they touch needs a row in the table
// with exactly the name listed here.
void TDXGraph::CreateActions()
{
    FActionManager = new TOwnActionManager(this);
    // Ties a row name to the member that receives its action. The layout rows are absent because
    // several rows share the name acAxisLayouts and go into an array instead. A name missing here
    // still gets a working action, but no member points to it.
    const std::pair<std::string_view, TJXAction * TDXGraph::*> fields[] = {
        {"acOwnWindow", &TDXGraph::acOwnWindow},
        {"acNewGraph", &TDXGraph::acNewGraph},
        {"acAxisLayout", &TDXGraph::acAxisLayout},
        {"acDelete", &TDXGraph::acDelete},
        {"acClear", &TDXGraph::acClear},
        {"acYt", &TDXGraph::acYt},
        {"acXY", &TDXGraph::acXY},
        {"acToggleXY", &TDXGraph::acToggleXY},
        {"acZoom", &TDXGraph::acZoom},
        {"acUnZoom", &TDXGraph::acUnZoom},
        {"FAcResetZoom", &TDXGraph::FAcResetZoom},
        {"acDrawStyle", &TDXGraph::acDrawStyle},
        {"acShowValueWindow", &TDXGraph::acShowValueWindow},
        {"acShowHCursors", &TDXGraph::acShowHCursors},
        {"acShowVCursors", &TDXGraph::acShowVCursors},
        {"acSnapVCursors", &TDXGraph::acSnapVCursors},
        {"FAcResetCursors", &TDXGraph::FAcResetCursors},
        {"acSaveDataBetweenVCursors", &TDXGraph::acSaveDataBetweenVCursors},
        {"acShowZeroH", &TDXGraph::acShowZeroH},
        {"FAcBaseAxisTypeLog", &TDXGraph::FAcBaseAxisTypeLog},
        {"acSmoothDrawing", &TDXGraph::acSmoothDrawing},
        {"acShowControls", &TDXGraph::acShowControls},
        {"acShowLegend", &TDXGraph::acShowLegend},
        {"acShowMarkers", &TDXGraph::acShowMarkers},
        {"acCopyImage", &TDXGraph::acCopyImage},
        {"acAddComment", &TDXGraph::acAddComment},
        {"acRemoveAllComments", &TDXGraph::acRemoveAllComments},
        {"acFullHorizontalView", &TDXGraph::acFullHorizontalView},
        {"acReferencesVisible", &TDXGraph::acReferencesVisible}};

    // The handlers of the commands whose targets exist; the others stay without one and
    // are kept disabled by the no-handler rule.
    const auto commandOf = [this](std::string_view name) -> TCommand {
        if (name == "acClear") {
            return Untraced([this](TJXAction &action) { PostClear(action.Tag); });
        }
        if (name == "acOwnWindow") {
            return Untraced([this] { MoveToOwnForm(); });
        }
        if (name == "acNewGraph") {
            return Untraced([this] {
                // Without a view there is nothing to drag in, so the command does nothing.
                // Otherwise it only arms the view's drag function and explains it in the tool tip;
                // no graph is created at this point.
                if (FView != nullptr) {
                    FView->SetDragRectFunction(TDragRectFuction::drNewGraph);
                    const WideString items[] = {UITexts.GetItem(0x1000C9),
                                                UITexts.GetItem(0x100279)};
                    setToolTip(ToQString(LetteredList(items)));
                }
            });
        }
        if (name == "acDelete") {
            return Untraced([this] { Delete(); });
        }
        if (name == "acYt" || name == "acXY" || name == "acToggleXY") {
            return [this](TJXAction &action) {
                // The three mode commands share this handler and differ only by tag. The trace
                // reads FGraphType after the switch instead of the requested target, so it names
                // the type the graph really has.
                SetGraphType(ModeTarget(action.Tag, FGraphType));
                // A triggered action flips its own mark; the type decides it.
                UpdateGraphTypeActions();
                return Text(GraphModeName(FGraphType));
            };
        }
        if (name == "acZoom") {
            return Untraced([this] { ShowZoomHelp(); });
        }
        if (name == "acDrawStyle") {
            return [this](TJXAction &) {
                SetDrawStyle(NextDrawStyle(FDrawStyle));
                // SetDrawStyle sets this mark too, but returns early when the style is unchanged.
                // Setting it here as well corrects the flip that Qt makes on a checkable action
                // when it is triggered.
                acDrawStyle->setChecked(FDrawStyle != dsNoInterpolation);
                return Text(DrawStyleName(FDrawStyle));
            };
        }
        if (name == "acSmoothDrawing") {
            return [this](TJXAction &) {
                FSettings->SetSmoothDrawing(!FSettings->SmoothDrawing());
                // The mark is read back from the settings after the change, which makes them the
                // one source of the state. The same pattern serves the legend and marker commands.
                acSmoothDrawing->setChecked(FSettings->SmoothDrawing());
                return Flag(FSettings->SmoothDrawing());
            };
        }
        if (name == "acShowControls") {
            return [this](TJXAction &) {
                SetShowControls(!FShowControls);
                // The command for a new graph is hidden when dragging in the view already draws a
                // new graph by default. The end of CreateActions applies the same test, so change
                // both together.
                acNewGraph->setVisible(FView == nullptr
                                       || FView->DefaultDragRectFunction()
                                              != TDragRectFuction::drNewGraph);
                acShowControls->setChecked(FShowControls);
                return Flag(FShowControls);
            };
        }
        if (name == "acShowLegend") {
            return [this](TJXAction &) {
                FSettings->SetShowLegend(!FSettings->ShowLegend());
                SetLegendChecked(FSettings->ShowLegend());
                return Flag(FSettings->ShowLegend());
            };
        }
        if (name == "acShowMarkers") {
            return [this](TJXAction &) {
                FSettings->SetShowMarkers(!FSettings->ShowMarkers());
                SetMarkersChecked(FSettings->ShowMarkers());
                return Flag(FSettings->ShowMarkers());
            };
        }
        // One branch serves all layout rows. The tag tells them apart and is both the layout kind
        // and the slot in the acAxisLayouts array.
        if (name == "acAxisLayouts") {
            return [this](TJXAction &action) {
                ApplyAxisLayout(action.Tag);
                return Text(AxisLayoutName(action.Tag));
            };
        }
        if (name == "FAcBaseAxisTypeLog") {
            return [this](TJXAction &) {
                TCustomScale *base = BaseScale();
                if (base == nullptr) {
                    // Without a base scale the command neither acts nor traces.
                    UpdateBaseAxisTypeAction();
                    return TTraceValue{false, false, {}, true};
                }
                // Any type other than logarithmic becomes logarithmic, and logarithmic becomes
                // linear. The new state is computed before the scale changes, so the trace reports
                // the result: a linear scale gives "true".
                const bool log = base->AxisType() != TAxisType::atLog;
                base->SetAxisType(log ? TAxisType::atLog : TAxisType::atLinear);
                UpdateBaseAxisTypeAction();
                return Flag(log);
            };
        }
        if (name == "acUnZoom") {
            return Untraced([this] { (void)UnZoom(); });
        }
        if (name == "FAcResetZoom") {
            return Untraced([this] { ResetZoom(); });
        }
        if (name == "acShowValueWindow") {
            return [this](TJXAction &) {
                SetShowValueWindow(!ShowValueWindow());
                acShowValueWindow->setChecked(ShowValueWindow());
                return Flag(ShowValueWindow());
            };
        }
        if (name == "acShowHCursors") {
            return [this](TJXAction &) {
                SetShowHCursors(!FShowHCursors);
                return Flag(FShowHCursors);
            };
        }
        if (name == "acShowVCursors") {
            return [this](TJXAction &) {
                SetShowVCursors(!FShowVCursors);
                return Flag(FShowVCursors);
            };
        }
        if (name == "acSnapVCursors") {
            return [this](TJXAction &) {
                SetSnapVCursors(!FSnapVCursors);
                return Flag(FSnapVCursors);
            };
        }
        if (name == "FAcResetCursors") {
            return Untraced([this] { ResetShownCursors(); });
        }
        if (name == "acShowZeroH") {
            return [this](TJXAction &) {
                SetShowZeroH(!FShowZeroH);
                return Flag(FShowZeroH);
            };
        }
        if (name == "acAddComment") {
            return Untraced([this] {
                const TPoint centre = NewCommentCentre();
                (void)AddComment(UITexts.GetItem(0x10015C), centre.X, centre.Y, -1, -1);
            });
        }
        if (name == "acRemoveAllComments") {
            // The outcome is traced as a word instead of a Boolean. The literals live for the
            // whole program, so the view in the trace value stays valid after the return.
            return [this](TJXAction &) { return Text(RemoveAllComments() ? u"Yes" : u"No"); };
        }
        if (name == "acSaveDataBetweenVCursors") {
            return Untraced([this] { SaveDataBetweenVCursors(); });
        }
        if (name == "acReferencesVisible") {
            return [this](TJXAction &) {
                // The reference lines say the state; the trigger has flipped the mark already.
                const bool shown = std::any_of(FLines.begin(), FLines.end(), [](TSinkLine *line) {
                    return IsReferenceSink(line) && line->Visible();
                });
                SetReferencesVisible(!shown);
                return Flag(!shown);
            };
        }
        if (name == "acCopyImage") {
            return Untraced([this] { CopyControlImageToClipboard(*this); });
        }
        // An empty function means that no branch knows the name. The test of `command` in the loop
        // below then leaves the action without a handler, as happens for acAxisLayout, which only
        // carries the submenu.
        return {};
    };

    // Rows are handled in table order, and everything an action needs is set before it goes to the
    // manager.
    for (const TGraphActionRow &row : GraphActionRows()) {
        auto *action = new TJXAction(FActionManager);
        // The name is a string view and need not end in a zero, so its length is passed along.
        action->setObjectName(QString::fromLatin1(row.Name.data(), static_cast<qsizetype>(row.Name.size())));
        // A caption number of 0 means that the row brings its own literal text. The suffix is
        // appended in both cases.
        WideString caption =
            row.Caption != 0 ? UITexts.GetItem(row.Caption) : WideString(row.CaptionLiteral);
        caption += row.CaptionSuffix;
        action->setText(ToQString(caption));
        action->Category = ToQString(WideString(row.Category));
        action->Tag = row.Tag;
        action->ImageIndex = row.ImageIndex;
        action->setCheckable(std::find(CheckedCommands.begin(), CheckedCommands.end(), row.Name)
                             != CheckedCommands.end());
        action->setChecked(row.Checked);
        action->DisableIfNoHandler = row.DisableIfNoHandler;
        action->SetEnabled(row.Enabled, "waits for the graph state that enables it");
        // Scroll bar rows are recognised by category and told apart by tag, so they need no branch
        // of their own in commandOf. ScrollBarKey interprets the tag.
        TCommand command = row.Category == u"ScrollBar"
                               ? Untraced([this](TJXAction &action) { ScrollBarKey(action.Tag); })
                               : commandOf(row.Name);
        if (command) {
            // The row is captured by copy and the command is moved in, because the handler runs
            // long after this loop and its variables are gone.
            action->SetOnExecute([row, command = std::move(command)](TJXAction &sender) {
                TUsageStatistics &statistics = GlobalUsageStatistics();
                // Plain and zoom commands are traced before they run, so the entry appears even
                // when the command then finds nothing to do. A Value command has to run first,
                // since its result is what gets traced.
                switch (row.TraceKind) {
                case TGraphTraceKind::ZoomStep: {
                    // The prefix scope lives until the end of this case, so it covers the command
                    // as well as the trace. Moving the command out of the braces would end the
                    // prefix first.
                    const TTracePrefixScope prefix(u"Graph.Zoom.");
                    statistics.Trace(row.Trace);
                    command(sender);
                    break;
                }
                case TGraphTraceKind::Plain:
                    statistics.Trace(row.Trace);
                    command(sender);
                    break;
                case TGraphTraceKind::Value: {
                    const TTraceValue value = command(sender);
                    // Leaves without a trace entry. The logarithm command uses this when the graph
                    // has no base scale.
                    if (value.Skip) {
                        break;
                    }
                    if (value.IsText) {
                        statistics.TraceValue(row.Trace, value.Text);
                    } else {
                        statistics.TraceValue(row.Trace, value.Flag);
                    }
                    break;
                }
                case TGraphTraceKind::None:
                    command(sender);
                    break;
                }
            });
        }
        FActionManager->AddAction(action, row.ShortCut);
        if (row.Name == "acAxisLayouts") {
            // The tag is used as an index without a check, so the tags of the layout rows must
            // stay within the array and differ from each other. A repeated tag would overwrite the
            // earlier action.
            acAxisLayouts[row.Tag] = action;
        }
        for (const auto &[name, field] : fields) {
            if (name == row.Name) {
                this->*field = action;
            }
        }
    }
    acNewGraph->setVisible(FView == nullptr
                           || FView->DefaultDragRectFunction() != TDragRectFuction::drNewGraph);
    acShowControls->setChecked(FShowControls);
    acShowLegend->setChecked(FSettings->ShowLegend());
    acShowMarkers->setChecked(FSettings->ShowMarkers());
    // The picture is set here directly because SetDrawStyle does nothing when asked for the style
    // the graph already has, so it could not supply the first one.
    acDrawStyle->ImageIndex = DrawStyleImage(FDrawStyle);
    acDrawStyle->setChecked(FDrawStyle != dsNoInterpolation);
    UpdateGraphTypeActions();
    UpdateShortCutsEnabled();
}

// Needs the actions, so CreateActions has to run first, with every layout slot filled. The menu
// shows the same action objects as the shortcuts use, so enabled states and marks need no second
// update here.
void TDXGraph::CreatePopup()
{
    FPopup = new QMenu(this);
    connect(FPopup, &QMenu::aboutToShow, this, [this] { GraphPopupMenuPopup(); });
    // A command chosen in the menu runs right after the menu hides; the menu's point is
    // forgotten once it has.
    connect(FPopup, &QMenu::aboutToHide, this, [this] {
        // Qt emits aboutToHide before it triggers the chosen action, so a direct reset would take
        // the point away from the command. The queued call runs later from the event loop, and Qt
        // drops it if the graph is destroyed before then.
        QMetaObject::invokeMethod(
            this, [this] { FPopupScreenPoint.reset(); }, Qt::QueuedConnection);
    });
    FPopup->addAction(acNewGraph);
    // The submenu is a child of FPopup and is deleted with it, which is why FreePopup detaches it
    // from acAxisLayout first.
    auto *layouts = new QMenu(FPopup);
    for (TJXAction *layout : acAxisLayouts) {
        layouts->addAction(layout);
    }
    // The layouts hang below the layout command, which is enabled while the graph has lines.
    acAxisLayout->setMenu(layouts);
    FPopup->addAction(acAxisLayout);
    // A null entry stands for the separator.
    for (TJXAction *action : {acToggleXY,
                              acZoom,
                              acUnZoom,
                              FAcResetZoom,
                              acShowValueWindow,
                              acShowVCursors,
                              acSnapVCursors,
                              acShowHCursors,
                              FAcResetCursors,
                              acDrawStyle,
                              acSmoothDrawing,
                              acShowZeroH,
                              acShowControls,
                              acShowLegend,
                              acShowMarkers,
                              acCopyImage,
                              acAddComment,
                              acRemoveAllComments,
                              acSaveDataBetweenVCursors,
                              static_cast<TJXAction *>(nullptr),
                              acOwnWindow,
                              acDelete,
                              acClear}) {
        // The two reference entries are not part of the list, so they are slipped in just before
        // the value window command. Moving that command in the list moves them too.
        if (action == acShowValueWindow) {
            FPopup->addAction(miRefs);
            FPopup->addAction(miDeleteRefs);
        }
        if (action == nullptr) {
            FPopup->addSeparator();
        } else {
            FPopup->addAction(action);
        }
    }
    // The hook captures the graph by pointer. FreePopup empties it before the menu goes away.
    OnPopupMenu = [this](TPoint pos) { return ShowPopup(pos); };
}

// Picks the menu for a right click at `pos`, given in client coordinates. The result is true only
// when a menu was opened, so false tells the caller that nothing was shown.
bool TDXGraph::ShowPopup(TPoint pos)
{
    if (FDestroying) {
        return false;
    }
    // The hit test below works relative to the drawing area, while menus need screen coordinates.
    // With the area's corner at (20, 10), a click at (120, 80) is tested as (100, 70).
    const TPoint screen = ClientToScreenPoint(pos);
    // Over an arrow tip the arrow's menu opens, also while the graph menu is disabled.
    const TCommentLineIndex line =
        ArrowTipAt(FCommentLines, pos.X - FDrawRect.Left, pos.Y - FDrawRect.Top);
    if (line.nCommentIndex >= 0 && FLinePopup != nullptr) {
        // QMenu::popup returns at once, before anything is chosen, so the line that was hit has to
        // be remembered before the menu opens.
        FRightClickLine = line;
        FLinePopup->popup(QPoint(screen.X, screen.Y));
        return true;
    }
    if (!FPopupEnabled || FPopup == nullptr) {
        return false;
    }
    // Kept for the command chosen in the menu, and cleared by the queued call that CreatePopup
    // ties to the menu's hiding.
    FPopupScreenPoint = screen;
    FPopup->popup(QPoint(screen.X, screen.Y));
    return true;
}

// The order matters: first the hook goes, so that no click can reach a dying menu, then
// acAxisLayout lets go of its submenu, which is deleted together with FPopup. The null checks
// allow a call before the actions or the menu exist, and a second call deletes nothing.
void TDXGraph::FreePopup() noexcept
{
    OnPopupMenu = {};
    if (acAxisLayout != nullptr) {
        acAxisLayout->setMenu(static_cast<QMenu *>(nullptr));
    }
    delete FPopup;
    FPopup = nullptr;
}

// ScrollBarKeyCommand turns the tag into a key command from the bar's present bounds and limits,
// and this method only carries it out. Presses are replayed as if a bar element had been clicked,
// with Ctrl and double click passed as shift states; edge moves go straight to the bar. None
// leaves the bar alone.
void TDXGraph::ScrollBarKey(std::int32_t command)
{
    TMinMaxScrollBar &bar = *FScrollBar;
    const TScrollBarKeyCommand key =
        ScrollBarKeyCommand(command, bar.Bounds(), bar.AbsMin(), bar.AbsMax());
    switch (key.Kind) {
    case TScrollBarKeyCommand::TKind::Press: {
        TShiftState shift;
        if (key.Ctrl) {
            shift.Include(TShiftStateItem::ssCtrl);
        }
        if (key.DoubleClick) {
            shift.Include(TShiftStateItem::ssDouble);
        }
        bar.DoButtonPressed(key.Element, shift);
        break;
    }
    case TScrollBarKeyCommand::TKind::LeftEdge:
        bar.MoveLeftEdge(key.Step);
        break;
    case TScrollBarKeyCommand::TKind::RightEdge:
        bar.MoveRightEdge(key.Step);
        break;
    case TScrollBarKeyCommand::TKind::None:
        break;
    }
}

void TDXGraph::ShowZoomHelp()
{
    // One line each; "\n" breaks them on every platform.
    const WideString text = UITexts.GetItem(0x1000CE) + u":\n" + UITexts.GetItem(0x1000CA) + u"\n"
                            + UITexts.GetItem(0x100413) + u":\n" + UITexts.GetItem(0x100409) + u"\n"
                            + UITexts.GetItem(0x10040A);
    MessageDlgW(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// Both conditions count for posting: Qt must have created the widget's window, and the calling
// thread must have a message loop to take the message.
bool TDXGraph::WindowCreated() const
{
    return testAttribute(Qt::WA_WState_Created) && HasCurrentMessageLoop();
}

void TDXGraph::PostGraphMessage(std::uint32_t msg, std::uint64_t wParam)
{
    // The target is created at the first post and bound to the loop that is current then. Later
    // posts go to that same loop, whatever loop is current by that time.
    if (FMessages == nullptr) {
        FMessages = std::make_unique<TDXGraphMessages>(CurrentMessageLoop(), *this);
    }
    FMessages->MessageLoop().PostMessage(*FMessages, msg, wParam);
}

void TDXGraph::HandleGraphMessage(std::uint32_t msg, std::uint64_t wParam)
{
    // A posted message can arrive when teardown has already begun, and acting on it then would
    // work on a half-dismantled graph.
    if (FDestroying) {
        return;
    }
    // WParam -2 deletes the references, any other value clears the graph.
    if (msg == WM_GRAPHCLEAR && static_cast<std::int64_t>(wParam) == -2) {
        // WParam is unsigned, so a posted -2 arrives as 18446744073709551614. The signed cast in
        // the condition turns it back into -2.
        DeleteReferences();
    } else if (msg == WM_GRAPHCLEAR) {
        Clear();
    } else if (msg == WM_GRAPHDELETE) {
        // This can end the graph's life, so it has to remain the last thing done here; no member
        // may be used after it.
        MoveTo(nullptr);
    }
}

// Posts the deletion instead of carrying it out, because the call can come from the handler of an
// action that belongs to this graph. The message is handled once that handler has returned.
// Without a window or a loop the request is ignored.
void TDXGraph::Delete()
{
    if (WindowCreated()) {
        PostGraphMessage(WM_GRAPHDELETE, 0);
    }
}

void TDXGraph::SetDrawStyle(TDrawStyle value)
{
    if (value == FDrawStyle) {
        return;
    }
    // Every hold needs its release, also when a line throws while it redraws. That is why the
    // release stands both in the catch block and after it.
    HoldBackBlit();
    FDrawStyle = value;
    if (CursorWindow() != nullptr) {
        // The collection can be absent or of another class, and then the cast gives null and the
        // step is left out. Only the linear style turns interpolation on; every other style turns
        // it off.
        if (auto *collection = dynamic_cast<TValueCollection *>(FValueCollection.Get())) {
            collection->SetInterpolate(value == dsLinearInterpolation);
        }
    }
    acDrawStyle->ImageIndex = DrawStyleImage(value);
    acDrawStyle->setChecked(value != dsNoInterpolation);
    try {
        // The loop walks a copy, so a change to FLines during a redraw cannot invalidate the
        // iteration.
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            line->SetOtherData();
            line->DrawStyle = value;
            line->Redraw();
        }
    } catch (...) {
        ReleaseBackBlit();
        throw;
    }
    ReleaseBackBlit();
}

// Goes through StoreSmoothDrawing, unlike the command, which calls SetSmoothDrawing, and therefore
// updates the mark and picture and asks for the repaint itself. An unchanged value costs nothing.
void TDXGraph::SetSmoothDrawingState(bool on)
{
    if (on == FSettings->SmoothDrawing()) {
        return;
    }
    FSettings->StoreSmoothDrawing(on);
    acSmoothDrawing->setChecked(on);
    acSmoothDrawing->ImageIndex = SmoothDrawingImage(on);
    Invalidate();
}

void TDXGraph::SetLegendChecked(bool checked)
{
    // The settings can report a change before CreateActions has run, so the action may still be
    // null. SetMarkersChecked follows the same rule.
    if (acShowLegend != nullptr) {
        acShowLegend->setChecked(checked);
    }
}

void TDXGraph::SetMarkersChecked(bool checked)
{
    if (acShowMarkers != nullptr) {
        acShowMarkers->setChecked(checked);
    }
}

void TDXGraph::UpdateWindowActions()
{
    const bool leaving = LeavingAllowed();
    acOwnWindow->SetEnabled(leaving, "the last graph of the window stays in it");
    acDelete->SetEnabled(leaving, "the last graph of the window stays in it");
    // In Qt a widget counts as an ancestor only within the same window. A graph that has moved to
    // a window of its own fails this test even if FView is still set.
    acNewGraph->SetEnabled(FView != nullptr && FView->isAncestorOf(this),
                           "the graph is in a window of its own");
    if (!FDestroying) {
        UpdateBorderColor();
    }
}

void TDXGraph::UpdateBaseAxisTypeAction()
{
    // The mark is taken from the scale itself, so calling this after a trigger also undoes a flip
    // that did not match. Without a base scale the command shows as unchecked.
    const TCustomScale *base = BaseScale();
    const bool log = base != nullptr && base->AxisType() == TAxisType::atLog;
    FAcBaseAxisTypeLog->setChecked(log);
    FAcBaseAxisTypeLog->setVisible(FGraphType == gtFrequency);
    FAcBaseAxisTypeLog->ImageIndex = BaseAxisTypeLogImage(log);
}

void TDXGraph::UpdateGraphTypeActions()
{
    // Only XY is singled out, so a frequency graph counts as "not XY": acYt is checked and
    // smoothing and snapping stay enabled. The draw style and zero line commands, though, are
    // visible for time graphs alone.
    const bool xy = FGraphType == gtXY;
    acYt->setChecked(!xy);
    acXY->setChecked(xy);
    acToggleXY->setChecked(xy);
    acToggleXY->ImageIndex = xy ? 19 : 20;
    acSmoothDrawing->SetEnabled(!xy, "not in an XY graph");
    acSnapVCursors->SetEnabled(!xy, "not in an XY graph");
    acDrawStyle->setVisible(FGraphType == gtTime);
    acShowZeroH->setVisible(FGraphType == gtTime);
    UpdateBaseAxisTypeAction();
}

void TDXGraph::UpdateShortCutsEnabled()
{
    // The manager is null until CreateActions has run, and a change of selection or enabled state
    // can come earlier. CreateActions ends with this call to catch up.
    if (FActionManager != nullptr) {
        FActionManager->SetShortCutsEnabled(FSelected && isEnabled() && !FDestroying);
    }
}

bool TDXGraph::ReferencesVisible() const
{
    // Reads the check mark, not the lines. While the command itself is running the mark has
    // already flipped, so its handler looks at the lines instead.
    return acReferencesVisible->isChecked();
}

void TDXGraph::Clear()
{
    {
        // Everything in this block counts as one update, which ends at the closing brace. The
        // cursors and the value window go before the lines they read from.
        const TGraphUpdateScope update(*this);
        SetShowValueWindow(false);
        SetShowVCursors(false);
        SetShowHCursors(false);
        SetSnapVCursors(false);
        ResetAllCursors();
        FCurWinBackupStdMeasurementsValid = false;
        DeleteAllComments();
        DeleteLines();
        ResetZoom();
        acClear->SetEnabled(false, "the graph shows nothing");
    }
    // Done after the update scope has closed, so that whatever the scope does at its end still
    // finds the buffer.
    ReleaseBackBuffer();
}

void TDXGraph::DeleteLines()
{
    while (!FLines.empty()) {
        TSinkLine *line = FLines.front();
        // Free normally makes the line remove itself from FLines, so the next round meets a new
        // front. The test afterwards only compares the old pointer and does not follow it. If the
        // line is still in front, it is erased by hand and the loop moves on.
        line->Free();
        // A line leaves the list in its teardown; one that stays would never end.
        if (!FLines.empty() && FLines.front() == line) {
            FLines.erase(FLines.begin());
        }
    }
    FLineColors.Reset();
}

void TDXGraph::UpdateClearAction()
{
    // One of these is enough: a graph with no lines but a single comment can still be cleared.
    // Clear empties all five and therefore disables the action directly.
    acClear->SetEnabled(!FLines.empty() || !FComments.empty() || FShowHCursors || FShowVCursors
                            || ShowValueWindow(),
                        "the graph shows nothing");
}

void TDXGraph::Reset()
{
    // Clearing first leaves no lines, so PrepareTypeSwitch finds no sources to lose when an XY
    // graph goes back to time. Smooth drawing is set after Assign so that it ends up on, whatever
    // the display looks brought along.
    Clear();
    FSettings->Assign(DisplayLooks());
    SetShowControls(true);
    SetGraphType(gtTime);
    SetDrawStyle(dsNoInterpolation);
    SetShowZeroH(false);
    FSettings->SetSmoothDrawing(true);
    SetReferencesVisible(true);
    FCursorsAuto.Enable = true;
}

void TDXGraph::ApplyAxisLayout(std::int32_t kind)
{
    const TGraphUpdateScope update(*this);
    // Kind 0 gives the first coupled scale of every line the full range from 0 to 1. The other
    // kinds divide the range among the scales instead.
    if (kind == 0) {
        const std::vector<TSinkLine *> lines = FLines;
        for (TSinkLine *line : lines) {
            if (TCoupledScale *scale = line->CoupledScale(0)) {
                scale->SetMinMax(0, 1);
            }
        }
        return;
    }
    // Left scales come before right ones, and this order decides which window each scale gets.
    std::vector<TCoupledScale *> scales = ScalesOn(TObjectPosition::opLeft);
    for (TCoupledScale *scale : ScalesOn(TObjectPosition::opRight)) {
        scales.push_back(scale);
    }
    const std::vector<TBounds> windows =
        AxisLayoutWindows(kind, static_cast<std::int32_t>(scales.size()));
    // Stops at the shorter of the two lists. With three scales and two windows, the first two
    // scales change and the third keeps its range.
    for (std::size_t i = 0; i < windows.size() && i < scales.size(); ++i) {
        scales[i]->SetMinMax(windows[i].rLow, windows[i].rHigh);
    }
}

namespace {

// A source that a type switch cannot show again: the output of a logarithm block or of a
// reference hold.
bool IsDroppedOnTypeSwitch(ISource *source)
{
    const TComPtr<IInterface> block = SourceBlock(source);
    return Supports<ILog>(block.Get()) || Supports<IMemHold>(block.Get());
}

bool Confirmed(std::uint32_t question)
{
    // Only Yes counts as agreement. Cancel, or closing the dialog in another way, gives false, and
    // the caller then leaves the graph as it was.
    return MessageDlgW(UITexts.GetItem(question),
                       TMsgDlgType::mtConfirmation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel},
                       0)
           == mrYes;
}

} // namespace

// Gathers the sources before the lines are deleted; the smart pointers keep them alive until
// ShowAgainAfterTypeSwitch adds them back. False means that the user refused: the lines are
// untouched and `sources` is empty. New entries are appended, so pass in an empty list.
bool TDXGraph::PrepareTypeSwitch(TGraphType value, std::vector<TComPtr<ISource>> &sources)
{
    // What the new type shows again: from time to XY the first sources of exactly two
    // lines, from XY to time every source of every line.
    bool dropped = false;
    const auto collect = [&](ISource *source) {
        if (source == nullptr) {
            return;
        }
        if (IsDroppedOnTypeSwitch(source)) {
            // A source that cannot be shown again does not stop the collection. It only makes sure
            // that the user is asked.
            dropped = true;
        } else {
            sources.emplace_back(source);
        }
    };
    std::uint32_t question = 0;
    if (FGraphType == gtFrequency || value == gtFrequency) {
        // Nothing is collected when a frequency graph is involved, so all lines would go and the
        // question is always asked.
        question = 0x1000DE;
    } else if (value == gtXY) {
        if (FLines.size() == 2) {
            // If one of the two lines shows a logarithm block, only the other source is collected
            // and the user is asked. After Yes both lines are deleted, and
            // ShowAgainAfterTypeSwitch adds nothing, because an XY line needs two sources.
            for (TSinkLine *line : FLines) {
                collect(line->GetSourceCount() > 0 ? line->GetSource(0).Get() : nullptr);
            }
        }
        // Lines lost without a question would be frozen data gone silently.
        question = FLines.size() != 2 || dropped ? 0x1000DD : 0;
    } else {
        for (TSinkLine *line : FLines) {
            for (std::int32_t i = 0; i < line->GetSourceCount(); ++i) {
                collect(line->GetSource(i).Get());
            }
        }
        question = dropped ? 0x1000DD : 0;
    }
    if (question != 0 && !Confirmed(question)) {
        sources.clear();
        return false;
    }
    // Reached only when no question was needed or the answer was Yes, since the deletion cannot be
    // undone.
    DeleteLines();
    return true;
}

void TDXGraph::ShowAgainAfterTypeSwitch(const std::vector<TComPtr<ISource>> &sources)
{
    // Looks at the type the graph has now, so it must be called after FGraphType has changed. A
    // frequency graph gets nothing back.
    if (FGraphType == gtTime) {
        // The first half goes to the left axis and the rest to the right. One XY line gives two
        // sources, one on each side; five sources give two left and three right, and a single
        // source lands on the right.
        const std::size_t left = sources.size() / 2;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            (void)Add(sources[i].Get(), i < left ? TAlign::alLeft : TAlign::alRight);
        }
    } else if (FGraphType == gtXY && sources.size() == 2) {
        (void)Add(sources[0].Get(), sources[1].Get(), TAlign::alLeft, nullptr, nullptr);
    }
}

} // namespace kelvara
