#pragma once

// What the two value windows share: their toolbars, pictures, font and height rule.
#include "common/RectRoutines.h"
#include "common/TextTable.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/CursorWindowRules.h"
#include "display/graph/core/StdMeasurements.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarDock.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace kelvara {

inline QIcon CursorWindowPicture(const TJxImageList &list, std::int32_t index)
{
    return index >= 0 && index < list.Count() ? QIcon(QPixmap::fromImage(list.Image(index)))
                                              : QIcon();
}

// A toolbar that stays in its dock, with pictures of 16 pixels.
inline QToolBar *NewCursorWindowToolbar(QWidget *parent)
{
    auto *toolbar = new QToolBar(parent);
    toolbar->setFloatable(false);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(16, 16));
    return toolbar;
}

// A checkable button of the measurement with that ordinal (its Tag in the action's data);
// `clicked` runs with the button after its check mark flipped.
template <class Clicked>
QAction *NewMeasurementButton(QObject &owner, unsigned ordinal, Clicked clicked)
{
    auto *button =
        new QAction(CursorWindowPicture(MeasurementImages(), StdMeasurementImageIndex[ordinal]),
                    ToQString(StdMeasurementCaption(static_cast<TStdMeasurement>(ordinal))),
                    &owner);
    button->setData(static_cast<int>(ordinal));
    button->setCheckable(true);
    QObject::connect(button, &QAction::triggered, &owner, [button, clicked] { clicked(button); });
    return button;
}

// Gives every row of a value window's table, and its header, the height the window's height
// rule counts for it, so that the rows fill the window without a scroll bar.
class TCursorRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(RowHeight(*option.widget));
        return size;
    }

    static std::int32_t RowHeight(const QWidget &list)
    {
        const std::int32_t textHeight =
            list.fontMetrics().boundingRect(QStringLiteral("Xg")).height();
        return CursorWindowClientHeight(1, textHeight, 0, 0)
               - CursorWindowClientHeight(0, textHeight, 0, 0);
    }
};

inline void FitCursorListRows(QTreeWidget &list)
{
    list.setItemDelegate(new TCursorRowDelegate(&list));
    list.setUniformRowHeights(true);
    list.header()->setFixedHeight(TCursorRowDelegate::RowHeight(list));
}

// The user-interface font, help topic 42, the first size of a value window and its column
// of parts from the top, the first being its toolbar dock (answered).
inline TToolbarDock *SetUpCursorWindow(QWidget &window, std::int32_t &helpContext)
{
    if (!UIFontName.empty()) {
        QFont windowFont = window.font();
        windowFont.setFamily(
            QString::fromLatin1(UIFontName.data(), static_cast<qsizetype>(UIFontName.size())));
        window.setFont(windowFont);
    }
    helpContext = 42;
    window.resize(403, 225);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *dock = new TToolbarDock(&window);
    dock->SetBoundLines(dblTop | dblLeft | dblRight | dblBottom);
    layout->addWidget(dock);
    return dock;
}

// Fixes the window's height to its table of `rows` rows (the user changes only the width).
inline void FitCursorWindowHeight(QWidget &window,
                                  const QWidget &list,
                                  std::int32_t rows,
                                  std::int32_t dockHeight,
                                  std::int32_t panelHeight)
{
    window.setMinimumHeight(0);
    window.setMaximumHeight(QWIDGETSIZE_MAX);
    const std::int32_t textHeight = list.fontMetrics().boundingRect(QStringLiteral("Xg")).height();
    window.setFixedHeight(CursorWindowClientHeight(rows, textHeight, dockHeight, panelHeight));
}

// The window's bounds on the screen as its chunk keeps them.
inline TRect CursorWindowBounds(const QWidget &window)
{
    const QRect frame = window.geometry();
    return {frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
}

// Loaded bounds, brought onto the desktop; the height stays the one the rows ask for.
inline void PlaceCursorWindow(QWidget &window, const std::optional<TRect> &bounds)
{
    if (bounds) {
        TRect r = *bounds;
        EnsureRectOnDesktop(r);
        // The bounds are the client area's, as CursorWindowBounds reads them: placing the
        // frame there would move the window by its frame on every save and load.
        window.setGeometry(r.Left, r.Top, r.Width(), window.height());
    }
}

} // namespace kelvara
