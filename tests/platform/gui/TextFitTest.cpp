// The window tests' check of cut and joined texts (tests/support/TextFit.h) on small windows
// whose texts are cut, or shown whole, by construction.

#include "support/TextFit.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using testing::TTextFit;

// Sizes a widget as a window's layout would, with room to spare when `whole`, else with
// room for a third of what it needs.
void Place(QWidget &widget, int x, bool whole)
{
    // Only the width decides between whole and cut: a hint 90 px wide gives 110 px or 30 px, while
    // the height has 4 px to spare in both runs.
    const QSize needs = widget.sizeHint();
    widget.setGeometry(x, 0, whole ? needs.width() + 20 : needs.width() / 3, needs.height() + 4);
}

// One kind of widget, built twice: with room, where the report must be empty, and without, where
// it must hold one line containing `Names`.
struct TCase
{
    const char *Name;
    // Adds the widget as a child of `window`, which deletes it, so a builder keeps no pointer of
    // its own.
    std::function<void(QWidget &window, bool whole)> Build;
    // What the report of a cut window names.
    const char *Names;
};

TEST(TextFitTest, ReportsCutLabelsButtonsListRowsAndJoinedToolbarTextsAndPassesWholeOnes)
{
    const TCase cases[] = {
        {"label",
         [](QWidget &window, bool whole) {
             auto *label = new QLabel(QStringLiteral("Sample frequency"), &window);
             label->setObjectName(QStringLiteral("lblFrequency"));
             Place(*label, 0, whole);
         },
         "lblFrequency: \"Sample frequency\" needs"},
        {"button",
         [](QWidget &window, bool whole) {
             // The ampersand marks the mnemonic and is not painted, so the expected report has the
             // text without it.
             auto *button = new QPushButton(QStringLiteral("&Apply settings"), &window);
             button->setObjectName(QStringLiteral("btApply"));
             Place(*button, 0, whole);
         },
         "btApply: \"Apply settings\" needs"},
        {"list row",
         [](QWidget &window, bool whole) {
             auto *list = new QListWidget(&window);
             list->setObjectName(QStringLiteral("lbCommands"));
             // A short row that must stay whole even in the narrow list, as the loop below accepts
             // one offender per window.
             list->addItem(QStringLiteral("Stop"));
             list->addItem(QStringLiteral("Show the quick setup toolbar"));
             // Measured from the long row's text, since a list's size hint does not follow its
             // rows. A text of 200 px gets a list of 260 px, or of 100 px when it is to be cut.
             const int width = list->fontMetrics().horizontalAdvance(list->item(1)->text());
             list->setGeometry(0, 0, whole ? width + 60 : width / 2, 120);
         },
         "lbCommands: \"Show the quick setup toolbar\" needs"},
        {"toolbar labels",
         [](QWidget &window, bool whole) {
             auto *toolbar = new QToolBar(&window);
             toolbar->setObjectName(QStringLiteral("InstrumentToolbar"));
             for (const char *text : {"200 MHz", "4 kpts"}) {
                 // Made without a parent because addWidget() hands the label to the toolbar.
                 auto *label = new QLabel(QString::fromLatin1(text));
                 label->setObjectName(QString::fromLatin1(text));
                 toolbar->addWidget(label);
             }
             // The spacing alone differs between the two runs; the toolbar keeps its 400 px, so
             // the cut run is about labels that touch and not about labels that are squeezed.
             toolbar->layout()->setSpacing(whole ? 20 : 0);
             toolbar->setGeometry(0, 0, 400, 40);
         },
         "\"200 MHz\" runs into \"4 kpts\""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool whole : {true, false}) {
            QWidget window;
            window.resize(600, 200);
            c.Build(window, whole);
            // The check follows show(), by which time Qt has polished the widgets and laid out the
            // toolbar.
            window.show();
            const std::string report = TTextFit::Report(TTextFit::CutTexts(window));
            if (whole) {
                EXPECT_EQ(report, "");
            } else {
                EXPECT_NE(report.find(c.Names), std::string::npos) << report;
                // The first line break being the last character means a single line. An empty
                // report would pass this too, npos being equal to size() - 1 there, so the check
                // above is what demands a line.
                EXPECT_EQ(report.find('\n'), report.size() - 1) << "one offender:\n" << report;
            }
        }
    }
}

// All labels stand without spacing, yet one pair is reported: the separator between "4 kpts" and
// "12 bit" keeps those two from counting as joined.
TEST(TextFitTest, JoinedTextsNamesOnlyToolbarLabelsThatRunTogether)
{
    QWidget window;
    window.resize(600, 200);
    auto *toolbar = new QToolBar(&window);
    const auto add = [toolbar](const char *text) {
        auto *label = new QLabel(QString::fromLatin1(text));
        label->setObjectName(QString::fromLatin1(text));
        toolbar->addWidget(label);
    };
    add("200 MHz");
    add("4 kpts");
    toolbar->addSeparator();
    add("12 bit");
    toolbar->layout()->setSpacing(0);
    toolbar->setGeometry(0, 0, 500, 40);
    window.show();
    // The gap asked for is two spaces in the toolbar's font, so 8 px where a space takes 4. The
    // window has no object name and appears under its class name.
    EXPECT_EQ(TTextFit::Report(TTextFit::JoinedTexts(window)),
              "QWidget/200 MHz: \"200 MHz\" runs into \"4 kpts\": 0 px apart, needs "
                  + std::to_string(2 * toolbar->fontMetrics().horizontalAdvance(' ')) + " px\n");
}

TEST(TextFitTest, RowsThatLookAlikeAreNamedAndRowsWithTheirOwnPictureAreNot)
{
    QWidget window;
    window.resize(300, 300);
    auto *list = new QListWidget(&window);
    list->setObjectName(QStringLiteral("lbCommands"));
    list->setGeometry(0, 0, 280, 280);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    for (const char *text : {"Range", "Bandwidth", "Range", "Bandwidth"}) {
        list->addItem(QString::fromLatin1(text));
    }
    window.show();
    // Equal rows are paired by text although another row stands between them, and the pairs come
    // in row order.
    EXPECT_EQ(TTextFit::Report(TTextFit::LookAlikeRows(window)),
              "QWidget/lbCommands: rows 0 and 2 look alike: \"Range\"\n"
              "QWidget/lbCommands: rows 1 and 3 look alike: \"Bandwidth\"\n");
    // A picture of its own tells each apart.
    list->item(0)->setIcon(red);
    // Rows 0 and 2 keep the same text and now differ by icon alone; rows 1 and 3 are told apart by
    // the new text instead.
    list->item(2)->setIcon(blue);
    list->item(3)->setText(QStringLiteral("Bandwidth list"));
    EXPECT_EQ(TTextFit::Report(TTextFit::LookAlikeRows(window)), "");
}

TEST(TextFitTest, MenuEntriesCutShortAndMenusWiderThanTheScreenAreNamed)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("popup"));
    menu.addAction(QStringLiteral("Save data..."));
    // The tab sets off the shortcut column; neither it nor the mnemonic may make an entry count as
    // cut.
    menu.addAction(QStringLiteral("&Open\tCtrl+O"));
    menu.addSeparator();
    EXPECT_EQ(TTextFit::Report(TTextFit::CutMenuTexts(menu)), "");

    // The single ellipsis character marks a shortened text, while the three full stops of "Save
    // data..." above do not. The report gives the character as its three UTF-8 bytes.
    menu.addAction(QStringLiteral("Data grid1 (CAN d") + QChar(0x2026));
    EXPECT_EQ(TTextFit::Report(TTextFit::CutMenuTexts(menu)),
              "popup: \"Data grid1 (CAN d\xE2\x80\xA6\" is cut short\n");

    QMenu wide;
    wide.setObjectName(QStringLiteral("wide"));
    // At 10 px a letter this entry would take 40000 px, more than a screen offers.
    wide.addAction(QString(4000, QLatin1Char('W')));
    const std::string report = TTextFit::Report(TTextFit::CutMenuTexts(wide));
    // Searching backwards from position 0 tests for a prefix; the widths after it depend on font
    // and screen.
    EXPECT_EQ(report.rfind("wide: needs ", 0), 0u) << report;
}

} // namespace
} // namespace kelvara
