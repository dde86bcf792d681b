#pragma once

#include "platform/rtl/WideString.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace kelvara {

// Lets a window take files dragged onto it from the desktop: it accepts drags that carry
// local files and reports a drop as the list of file names, in the order the drag gives
// them, with the drop point in the target's coordinates. With ResolveLinks (on at creation)
// a symbolic link is replaced by the file it finally points to, and a link that cannot be
// resolved gives an empty name at its place.
//
// An event filter that is a child of its target, so it ends with the target at the latest;
// ending earlier it unhooks itself. Main thread.
class TDropFiles : public QObject
{
public:
    using TDropFilesEvent = std::function<void(
        TDropFiles *sender, const std::vector<WideString> &files, std::int32_t x, std::int32_t y)>;

    explicit TDropFiles(QWidget *target);
    ~TDropFiles() override;

    QWidget *Target() const noexcept { return FTarget; }
    // Unhooks the old target, then hooks `value` (also when it is the same one) and becomes
    // its child; nil leaves the filter unhooked.
    void SetTarget(QWidget *value);
    bool ResolveLinks = true;
    TDropFilesEvent OnDropFiles;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Unhook() noexcept;

    QPointer<QWidget> FTarget;
};

} // namespace kelvara
