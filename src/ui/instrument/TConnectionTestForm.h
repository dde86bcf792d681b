#pragma once

#include "foundation/UIEnumerations.h"
#include "platform/rtl/WideString.h"

#include <QDialog>
#include <QWidget>

#include <vector>

namespace kelvara {

// One channel's tile in the connection-test window: a rounded rectangle in the colour of
// the channel's state (lime connected, red not connected, grey without a test or result)
// with the caption centred in bold. A 4-pixel border surrounds the painted area, whose
// width div 4 is the caption's font height. Owned by its window.
class TConnectionTestChannelFrame : public QWidget
{
public:
    explicit TConnectionTestChannelFrame(QWidget *parent);

    TTriState Connected() const noexcept { return FConnected; }
    // Repaints only when the state changed and the tile is enabled.
    void SetConnected(TTriState value);
    const WideString &Caption() const noexcept { return FCaption; }
    // Repaints only when the text changed.
    void SetCaption(const WideString &value);
    // The painted area: the frame less its border.
    QRect PaintBox() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TTriState FConnected = TTriState::tsUndefined;
    WideString FCaption;
};

// The connection-test window: one tile per channel of an instrument side by side, square
// at first (the client area is as wide as the tiles are high) and sharing the width when
// the window is resized. Escape, "C" and "c" close it. Run modally by its shower
// (TCTFormShower), which fills it, keeps its tiles up to date and frees it. Main thread.
class TConnectionTestForm : public QDialog
{
public:
    explicit TConnectionTestForm(QWidget *parent = nullptr);

    int GetChannelCount() const noexcept { return static_cast<int>(FChannelFrames.size()); }
    // Nothing when `count` tiles are there already; tiles beyond it go, new ones are
    // captioned "Ch" + position and named "Frame" + position.
    void SetChannelCount(int count);
    // Index i is the channel's position, counted from 0; out-of-range indices do nothing
    // (the getters answer an empty caption, tsUndefined and false).
    WideString GetCaptions(int index) const;
    void SetCaptions(int index, const WideString &caption);
    TTriState GetConnected(int index) const;
    void SetConected(int index, TTriState state);
    bool GetChannelEnabled(int index) const;
    void SetChannelEnabled(int index, bool enabled);
    TConnectionTestChannelFrame *Frame(int index) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOutFrames();

    std::vector<TConnectionTestChannelFrame *> FChannelFrames;
};

} // namespace kelvara
