#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvara::testing {

// Finds the texts a window cuts as it stands: every visible label, button, tree or list item,
// header section, tab and group-box title whose text needs more room than its widget gives it, or
// that lies partly outside what the widget's parents (scroll-area viewports among them) show
// of it, and every two labels side by side on a toolbar whose texts stand less than two
// spaces apart, so that they read as one value ("200 MHz4 kpts") rather than two. Each offender is
// one line, "<object path>: \"<text>\" needs <n> px, has <m> px". The widths are those of the
// widgets' own fonts, so under the tests' fonts the result is the same on every machine. Main
// thread.
class TTextFit
{
public:
    static std::vector<std::string> CutTexts(const QWidget &window)
    {
        TTextFit fit;
        fit.Walk(window);
        return fit.FProblems;
    }

    // Only the labels of `window`'s toolbars that run together, as CutTexts reports them.
    static std::vector<std::string> JoinedTexts(const QWidget &window)
    {
        TTextFit fit;
        for (const QToolBar *toolbar : window.findChildren<const QToolBar *>()) {
            if (toolbar->isVisible()) {
                fit.CheckJoinedTexts(*toolbar);
            }
        }
        return fit.FProblems;
    }

    // The entries of `menu` (not its sub-menus) that show cut: an entry whose text ends in an
    // ellipsis character, which only a shortened text has (a command that asks for more
    // ends in three full stops), and every entry when the menu needs more room than its
    // screen offers. Each offender is one line, "<menu>: \"<text>\" ...".
    static std::vector<std::string> CutMenuTexts(const QMenu &menu)
    {
        std::vector<std::string> problems;
        const std::string name =
            menu.objectName().isEmpty() ? std::string("menu") : menu.objectName().toStdString();
        for (const QAction *action : menu.actions()) {
            const QString text = Plain(action->text()).section(QLatin1Char('\t'), 0, 0);
            if (action->isVisible() && !action->isSeparator()
                && text.trimmed().endsWith(QChar(0x2026))) {
                problems.push_back(name + ": \"" + text.toStdString() + "\" is cut short");
            }
        }
        const QScreen *screen = menu.screen();
        const QSize needs = menu.sizeHint();
        if (screen != nullptr
            && (needs.width() > screen->availableGeometry().width()
                || needs.height() > screen->availableGeometry().height())) {
            problems.push_back(name + ": needs " + std::to_string(needs.width()) + " x "
                               + std::to_string(needs.height()) + " px, the screen has "
                               + std::to_string(screen->availableGeometry().width()) + " x "
                               + std::to_string(screen->availableGeometry().height()) + " px");
        }
        return problems;
    }

    // The rows of `window`'s visible lists that look exactly alike, drawn as their list
    // draws them (caption and picture), so that the user cannot tell them apart. Each
    // offender is one line, "<list>: rows <n> and <m> look alike: \"<text>\"".
    static std::vector<std::string> LookAlikeRows(const QWidget &window)
    {
        std::vector<std::string> problems;
        QList<const QListView *> lists = window.findChildren<const QListView *>();
        if (const auto *self = qobject_cast<const QListView *>(&window)) {
            lists.push_back(self);
        }
        for (const QListView *list : lists) {
            if (!list->isVisible() || list->model() == nullptr) {
                continue;
            }
            const QAbstractItemModel &model = *list->model();
            std::vector<std::pair<QImage, int>> drawn;
            for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
                if (list->isRowHidden(row)) {
                    continue;
                }
                const QModelIndex index = model.index(row, list->modelColumn(), list->rootIndex());
                const QImage image = DrawnRow(*list, index);
                for (const auto &[other, otherRow] : drawn) {
                    if (other == image) {
                        problems.push_back(PathOf(*list) + ": rows " + std::to_string(otherRow)
                                           + " and " + std::to_string(row) + " look alike: \""
                                           + index.data().toString().toStdString() + "\"");
                        break;
                    }
                }
                drawn.emplace_back(image, row);
            }
        }
        return problems;
    }

    // The offenders of CutTexts as one text, a line each.
    static std::string Report(const std::vector<std::string> &problems)
    {
        std::string text;
        for (const std::string &line : problems) {
            text += line + "\n";
        }
        return text;
    }

private:
    void Walk(const QWidget &widget)
    {
        if (!widget.isVisible()) {
            return;
        }
        if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
            CheckLabel(*label);
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
            CheckButton(*button);
        } else if (const auto *group = qobject_cast<const QGroupBox *>(&widget)) {
            CheckGroupBox(*group);
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(&widget)) {
            CheckTabs(*tabs);
        } else if (const auto *header = qobject_cast<const QHeaderView *>(&widget)) {
            CheckHeader(*header);
        }
        if (const auto *toolbar = qobject_cast<const QToolBar *>(&widget)) {
            CheckToolbar(*toolbar);
        }
        if (const auto *tree = qobject_cast<const QTreeView *>(&widget)) {
            CheckTreeItems(*tree);
        } else if (const auto *list = qobject_cast<const QListView *>(&widget)) {
            CheckListItems(*list);
        }
        for (const QObject *child : widget.children()) {
            if (child->isWidgetType()) {
                const auto *sub = static_cast<const QWidget *>(child);
                if (!sub->isWindow()) {
                    Walk(*sub);
                }
            }
        }
    }

    // The widget's name and those of its named parents up to its window.
    static std::string PathOf(const QWidget &widget)
    {
        std::string path;
        for (const QWidget *w = &widget; w != nullptr; w = w->parentWidget()) {
            std::string name = w->objectName().toStdString();
            if (name.empty() && w != &widget && !w->isWindow()) {
                continue;
            }
            if (name.empty()) {
                name = w->metaObject()->className();
            }
            path = path.empty() ? name : name + "/" + path;
            if (w->isWindow()) {
                break;
            }
        }
        return path;
    }

    void Problem(const QWidget &widget,
                 const QString &text,
                 int needed,
                 int room,
                 const char *dimension = "wide")
    {
        FProblems.push_back(PathOf(widget) + ": \"" + text.toStdString() + "\" needs "
                            + std::to_string(needed) + " px " + dimension + ", has "
                            + std::to_string(room) + " px");
    }

    // The part of `rect` (in the widget's coordinates) that the widget's parents show.
    static QRect ShownPart(const QWidget &widget, QRect rect)
    {
        rect &= widget.rect();
        for (const QWidget *w = &widget; !w->isWindow() && w->parentWidget() != nullptr;
             w = w->parentWidget()) {
            rect.translate(w->pos());
            rect &= w->parentWidget()->rect();
        }
        return rect;
    }

    // Reports when the parents cut the part `occupied` of the widget.
    void CheckShown(const QWidget &widget, const QString &text, const QRect &occupied)
    {
        const QRect shown = ShownPart(widget, occupied);
        if (shown.width() < occupied.width()) {
            Problem(widget, text, occupied.width(), std::max(0, shown.width()));
        } else if (shown.height() + 1 < occupied.height()) {
            Problem(widget, text, occupied.height(), std::max(0, shown.height()), "high");
        }
    }

    static QString Plain(QString text)
    {
        text.remove(QLatin1Char('&'));
        return text;
    }

    void CheckLabel(const QLabel &label)
    {
        if (label.text().isEmpty() || !label.pixmap().isNull()) {
            return;
        }
        QString text = label.text();
        if (Qt::mightBeRichText(text) || label.textFormat() == Qt::RichText) {
            QTextDocument document;
            document.setDefaultFont(label.font());
            document.setHtml(text);
            text = document.toPlainText();
        }
        const QRect contents = label.contentsRect();
        const QSize hint = label.sizeHint();
        if (label.wordWrap()) {
            const int height = label.heightForWidth(label.width());
            if (height > label.height()) {
                Problem(label, text, height, label.height(), "high");
                return;
            }
        } else if (hint.width() > label.width()) {
            Problem(label, text, hint.width(), label.width());
            return;
        }
        // The lines of text themselves, without the label's margins.
        const QSize lines = label.fontMetrics().size(0, text);
        // A pixel of the line's leading may go.
        if (!label.wordWrap() && lines.height() > contents.height() + 1) {
            Problem(label, text, lines.height(), contents.height(), "high");
            return;
        }
        const QSize used(std::min(hint.width(), contents.width()),
                         std::min(lines.height(), contents.height()));
        CheckShown(label,
                   text,
                   QStyle::alignedRect(label.layoutDirection(), label.alignment(), used, contents));
    }

    // The width a button's text and picture need, without the least width the style gives
    // every push button.
    static int ButtonNeeds(const QAbstractButton &button)
    {
        const QString text = Plain(button.text());
        int width = button.fontMetrics().horizontalAdvance(text);
        if (!button.icon().isNull()) {
            width += button.iconSize().width() + 4;
        }
        const QStyle *style = button.style();
        if (qobject_cast<const QPushButton *>(&button) != nullptr) {
            // The label inside the frame, with a pixel to spare on each side.
            width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button) + 2;
        } else if (qobject_cast<const QCheckBox *>(&button) != nullptr
                   || qobject_cast<const QRadioButton *>(&button) != nullptr) {
            return button.sizeHint().width();
        } else {
            width += 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
        }
        return width;
    }

    void CheckButton(const QAbstractButton &button)
    {
        if (const auto *tool = qobject_cast<const QToolButton *>(&button);
            tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            // A picture alone: it shows whole or the toolbar holding it is cut.
            CheckShown(button, tool->toolTip(), button.rect());
            return;
        }
        if (button.text().isEmpty()) {
            return;
        }
        const int needed = ButtonNeeds(button);
        if (needed > button.width()) {
            Problem(button, Plain(button.text()), needed, button.width());
            return;
        }
        const bool leftAligned = qobject_cast<const QCheckBox *>(&button) != nullptr
                                 || qobject_cast<const QRadioButton *>(&button) != nullptr;
        CheckShown(button,
                   Plain(button.text()),
                   leftAligned ? QRect(0, 0, needed, button.height()) : button.rect());
    }

    // Where a label's text stands, in its own coordinates.
    static QRect LabelTextRect(const QLabel &label)
    {
        const QRect contents = label.contentsRect();
        const QSize lines = label.fontMetrics().size(0, label.text());
        return QStyle::alignedRect(
            label.layoutDirection(), label.alignment(), lines.boundedTo(contents.size()), contents);
    }

    // Two labels next to each other on a toolbar keep at least two spaces between their texts:
    // one is the gap between the words of one text.
    void CheckJoinedTexts(const QToolBar &toolbar)
    {
        std::vector<const QWidget *> shown;
        for (const QObject *child : toolbar.children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            if (widget != nullptr && widget->isVisible() && !widget->isWindow()) {
                shown.push_back(widget);
            }
        }
        std::sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) {
            return a->x() < b->x();
        });
        for (std::size_t i = 1; i < shown.size(); ++i) {
            const auto *left = qobject_cast<const QLabel *>(shown[i - 1]);
            const auto *right = qobject_cast<const QLabel *>(shown[i]);
            if (left == nullptr || right == nullptr || left->text().isEmpty()
                || right->text().isEmpty() || left->y() != right->y()) {
                continue;
            }
            const int leftEnd = left->x() + LabelTextRect(*left).right() + 1;
            const int rightStart = right->x() + LabelTextRect(*right).left();
            const int space = 2 * left->fontMetrics().horizontalAdvance(QLatin1Char(' '));
            if (rightStart - leftEnd < space) {
                FProblems.push_back(PathOf(*left) + ": \"" + left->text().toStdString()
                                    + "\" runs into \"" + right->text().toStdString()
                                    + "\": " + std::to_string(rightStart - leftEnd)
                                    + " px apart, needs " + std::to_string(space) + " px");
            }
        }
    }

    // A toolbar too short for its items hides the last ones behind its extension button.
    void CheckToolbar(const QToolBar &toolbar)
    {
        CheckJoinedTexts(toolbar);
        for (const QObject *child : toolbar.children()) {
            const auto *button = qobject_cast<const QToolButton *>(child);
            if (button != nullptr && button->objectName() == QLatin1String("qt_toolbar_ext_button")
                && button->isVisible()) {
                const QSize hint = toolbar.sizeHint();
                Problem(toolbar,
                        QStringLiteral("(%1 items)").arg(toolbar.actions().size()),
                        toolbar.orientation() == Qt::Horizontal ? hint.width() : hint.height(),
                        toolbar.orientation() == Qt::Horizontal ? toolbar.width()
                                                                : toolbar.height());
            }
        }
    }

    void CheckGroupBox(const QGroupBox &group)
    {
        if (group.title().isEmpty()) {
            return;
        }
        const int needed = group.minimumSizeHint().width();
        if (needed > group.width()) {
            Problem(group, Plain(group.title()), needed, group.width());
        }
    }

    void CheckTabs(const QTabBar &tabs)
    {
        const int space = tabs.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &tabs);
        for (int i = 0; i < tabs.count(); ++i) {
            if (!tabs.isTabVisible(i) || tabs.tabText(i).isEmpty()) {
                continue;
            }
            const QString text = Plain(tabs.tabText(i));
            const QRect rect = tabs.tabRect(i);
            int needed = tabs.fontMetrics().horizontalAdvance(text) + space;
            if (!tabs.tabIcon(i).isNull()) {
                needed += tabs.iconSize().width() + 4;
            }
            if (needed > rect.width() || rect.right() > tabs.width()) {
                Problem(tabs, text, needed, std::min(rect.width(), tabs.width() - rect.left()));
            }
        }
    }

    void CheckHeader(const QHeaderView &header)
    {
        const QAbstractItemModel *model = header.model();
        if (model == nullptr) {
            return;
        }
        for (int i = 0; i < header.count(); ++i) {
            if (header.isSectionHidden(i)) {
                continue;
            }
            const QString text = model->headerData(i, header.orientation()).toString();
            if (text.isEmpty()) {
                continue;
            }
            QStyleOptionHeader option;
            option.initFrom(&header);
            option.section = i;
            option.text = text;
            option.fontMetrics = header.fontMetrics();
            const QSize needs = header.style()->sizeFromContents(
                QStyle::CT_HeaderSection, &option, QSize(), &header);
            const int room = header.sectionSize(i);
            if (header.orientation() == Qt::Horizontal && needs.width() > room) {
                Problem(header, text, needs.width(), room);
            }
        }
    }

    void CheckTreeItems(const QTreeView &tree)
    {
        const QAbstractItemModel *model = tree.model();
        if (model == nullptr) {
            return;
        }
        const int viewWidth = tree.viewport()->width();
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                if (tree.isRowHidden(row, parent)) {
                    continue;
                }
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    if (tree.isColumnHidden(column)) {
                        continue;
                    }
                    const QModelIndex index = model->index(row, column, parent);
                    CheckTreeItem(tree, index, viewWidth);
                }
                const QModelIndex first = model->index(row, 0, parent);
                if (tree.isExpanded(first)) {
                    pending.push_back(first);
                }
            }
        }
    }

    void CheckTreeItem(const QTreeView &tree, const QModelIndex &index, int viewWidth)
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            return;
        }
        const QRect rect = tree.visualRect(index);
        const QAbstractItemDelegate *delegate = tree.itemDelegateForIndex(index);
        const int needed = delegate->sizeHint(ItemOption(tree, rect), index).width();
        const int room = std::min(rect.right() + 1, viewWidth) - rect.left();
        if (needed > room) {
            Problem(tree, text, needed, room);
        }
    }

    // The option a view's delegate draws and measures `index` with, not selected.
    static QStyleOptionViewItem ItemOption(const QAbstractItemView &view, const QRect &rect)
    {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.state &=
            ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        option.font = view.font();
        option.fontMetrics = view.fontMetrics();
        option.widget = &view;
        option.rect = rect;
        const int iconSize = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
        option.decorationSize =
            view.iconSize().isValid() ? view.iconSize() : QSize(iconSize, iconSize);
        return option;
    }

    // The row as the list draws it, as wide as the list shows its rows.
    static QImage DrawnRow(const QListView &list, const QModelIndex &index)
    {
        const int height = std::max(1, list.visualRect(index).height());
        QImage image(std::max(1, list.viewport()->width()), height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        list.itemDelegateForIndex(index)->paint(
            &painter, ItemOption(list, QRect(QPoint(0, 0), image.size())), index);
        painter.end();
        return image;
    }

    // A list row's text needs the row's room inside the list's visible width.
    void CheckListItems(const QListView &list)
    {
        const QAbstractItemModel *model = list.model();
        if (model == nullptr || list.viewMode() != QListView::ListMode) {
            return;
        }
        const int viewWidth = list.viewport()->width();
        for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
            if (list.isRowHidden(row)) {
                continue;
            }
            const QModelIndex index = model->index(row, list.modelColumn(), list.rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) {
                continue;
            }
            const QRect rect = list.visualRect(index);
            const int needed =
                list.itemDelegateForIndex(index)->sizeHint(ItemOption(list, rect), index).width();
            const int room = viewWidth - std::max(0, rect.left());
            if (needed > room) {
                Problem(list, text, needed, room);
            }
        }
    }

    std::vector<std::string> FProblems;
};

} // namespace kelvara::testing
