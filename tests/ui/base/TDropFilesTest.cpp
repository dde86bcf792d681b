/*
 * Checks file drops on a widget by sending it synthetic Qt drag events. The fixture hooks a drop
 * filter to its target widget and copies what the callback reports into one record, which the
 * tests compare with the dropped paths. The first tests cover order, symbolic links and drags
 * without files; the last covers lifetimes, where either the filter or its target may end first.
 */
#include "ui/base/TDropFiles.h"

#include "support/TemporaryFolder.h"
#include "ui/base/QtTexts.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

namespace fs = std::filesystem;
using testing::TTemporaryFolder;

struct TDrop
{
    std::vector<WideString> Files;
    // Lies outside the widget, so a missing report cannot pass for a drop at the origin.
    QPoint Point{-1, -1};
    int Count = 0;
};

class TDropFilesTest : public ::testing::Test
{
protected:
    TDropFilesTest()
    {
        // Placed away from the screen's origin, so that target and screen coordinates differ.
        Target.setGeometry(100, 100, 200, 150);
        // The filter ends with its target, so the fixture keeps a plain pointer and does not
        // delete it.
        Dropper = new TDropFiles(&Target);
        Dropper->OnDropFiles = [this](TDropFiles *sender,
                                      const std::vector<WideString> &files,
                                      std::int32_t x,
                                      std::int32_t y) {
            EXPECT_EQ(sender, Dropper);
            Received.Files = files;
            Received.Point = {x, y};
            ++Received.Count;
        };
    }

    // Synthesises the drop of `paths` at `point` (target coordinates); answers whether the
    // drop was accepted.
    bool DropOn(QWidget &widget, const std::vector<fs::path> &paths, QPoint point)
    {
        // The events hold only a pointer to this data, so it has to outlive both sends.
        QMimeData data;
        QList<QUrl> urls;
        for (const fs::path &path : paths) {
            urls.append(QUrl::fromLocalFile(ToQString(path.u16string())));
        }
        data.setUrls(urls);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &enter);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }

    std::vector<WideString> Names(const std::vector<fs::path> &paths)
    {
        std::vector<WideString> names;
        for (const fs::path &path : paths) {
            names.push_back(path.u16string());
        }
        return names;
    }

    TTemporaryFolder Folder;
    QWidget Target;
    TDropFiles *Dropper;
    TDrop Received;
};

TEST_F(TDropFilesTest, FilesArriveInTheDragsOrderWithThePointInTargetCoordinates)
{
    // Neither sorted nor reversed, so any reordering by name would show.
    const std::vector<fs::path> files = {Folder / "c.txt", Folder / "a.txt", Folder / "b.txt"};
    for (const fs::path &file : files) {
        TTemporaryFolder::WriteFile(file, "x");
    }
    EXPECT_TRUE(Target.acceptDrops());
    EXPECT_TRUE(DropOn(Target, files, QPoint(12, 34)));
    EXPECT_EQ(Received.Files, Names(files));
    EXPECT_EQ(Received.Point, QPoint(12, 34));
}

TEST_F(TDropFilesTest, LinksArriveAsTheirFilesOnlyWhenResolved)
{
    const fs::path file = Folder / "data.bin";
    TTemporaryFolder::WriteFile(file, "x");
    fs::create_symlink(file, Folder / "link");
    // Nothing creates "gone", so this link leads nowhere. It still takes its place in the reported
    // list, which keeps three entries in both cases.
    fs::create_symlink(Folder / "gone", Folder / "dangling");
    const std::vector<fs::path> dropped = {Folder / "link", Folder / "dangling", file};

    const struct
    {
        bool Resolve;
        std::vector<WideString> Expected;
    } cases[] = {
        {true, {file.u16string(), u"", file.u16string()}},
        {false, Names(dropped)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Resolve);
        Dropper->ResolveLinks = c.Resolve;
        DropOn(Target, dropped, QPoint(1, 1));
        EXPECT_EQ(Received.Files, c.Expected);
    }
}

TEST_F(TDropFilesTest, DragsWithoutLocalFilesAreNotTaken)
{
    QMimeData data;
    data.setText("text");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Refused beforehand, so that an accepted event could only be the result of sending it.
    enter.ignore();
    QApplication::sendEvent(&Target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_EQ(Received.Count, 0);
}

TEST_F(TDropFilesTest, RetargetingHooksOnceAndNoHookOutlivesEitherSide)
{
    const fs::path file = Folder / "one.txt";
    TTemporaryFolder::WriteFile(file, "x");
    // The constructor has already hooked this target. A second hook would report the one drop
    // twice.
    Dropper->SetTarget(&Target);
    DropOn(Target, {file}, QPoint(2, 2));
    EXPECT_EQ(Received.Count, 1); // one filter, one report

    auto other = std::make_unique<QWidget>();
    Dropper->SetTarget(other.get());
    // Moving the filter also takes back the old target's readiness for drops, and the drop sent
    // there next leaves the count at 1.
    EXPECT_FALSE(Target.acceptDrops());
    DropOn(Target, {file}, QPoint(2, 2));
    EXPECT_EQ(Received.Count, 1);
    DropOn(*other, {file}, QPoint(2, 2));
    EXPECT_EQ(Received.Count, 2);

    // The filter ends with its target.
    QPointer<TDropFiles> watch(Dropper);
    // Dropper moved to this widget and dies with it, so its pointer must not be used from here on.
    // The rest of the test makes its own filter.
    other.reset();
    EXPECT_TRUE(watch.isNull());

    // A filter that ends first leaves its target unhooked.
    auto *early = new TDropFiles(&Target);
    int reports = 0;
    early->OnDropFiles = [&](TDropFiles *, const std::vector<WideString> &, int, int) {
        ++reports;
    };
    delete early;
    EXPECT_FALSE(Target.acceptDrops());
    DropOn(Target, {file}, QPoint(2, 2));
    EXPECT_EQ(reports, 0);
}

} // namespace
} // namespace kelvara
