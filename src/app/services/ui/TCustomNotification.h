#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace kelvara {

class TCustomNotification;

// Puts a notification bar into its window; the main window is the program's presenter.
using TNotificationPresenter = std::function<void(TCustomNotification &notification)>;

// Installs the presenter (an empty one removes it). Main thread.
void SetNotificationPresenter(TNotificationPresenter presenter);

// A notice bar at the top of the main window: light yellow, with a close picture at its
// right. It belongs to the window it is shown in and goes when the user closes it, when a
// handler calls Close, or with that window. Descendants add their controls and lay them out
// in LayOut. Main thread.
class TCustomNotification : public QWidget
{
public:
    // The bar's colour, 0x00BBGGRR.
    static constexpr std::uint32_t BackgroundColor = 0x00E0FFFF;

    explicit TCustomNotification(QWidget *parent = nullptr);

    // Hands the bar to the presenter, or destroys it when none is set.
    void Show();
    // Destroys the bar once the event being handled is done, never inside it: handlers of
    // the bar's own links may call it.
    void Close();

    QLabel *CloseImage() const noexcept { return FCloseImage; }

protected:
    // Places the children for the present width; here the close picture.
    virtual void LayOut();
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *FCloseImage = nullptr;
    bool FLayingOut = false;
};

} // namespace kelvara
