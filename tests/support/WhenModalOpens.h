#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

namespace kelvara::testing {

// Whether the window system keeps `widget` above the other windows, as Qt tells it.
inline bool PinnedOnScreen(const QWidget &widget)
{
    return widget.windowHandle() != nullptr
           && widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The shown windows of the program that the window system keeps above `modal`: none while
// it stands above them all.
inline std::vector<const QWidget *> PinnedAbove(const QWidget &modal)
{
    std::vector<const QWidget *> above;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window != &modal && window->isVisible() && PinnedOnScreen(*window)) {
            above.push_back(window);
        }
    }
    return above;
}

// Acts on the program's real modal windows as a user would: installed for its lifetime, it
// runs the test's script on every modal window that opens, once the window's modal loop
// runs (the script closes the window, or the loop goes on for ever). Main thread.
class TWhenModalOpens final : public QObject
{
public:
    explicit TWhenModalOpens(std::function<void(QWidget &window)> script)
        : FScript(std::move(script))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TWhenModalOpens() override { QCoreApplication::instance()->removeEventFilter(this); }
    TWhenModalOpens(const TWhenModalOpens &) = delete;
    TWhenModalOpens &operator=(const TWhenModalOpens &) = delete;

    // The modal windows opened so far.
    int Opened = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow() && window->isModal()) {
                ++Opened;
                QMetaObject::invokeMethod(
                    this,
                    [this, opened = QPointer<QWidget>(window)] {
                        if (opened) {
                            FScript(*opened);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(QWidget &window)> FScript;
};

} // namespace kelvara::testing
