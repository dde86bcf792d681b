/*
 * Watches the events of one target widget and turns a drop of local files into a single
 * OnDropFiles call. Enter, move and drop share one test for local files; events that fail it, and
 * other kinds, go on to the widget.
 */
#include "ui/base/TDropFiles.h"

#include "common/FileSystemRoutines.h"
#include "ui/base/QtTexts.h"
#include "ui/base/UserCommands.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kelvara {

namespace {

bool CarriesLocalFiles(const QMimeData *data)
{
    if (!data || !data->hasUrls()) {
        return false;
    }
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

} // namespace

TDropFiles::TDropFiles(QWidget *target)
{
    SetTarget(target);
}

TDropFiles::~TDropFiles()
{
    Unhook();
}

void TDropFiles::SetTarget(QWidget *value)
{
    Unhook();
    FTarget = value;
    if (value) {
        setParent(value);
        value->installEventFilter(this);
        value->setAcceptDrops(true);
    }
}

void TDropFiles::Unhook() noexcept
{
    // The QPointer turns null once its widget is destroyed, so nothing is called on a widget
    // already gone.
    if (FTarget) {
        FTarget->removeEventFilter(this);
        FTarget->setAcceptDrops(false);
    }
}

bool TDropFiles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FTarget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!CarriesLocalFiles(drag->mimeData())) {
            return false;
        }
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!CarriesLocalFiles(drop->mimeData())) {
            return false;
        }
        std::vector<WideString> files;
        for (const QUrl &url : drop->mimeData()->urls()) {
            // One local file is enough to accept a drag, so other links can come along; two files
            // and a web link give two names.
            if (!url.isLocalFile()) {
                continue;
            }
            const WideString name = FromQString(url.toLocalFile());
            files.push_back(ResolveLinks ? ResolveFileLink(name) : name);
        }
        // The drop is accepted before the handler runs, and also when no handler is set.
        drop->acceptProposedAction();
        const QPoint point = drop->position().toPoint();
        if (OnDropFiles) {
            RunUserCommand([&] { OnDropFiles(this, files, point.x(), point.y()); });
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace kelvara
