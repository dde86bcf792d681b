#pragma once

#include "app/services/ui/TCustomNotification.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <functional>
#include <vector>

class QLabel;

namespace kelvara {

class TNotification;

// The handler of an event link: the notification whose link was clicked and the link's data.
using TNotificationLinkClickEvent = std::function<void(TNotification &sender, const Variant &data)>;

struct TNotificationLinkData
{
    TNotificationLinkClickEvent OnClick;
    Variant Data;
};

// A notification bar with a word-wrapping text at its left and links at its right, the
// first added rightmost, just before the close picture. Links either call a handler of the
// program (event links) or open a web page (URL links). Main thread.
class TNotification : public TCustomNotification
{
public:
    explicit TNotification(const WideString &text, QWidget *parent = nullptr);

    // An event link; its data is the integer 0.
    void AddLink(const WideString &text, TNotificationLinkClickEvent onClick);
    void AddLink(const WideString &text, TNotificationLinkClickEvent onClick, const Variant &data);
    // A URL link. Only http and https urls become links; another url leaves the text shown
    // without a link.
    void AddLink(const WideString &text, const WideString &url);

    WideString Text() const;
    void SetText(const WideString &value);

    QLabel *TextLabel() const noexcept { return FTextLabel; }
    // The link labels in the order added.
    const std::vector<QLabel *> &LinkLabels() const noexcept { return FLinkLabels; }

protected:
    void LayOut() override;

private:
    QLabel *NewLinkLabel(const WideString &markup);
    void LinkClicked(std::size_t index);

    QLabel *FTextLabel = nullptr;
    std::vector<QLabel *> FLinkLabels;
    std::vector<TNotificationLinkData> FLinkData;
};

} // namespace kelvara
