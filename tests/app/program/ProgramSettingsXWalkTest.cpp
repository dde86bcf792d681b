// Settings chosen with the pointer of an X server come back when the program, started afresh,
// loads the desktop saved with them: the disk writer's CSV options and the order of a meter's
// tiles. Skipped off an X server with a window manager, or failing there where
// KELVARA_REQUIRE_X_WALK=1 asks for the walk (scripts/test).

#include "app/program/ProgramXWalk.h"
#include "common/TextTable.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "files/TCSVStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "files/ui/TDiskWriterForm.h"
#include "foundation/IJxAction.h"
#include "foundation/InterfaceItemNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// One step of a script that runs while a menu or a modal window holds the program's loop: it
// acts once its condition holds.
struct TScriptStep
{
    std::function<bool()> Ready;
    std::function<void()> Act;
};

class ProgramSettingsXWalkTest : public ProgramOnXServerTest
{
protected:
    // Starts the program again on the desktop saved to `desktop`.
    void Restart(const std::filesystem::path &desktop)
    {
        Stop();
        FArguments = {u"kelvara", u"-d", Utf8ToWide(desktop.string())};
        Start(FArguments);
        ASSERT_TRUE(MainWindowActive()) << "the main window did not become active again";
    }
    // Runs `steps` from a timer while the application's loop runs, as in the program, so that
    // they also run inside the loop of a menu or a modal window that `start` opens (the main
    // window of an earlier start ended the application's loop, and no modal loop runs before
    // it runs again); false when a step's condition never held.
    bool RunScript(const std::vector<TScriptStep> &steps, const std::function<void()> &start)
    {
        std::size_t next = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].Ready()) {
                // The step may open a nested loop: the timer keeps serving the later ones.
                const std::size_t current = next++;
                steps[current].Act();
            } else if (next == steps.size() && QApplication::activeModalWidget() == nullptr
                       && QApplication::activePopupWidget() == nullptr) {
                QCoreApplication::exit(0);
            }
        });
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [] {
            // A window left open ends with its loop; the script failed.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                modal->close();
            }
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
            }
            QCoreApplication::exit(1);
        });
        timer.start();
        late.start(std::chrono::seconds(20));
        QTimer::singleShot(0, &Form(), [&start] { start(); });
        const int code = QCoreApplication::exec();
        timer.stop();
        late.stop();
        return code == 0 && next == steps.size();
    }
    // Opens the disk writer's window through its item, goes to the CSV page with the pointer
    // and answers whether "Sample number" is ticked there; with `tick` it ticks it with the
    // pointer, names the files and presses OK, else it presses Cancel.
    bool WorkDiskWriterWindow(ISignal *writer, bool tick, const char *shot)
    {
        const TComPtr<IJxAction> show = Query<IJxAction>(
            FindInterfaceItem(Query<IJxInterfaceItemList>(writer).Get(), "ShowControlWindow")
                .Get());
        EXPECT_TRUE(show);
        if (!show) {
            return false;
        }
        TDiskWriterForm *form = nullptr;
        QCheckBox *box = nullptr;
        bool ticked = false;
        const std::string name = (FFolder / "records" / "run").string();
        std::filesystem::create_directories(FFolder / "records");
        const bool done = RunScript(
            {{[&] {
                  form = dynamic_cast<TDiskWriterForm *>(QApplication::activeModalWidget());
                  return form != nullptr && form->isActiveWindow()
                         && form->windowHandle() != nullptr && form->windowHandle()->isExposed();
              },
              [&] {
                  QTabBar *tabs = form->pcOptions->tabBar();
                  const int page = form->pcOptions->indexOf(form->tsExtra);
                  FInput->Click(tabs->mapToGlobal(tabs->tabRect(page).center()));
              }},
             {[&] {
                  box = form->tsExtra->findChild<QCheckBox *>("SampleNumberCheck");
                  return box != nullptr && box->isVisible();
              },
              [&] {
                  ticked = box->isChecked();
                  Shot(*form, shot);
                  if (tick) {
                      FInput->Click(box->mapToGlobal(box->rect().center()));
                  }
              }},
             {[&] { return !tick || box->isChecked(); },
              [&] {
                  QPushButton *button = tick ? form->btOK : form->btCancel;
                  if (tick) {
                      form->edtFileName->setText(QString::fromStdString(name));
                  }
                  FInput->Click(button->mapToGlobal(button->rect().center()));
              }}},
            [&] { show->Execute(); });
        EXPECT_TRUE(done) << "the disk writer's window was not worked through";
        return ticked;
    }
    // Saves what the screen shows of `widget` when KELVARA_XWALK_SHOTS names a folder.
    static void Shot(QWidget &widget, const char *name)
    {
        const char *folder = std::getenv("KELVARA_XWALK_SHOTS");
        if (folder == nullptr || widget.windowHandle() == nullptr) {
            return;
        }
        const QRect area = widget.frameGeometry();
        const QPixmap shot = widget.windowHandle()->screen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        (void)shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }

    // The meter tiles of every window, top to bottom.
    static std::vector<TCustomMeterDisplay *> Tiles()
    {
        std::vector<TCustomMeterDisplay *> tiles;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // The tiles are no Qt meta-object class of their own: each widget is asked.
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                auto *tile = dynamic_cast<TCustomMeterDisplay *>(widget);
                if (tile != nullptr && tile->isVisible()) {
                    tiles.push_back(tile);
                }
            }
        }
        std::sort(tiles.begin(), tiles.end(), [](const QWidget *a, const QWidget *b) {
            return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
        });
        return tiles;
    }
    static std::vector<std::string> TileCaptions()
    {
        std::vector<std::string> captions;
        for (TCustomMeterDisplay *tile : Tiles()) {
            captions.push_back(WideToUtf8(tile->Model().Caption()));
        }
        return captions;
    }
    // The entry of the open menu (the last one to open) whose text is `text`.
    static std::optional<QPoint> MenuEntry(const QString &text)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) {
            return std::nullopt;
        }
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                return menu->mapToGlobal(menu->actionGeometry(action).center());
            }
        }
        return std::nullopt;
    }
    // Shows `caption` on `tile` through its menu: right button, the measurement entry, the
    // measurement.
    void ShowOnTile(TCustomMeterDisplay &tile, const QString &caption)
    {
        const QString measurement = QString::fromStdU16String(UITexts.GetItem(0x100037));
        const QPoint at = tile.mapToGlobal(tile.rect().center());
        const bool done = RunScript({{[&] { return MenuEntry(measurement).has_value(); },
                                      [&] { FInput->Click(*MenuEntry(measurement)); }},
                                     {[&] { return MenuEntry(caption).has_value(); },
                                      [&] { FInput->Click(*MenuEntry(caption)); }}},
                                    [&] { FInput->Click(at, /*button=*/3); });
        EXPECT_TRUE(done) << "the tile's menu did not offer " << caption.toStdString();
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
};

TEST_F(ProgramSettingsXWalkTest, TheMetersTileOrderComesBackAfterAReload)
{
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    ASSERT_TRUE(meter);
    ASSERT_EQ(meter->ConnectSource(ScopeChannel(0).Get()), 0);
    ASSERT_TRUE(WaitUntil([] { return Tiles().size() == 2 && Tiles()[0]->window()->isVisible(); }))
        << "the meter shows no two tiles";
    const QString frequency =
        QString::fromStdU16String(StdMeasurementCaption(TStdMeasurement::smFrequency));
    const QString maxMin =
        QString::fromStdU16String(StdMeasurementCaption(TStdMeasurement::smMaxMinMin));
    // The lower tile first: its measurement is switched on before the upper one's.
    ShowOnTile(*Tiles()[1], maxMin);
    ShowOnTile(*Tiles()[0], frequency);
    const std::vector<std::string> expected{frequency.toStdString(), maxMin.toStdString()};
    ASSERT_TRUE(WaitUntil([&] { return TileCaptions() == expected; }))
        << ::testing::PrintToString(TileCaptions());
    Shot(*Tiles()[0]->window(), "meter-before");
    const std::filesystem::path desktop = FFolder / "meter.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);

    ASSERT_NO_FATAL_FAILURE(Restart(desktop));
    EXPECT_TRUE(WaitUntil([&] { return TileCaptions() == expected; }))
        << "after the reload: " << ::testing::PrintToString(TileCaptions());
    if (!Tiles().empty()) {
        Shot(*Tiles()[0]->window(), "meter-after");
    }
}

TEST_F(ProgramSettingsXWalkTest, TheDiskWritersCsvOptionsComeBackAfterAReload)
{
    const TComPtr<ISignal> signal = AddObject(TSinkDiskWriter::ClassGUID());
    auto *writer = dynamic_cast<TSinkDiskWriter *>(signal.Get());
    ASSERT_NE(writer, nullptr);
    for (std::size_t i = 0; i < writer->StreamFormats().size(); ++i) {
        if (writer->StreamFormats()[i].Format() == u"CSV") {
            writer->SetFormatIndex(static_cast<std::int32_t>(i));
        }
    }
    EXPECT_FALSE(WorkDiskWriterWindow(signal.Get(), /*tick=*/true, "diskwriter-before"));
    const auto *csv = dynamic_cast<const TCSVStreamFormat *>(writer->StreamFormat());
    ASSERT_NE(csv, nullptr);
    EXPECT_TRUE(csv->Options().SampleNumber) << "OK did not take the ticked box";
    const std::filesystem::path desktop = FFolder / "writer.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);

    ASSERT_NO_FATAL_FAILURE(Restart(desktop));
    TComPtr<ISignal> loaded;
    for (std::int32_t i = 0; i < GetActiveSignals().GetCount() && !loaded; ++i) {
        if (dynamic_cast<TSinkDiskWriter *>(GetActiveSignals().GetSignal(i).Get()) != nullptr) {
            loaded = GetActiveSignals().GetSignal(i);
        }
    }
    ASSERT_TRUE(loaded) << "no disk writer on the loaded desktop";
    EXPECT_TRUE(WorkDiskWriterWindow(loaded.Get(), /*tick=*/false, "diskwriter-after"))
        << "the loaded disk writer's window shows \"Sample number\" unticked";
}

} // namespace
} // namespace kelvara
