/*
 * Keeps a list of signal sources for a scale and turns their change notifications into one begin
 * and end of an update. Add and Remove keep three things in step: the counted list, the weak
 * references that report a vanishing source, and the event sink. Both then let the sink pretend a
 * full change, so derived scales recompute through the same SourcesChanged path as for real data.
 * FDestroying and FEnded cut that path off while the scale goes away.
 */
#include "display/lines/TSourceSinkScale.h"

#include "foundation/TObjectReferences.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "signals/ISource.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>

#include <algorithm>

namespace kelvara {

TSourceSinkScale::TSourceSinkScale(QWidget *parent)
    : TCustomScale(parent)
    , FSourceReferences(CreateOwned<TObjectReferences>(/*keepAlive=*/false))
    , FEventSink(std::make_unique<TSourceEventsMultiSink>())
{
    FSourceReferences->OnObjectHiding = TNotifyIUnknown(this, &TSourceSinkScale::SourceHiding);
    FEventSink->SetWaitOnAll(true);
    FEventSink->OnSourcesChanging = TNotifyEvent(this, &TSourceSinkScale::SourcesChanging);
    FEventSink->OnSourcesChanged = TNotifyEvent(this, &TSourceSinkScale::SourcesChanged);
}

TSourceSinkScale::~TSourceSinkScale()
{
    // From here on the sink's events open and close nothing: a bracket open now is closed
    // by the cancel alone, and disconnecting the sources below must not end it again.
    FDestroying = true;
    if (FUpdating && OnCancelUpdate) {
        FUpdating = false;
        OnCancelUpdate(this);
    }
    // RemoveSource is used rather than Remove, which does nothing on an ended scale and would
    // report changes for the sources still left.
    while (!FSources.empty()) {
        RemoveSource(FSources.back().Get());
    }
    // The scale never ends inside its sink's events (an ended scale is deleted later from
    // the loop), so the sink, now without connections, goes here.
    FEventSink->DisconnectAll();
}

TComPtr<ISource> TSourceSinkScale::GetSource(std::int32_t index) const
{
    if (index < 0 || index >= SourceCount()) {
        return {};
    }
    return FSources[static_cast<std::size_t>(index)];
}

std::int32_t TSourceSinkScale::IndexOfSource(IInterface *source) const
{
    // One object can hand out different interface pointers, so both sides are reduced to their
    // identity before they are compared.
    TComPtr<IInterface> identity = Identity(source);
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (Identity(FSources[i].Get()).Get() == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

TSourceEventsMultiSink &TSourceSinkScale::EventSink() noexcept
{
    return *FEventSink;
}

void TSourceSinkScale::SourcesChanging(TObject *)
{
    if (FDestroying) {
        return;
    }
    if (OnBeginUpdate) {
        // Set before the handler runs, so the handler already sees Updating; without a handler the
        // flag stays off and the destructor has nothing to cancel.
        FUpdating = true;
        OnBeginUpdate(this);
    }
}

void TSourceSinkScale::SourcesChanged(TObject *)
{
    if (FDestroying) {
        return;
    }
    // Closes only a bracket that was really open. The date-time is refreshed while Updating still
    // holds.
    if (FEventSink->WasChanging() && OnEndUpdate) {
        OnEndUpdate(this);
        UpdateDateTime();
        FUpdating = false;
    }
}

void TSourceSinkScale::Add(ISource *source)
{
    if (source == nullptr || FEnded) {
        return;
    }
    // The source enters the list before the pretended change, so that handlers reached from it
    // already find it there. Duplicates are not filtered: a source added twice has two entries.
    FSources.emplace_back(source);
    FSourceReferences->Add(source);
    FEventSink->Connect(source);
    FEventSink->PretendChanges(source, 0xFFFFFFFF);
    UpdateDateTime();
}

void TSourceSinkScale::RemoveSource(ISource *source)
{
    const std::int32_t index = IndexOfSource(source);
    if (index < 0) {
        return;
    }
    // The list holds the source until the end, so the weak reference and the sink let go
    // of a living object.
    TComPtr<ISource> held = FSources[static_cast<std::size_t>(index)];
    FSourceReferences->Remove(held.Get());
    FEventSink->Disconnect(held.Get());
    FSources.erase(FSources.begin() + index);
}

void TSourceSinkScale::Remove(ISource *source)
{
    if (FEnded) {
        return;
    }
    RemoveSource(source);
    if (FDestroying) {
        return;
    }
    if (!FSources.empty()) {
        if (!FEventSink->IsChanging()) {
            FEventSink->PretendChanges(FSources.front().Get(), 0xFFFFFFFF);
        }
    } else if (FDestroyIfNoSources) {
        // The return matters: an ended scale has no sources left to take a date-time from.
        End();
        return;
    }
    UpdateDateTime();
}

void TSourceSinkScale::End()
{
    // Set first, because hiding and reparenting can deliver events that call back into the scale.
    // Without a parent, deletion rests with deleteLater alone.
    FEnded = true;
    hide();
    setParent(nullptr);
    deleteLater();
}

void TSourceSinkScale::SourceHiding(TObject *, IInterface *object)
{
    TComPtr<ISource> source = Query<ISource>(object);
    if (source) {
        Remove(source.Get());
    }
}

void TSourceSinkScale::UpdateDateTime()
{
    if (Destroying()) {
        return;
    }
    double t = 0;
    if (!FSources.empty()) {
        t = FSources.front()->GetDateTime();
        // The comparison is exact: a single source that deviates makes the result 0.
        for (const TComPtr<ISource> &source : FSources) {
            if (source->GetDateTime() != t) {
                t = 0;
                break;
            }
        }
    }
    if (t == DateTime()) {
        return;
    }
    const double previous = DateTime();
    SetDateTime(t);
    if (TextFormat() == TTextFormat::tfDateTime) {
        // Going from no date to a date lays out the drawing area and labels anew; a change between
        // two dates only needs a repaint.
        if (previous == 0 && HandleAllocated()) {
            UpdateDrawArea();
            CalcLabelPositions(MeasureCanvas(), UsableLength());
        }
        Invalidate();
    }
}

void TSourceSinkScale::enterEvent(QEnterEvent *event)
{
    TCustomScale::enterEvent(event);
    const QWidget *form = window();
    if (form == nullptr || !form->isActiveWindow() || FSources.empty()) {
        return;
    }
    // A dropped-down list keeps the keyboard.
    if (const auto *combo = qobject_cast<const QComboBox *>(QApplication::focusWidget())) {
        if (combo->view() != nullptr && combo->view()->isVisible()) {
            return;
        }
    }
    setFocus();
}

void TSourceSinkScale::leaveEvent(QEvent *event)
{
    TCustomScale::leaveEvent(event);
    const QWidget *form = window();
    // Focus is handed back only while the scale still holds it, so a control focused in the
    // meantime keeps it.
    if (form != nullptr && form->isActiveWindow() && hasFocus() && parentWidget() != nullptr) {
        parentWidget()->setFocus();
    }
}

} // namespace kelvara
