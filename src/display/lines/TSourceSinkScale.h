#pragma once

#include "display/lines/TCustomScale.h"
#include "foundation/TOwned.h"
#include "platform/com/TComPtr.h"
#include "signals/ISource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TObjectReferences;
class TSourceEventsMultiSink;

// An axis scale that takes its range from signal sources. It holds the sources it was
// given (counted) and weak references to them (a source that goes away is removed), and
// listens to their change notifications as one bracket: all sources changing, then all
// done, reported as OnBeginUpdate and OnEndUpdate (OnCancelUpdate when the scale goes
// inside the bracket). With DestroyIfNoSources the scale ends when its last source is
// removed: it leaves its parent at once, ignores further calls and is deleted once the
// call has returned (the caller may still hold it). Owned by its Qt parent; main thread.
class TSourceSinkScale : public TCustomScale
{
public:
    explicit TSourceSinkScale(QWidget *parent = nullptr);
    ~TSourceSinkScale() override;

    std::int32_t SourceCount() const noexcept { return static_cast<std::int32_t>(FSources.size()); }
    // Nil outside 0 .. count-1.
    TComPtr<ISource> GetSource(std::int32_t index) const;
    std::int32_t IndexOfSource(IInterface *source) const;
    bool DestroyIfNoSources() const noexcept { return FDestroyIfNoSources; }
    void SetDestroyIfNoSources(bool value) noexcept { FDestroyIfNoSources = value; }
    bool Updating() const noexcept { return FUpdating; }
    // The scale has ended itself (DestroyIfNoSources) and waits to be deleted.
    bool Ended() const noexcept { return FEnded; }

    TNotifyEvent OnBeginUpdate;
    TNotifyEvent OnCancelUpdate;
    TNotifyEvent OnEndUpdate;

    // The sink's bracket opens: OnBeginUpdate (when assigned) with Updating set.
    virtual void SourcesChanging(TObject *sender);
    // The sink's bracket closes: OnEndUpdate (when assigned), the date-time, Updating off.
    virtual void SourcesChanged(TObject *sender);
    // Adds `source` and runs SourcesChanged with all its flags pending.
    virtual void Add(ISource *source);
    // Removes `source`; the first remaining source reports all flags, unless a change is
    // under way.
    virtual void Remove(ISource *source);

    // The date-time of the sources when all agree (0 otherwise, and without sources).
    void UpdateDateTime();

protected:
    TSourceEventsMultiSink &EventSink() noexcept;
    bool Destroying() const noexcept { return FDestroying || FEnded; }
    // Leaves the parent at once, ignores further calls and is deleted from the loop.
    void End();

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void SourceHiding(TObject *sender, IInterface *object);
    void RemoveSource(ISource *source);

    bool FDestroyIfNoSources = false;
    bool FUpdating = false;
    bool FDestroying = false;
    bool FEnded = false;
    std::vector<TComPtr<ISource>> FSources;
    TOwned<TObjectReferences> FSourceReferences;
    std::unique_ptr<TSourceEventsMultiSink> FEventSink;
};

} // namespace kelvara
