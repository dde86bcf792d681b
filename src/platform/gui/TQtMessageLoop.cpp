/*
 * Messages go into a queue and a single wake event makes the receiver drain it, while each timer
 * is a single-shot QTimer whose timeout is checked against a stored due time before WM_TIMER goes
 * out. Both paths end in Deliver, which may run handlers that post, stop timers or remove targets.
 * State is therefore updated before each delivery and looked up afresh afterwards. The queue and
 * timer map have no lock; they rely on the thread check in the entry points.
 */
#include "platform/gui/TQtMessageLoop.h"

#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SoftCheck.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kelvara {

namespace {

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

// Receives the wake event and parents the timers.
class TQtMessageLoop::TReceiver final : public QObject
{
public:
    explicit TReceiver(TQtMessageLoop &loop)
        : FLoop(loop)
    {}

    bool event(QEvent *e) override
    {
        if (e->type() == WakeEvent) {
            FLoop.DeliverPosted();
            return true;
        }
        // Queued invocations from PostFromAnyThread also arrive here as events, so the base class
        // must see whatever is not a wake.
        return QObject::event(e);
    }

private:
    TQtMessageLoop &FLoop;
};

// The lower bound of 1 keeps a long wait from re-arming at 0 ms over and over; the upper bound
// makes the cast to int in Arm lossless.
TQtMessageLoop::TQtMessageLoop(std::int64_t pieceLimitMs)
    : FPieceLimit(std::clamp<std::int64_t>(pieceLimitMs, 1, QTimerLimitMs))
    , FThread(std::this_thread::get_id())
    , FStart(std::chrono::steady_clock::now())
    , FReceiver(std::make_unique<TReceiver>(*this))
{}

TQtMessageLoop::~TQtMessageLoop()
{
    while (!FTimers.empty()) {
        DropTimer(FTimers.begin());
    }
}

// The "main" thread is the one that constructed the loop.
bool TQtMessageLoop::OnMainThread() const noexcept
{
    return KELVARA_SOFT_CHECK(std::this_thread::get_id() == FThread,
                              "The message loop is used from another thread");
}

void TQtMessageLoop::PostMessage(TMessageTarget &target,
                                 std::uint32_t msg,
                                 std::uint64_t wParam,
                                 std::int64_t lParam)
{
    if (!OnMainThread()) {
        return;
    }
    CheckTarget(target);
    FQueue.push_back({&target, TMessage{msg, wParam, lParam, 0}});
    Wake();
}

// Leaves FQueue alone and only hands the id to the receiver's thread, so it needs no lock.
void TQtMessageLoop::PostFromAnyThread(std::uint64_t id) noexcept
{
    try {
        QMetaObject::invokeMethod(
            FReceiver.get(), [this, id] { DeliverPoster(id); }, Qt::QueuedConnection);
    } catch (...) {
        // Out of memory: this post is lost, as an undeliverable window message would be.
    }
}

void TQtMessageLoop::Wake()
{
    if (!FWakePending && !FQueue.empty()) {
        FWakePending = true;
        QCoreApplication::postEvent(FReceiver.get(), new QEvent(WakeEvent));
    }
}

void TQtMessageLoop::DeliverPosted()
{
    // Cleared first, so that the Wake calls below can post a new event.
    FWakePending = false;
    // With three messages waiting, a fourth posted by the first handler is left for the next wake.
    // The empty check matters because a nested loop or RemoveTarget can shrink the queue
    // meanwhile.
    for (std::size_t count = FQueue.size(); count > 0 && !FQueue.empty(); --count) {
        TPosted posted = FQueue.front();
        FQueue.pop_front();
        // A nested event loop inside the handler delivers what is left.
        Wake();
        Deliver(*posted.Target, posted.Message);
    }
    Wake();
}

TTimerId
TQtMessageLoop::StartTimer(TMessageTarget &target, std::int64_t intervalMs, TTimerKind kind)
{
    if (!OnMainThread()) {
        return 0;
    }
    CheckTarget(target);
    intervalMs = TimerInterval(intervalMs, kind);
    // Ids start at 1, leaving 0 to report failure.
    const TTimerId id = ++FLastTimerId;
    auto *qTimer = new QTimer(FReceiver.get());
    qTimer->setSingleShot(true);
    qTimer->setTimerType(Qt::PreciseTimer);
    // Captures the id rather than the map entry, so a timeout after removal finds nothing and is
    // ignored.
    QObject::connect(qTimer, &QTimer::timeout, FReceiver.get(), [this, id] { TimerElapsed(id); });
    TTimer &timer = FTimers
                        .emplace(id,
                                 TTimer{&target,
                                        AddSaturated(StartMilliseconds(), intervalMs),
                                        intervalMs,
                                        kind,
                                        qTimer})
                        .first->second;
    Arm(timer);
    return id;
}

void TQtMessageLoop::Arm(TTimer &timer) const
{
    // An overdue timer gets 0 ms. With a piece limit of 1000, an interval of 2500 runs as about
    // 1000, 1000 and 500.
    const std::int64_t remaining = std::max<std::int64_t>(timer.Due - Milliseconds(), 0);
    timer.Timer->start(static_cast<int>(std::min(remaining, FPieceLimit)));
}

void TQtMessageLoop::TimerElapsed(TTimerId id)
{
    const auto found = FTimers.find(id);
    if (found == FTimers.end()) {
        return;
    }
    TTimer &timer = found->second;
    const std::int64_t now = Milliseconds();
    if (now < timer.Due) {
        Arm(timer); // a piece of a long interval, or a QTimer that ran short
        return;
    }
    // Taken out before DropTimer erases the entry.
    TMessageTarget &target = *timer.Target;
    if (timer.Kind == TTimerKind::OneShot) {
        DropTimer(found);
    } else {
        // With interval 100 and due time 1000, firing at 1030 gives 1100, keeping the rhythm;
        // firing at 1250 gives 1350, counted from now.
        timer.Due = AddSaturated(timer.Due, timer.Interval);
        if (timer.Due <= now) {
            timer.Due = AddSaturated(now, timer.Interval);
        }
        Arm(timer);
    }
    TMessage message{WM_TIMER, id, 0, 0};
    Deliver(target, message);
}

void TQtMessageLoop::DropTimer(std::map<TTimerId, TTimer>::iterator timer) noexcept
{
    QTimer *qTimer = timer->second.Timer;
    FTimers.erase(timer);
    qTimer->stop();
    // The timer may be emitting the signal that got us here.
    qTimer->disconnect();
    qTimer->deleteLater();
}

// Returns false for a one-shot timer whose handler is already running, since its entry is dropped
// before delivery.
bool TQtMessageLoop::StopTimer(TTimerId id)
{
    if (!OnMainThread()) {
        return false;
    }
    const auto found = FTimers.find(id);
    if (found == FTimers.end()) {
        return false;
    }
    DropTimer(found);
    return true;
}

void TQtMessageLoop::RemoveTarget(TMessageTarget &target) noexcept
{
    if (!OnMainThread()) {
        return;
    }
    std::erase_if(FQueue, [&](const TPosted &p) { return p.Target == &target; });
    for (auto it = FTimers.begin(); it != FTimers.end();) {
        // Fetched first because DropTimer invalidates the erased iterator only.
        const auto next = std::next(it);
        if (it->second.Target == &target) {
            DropTimer(it);
        }
        it = next;
    }
}

std::int64_t TQtMessageLoop::Milliseconds() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                 - FStart)
        .count();
}

std::int64_t TQtMessageLoop::StartMilliseconds() const
{
    // Rounded up, so that a timer's whole interval passes before the clock reads its due time.
    const auto elapsed = std::chrono::steady_clock::now() - FStart;
    // Started at 10.4 ms with interval 5, a timer is due at 16; rounding down would give 15, after
    // only 4.6 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(elapsed).count();
}

// Counts from the steady clock's own epoch, not from FStart, so only differences between its
// readings are meaningful.
std::int64_t TQtMessageLoop::HighResolutionCounter() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace kelvara
