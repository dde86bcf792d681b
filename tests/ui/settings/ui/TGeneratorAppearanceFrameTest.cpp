/*
 * Checks the generator display's appearance page and the settings window that a TAWGForm opens
 * through its settings command. Show puts a single page in the fixture's Window, while triggering
 * AcSettings runs a modal settings window that one of the presenters below answers in ShowModal. A
 * presenter reads or works that window before it returns a result, and the test then looks at the
 * presenter's fields, the ini or the generator window. Display settings, settings command,
 * presenter and toolbar image lists are shared between tests, so what a test replaces has to be
 * put back.
 */
#include "ui/settings/ui/TGeneratorAppearanceFrame.h"

#include "common/RangeVariant.h"
#include "display/graph/TDXView.h"
#include "generator/GeneratorRegistration.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/model/TDemoFG.h"
#include "generator/ui/GeneratorUIRegistration.h"
#include "generator/ui/TAWGForm.h"
#include "generator/ui/TGeneratorDisplayFrame.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/settings/ui/GeneratorSettingsWindow.h"
#include "ui/settings/ui/SettingsPageFixture.h"
#include "ui/settings/ui/TToolbarFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace kelvara {
namespace {

class TGeneratorAppearanceFrameTest : public testing::TSettingsPageTest
{
protected:
    TGeneratorAppearanceFrameTest()
    {
        RegisterRangeVariantType();
        InitializeGlobalImages();
        // The display settings are global, so they are copied before a known scheme replaces them;
        // the destructor assigns the copy back.
        FSaved.Assign(GeneratorDisplaySettings());
        GeneratorDisplaySettings().AssignScheme(u"Ocean");
        // Added after the scheme is assigned, so FAnnounced counts only changes that follow the
        // setup.
        GeneratorDisplaySettingsChanged().Add({this, &TGeneratorAppearanceFrameTest::Changed});
    }
    ~TGeneratorAppearanceFrameTest() override
    {
        // Goes first, so that restoring the settings is not counted and the event keeps no handler
        // that points at a destroyed fixture.
        GeneratorDisplaySettingsChanged().Remove({this, &TGeneratorAppearanceFrameTest::Changed});
        GeneratorDisplaySettings().Assign(FSaved);
        FinalizeGlobalImages();
    }
    void Changed(TGeneratorDisplaySettings *) { ++FAnnounced; }

    TGeneratorDisplaySettings FSaved;
    int FAnnounced = 0;
};

TEST_F(TGeneratorAppearanceFrameTest, ASchemeShowsInThePreviewAndApplyReachesEveryWindow)
{
    TGeneratorAppearanceFrame &page =
        Show<TGeneratorAppearanceFrame>("TGeneratorAppearanceFrame", u"");
    EXPECT_EQ(page.GetHelpContext(), 0);
    EXPECT_EQ(page.cbSchemes->currentText(), "Ocean");
    EXPECT_EQ(page.cbItems->count(), 4);
    EXPECT_FALSE(page.GeneratorDisplay->isEnabled());
    EXPECT_NE(page.GeneratorDisplay->Generator(), nullptr);
    EXPECT_EQ(page.GeneratorDisplay->Settings().LCDColors(), *FindGeneratorDisplayScheme(u"Ocean"));

    // Choosing a scheme changes the preview's own settings only. Nothing is announced until Apply,
    // which announces the change exactly once.
    page.cbSchemes->setCurrentText("LCD");
    const TLCDColors lcd = *FindGeneratorDisplayScheme(u"LCD");
    EXPECT_EQ(page.GeneratorDisplay->Settings().LCDColors(), lcd);
    EXPECT_TRUE(Window.btApply->isEnabled());
    EXPECT_EQ(FAnnounced, 0);
    Window.btApply->click();
    EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), lcd);
    EXPECT_EQ(FAnnounced, 1);

    Window.btOK->click();
    EXPECT_EQ(Ini.ReadString(u"Schemes", u"GeneratorDisplay", u""), u"LCD");
}

// Answers OK for every window and keeps what the window showed.
class TOKPresenter final : public TModalWindowPresenter
{
public:
    // The presenter installs itself for its own lifetime and the destructor hands back the
    // previous one, so nested presenters have to end in the reverse order of their creation.
    TOKPresenter()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TOKPresenter() override { SetModalWindowPresenter(FPrevious); }

    TModalResult ShowModal(QDialog &form) override
    {
        // A reference cast throws std::bad_cast for another kind of dialog, so an unexpected
        // window cannot pass for the settings window.
        auto &window = dynamic_cast<TSettingsWindow &>(form);
        Owner = window.parentWidget();
        // The iterator visits a parent before its children, so Pages lists the captions from the
        // top of the tree down, which is the order the test compares.
        for (QTreeWidgetItemIterator it(window.Tree); *it; ++it) {
            Pages.push_back((*it)->text(0));
        }
        // Gives the window a size worth remembering: the test reads the width 640 back from the
        // ini once the command has returned.
        window.resize(640, 480);
        return mrOk;
    }

    QWidget *Owner = nullptr;
    QStringList Pages;

private:
    TModalWindowPresenter *FPrevious;
};

TEST_F(TGeneratorAppearanceFrameTest, TheGeneratorWindowsSettingsCommandShowsTheGeneratorPages)
{
    ASSERT_TRUE(GeneratorSettingsCommand());
    TOKPresenter presenter;
    {
        TAWGForm window;
        ASSERT_TRUE(window.AcSettings().isEnabled());
        EXPECT_EQ(window.AcSettings().text(), "Settings...");
        window.AcSettings().trigger();
        EXPECT_EQ(presenter.Owner, &window);
        EXPECT_EQ(presenter.Pages,
                  (QStringList{"Open", "Display", "Toolbars", "Top", "Bottom", "Sweep"}));
        TAppIniUse use;
        EXPECT_EQ(use.Ini().ReadInteger(u"AWG settings window", u"Width", 0), 640);
    }

    // Without the command a window's settings command stays disabled.
    const TGeneratorSettingsCommand installed = GeneratorSettingsCommand();
    SetGeneratorSettingsCommand(nullptr);
    {
        TAWGForm window;
        EXPECT_FALSE(window.AcSettings().isEnabled());
    }
    // The command is global. Left empty, it would fail the assertion at the start of the test for
    // the Display page.
    SetGeneratorSettingsCommand(installed);
}

// Applies a toolbar size and a top-toolbar layout in the open window, then cancels.
class TToolbarPagesPresenter final : public TModalWindowPresenter
{
public:
    TToolbarPagesPresenter()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TToolbarPagesPresenter() override { SetModalWindowPresenter(FPrevious); }

    TModalResult ShowModal(QDialog &form) override
    {
        auto &window = dynamic_cast<TSettingsWindow &>(form);
        window.show();
        // Makes the item with this caption current and returns the page that is then active. If no
        // caption matches, the selection stays as it was and the caller's cast gives null, unless
        // the old page happens to have the wanted type.
        const auto select = [&window](const QString &caption) {
            for (QTreeWidgetItemIterator it(window.Tree); *it; ++it) {
                if ((*it)->text(0) == caption) {
                    window.Tree->setCurrentItem(*it);
                }
            }
            return window.ActiveFrame();
        };
        auto *sizes = dynamic_cast<TToolbarSizeGeneratorFrame *>(select("Toolbars"));
        // ASSERT_NE would not compile here, since it returns without a value and ShowModal has to
        // return one. The failure is recorded instead, and the test for null guards the access.
        EXPECT_NE(sizes, nullptr);
        if (sizes != nullptr) {
            sizes->cbIconSize->setCurrentText("32");
            window.btApply->click();
        }
        auto *top = dynamic_cast<TToolbarFrameGeneratorTop *>(select("Top"));
        EXPECT_NE(top, nullptr);
        if (top != nullptr) {
            top->SetCurrentSelection(u"TActionHelp,TActionGeneratorOutput");
            window.btApply->click();
        }
        // Cancel after two applies: the changes the test finds in the generator window are those
        // that outlive a cancelled settings window.
        return mrCancel;
    }

private:
    TModalWindowPresenter *FPrevious;
};

TEST_F(TGeneratorAppearanceFrameTest, AppliedToolbarPagesChangeTheGeneratorWindowAtOnce)
{
    RegisterGeneratorLibrary();
    RegisterGeneratorUI();
    const TComPtr<IFunctionGenerator> generator =
        Query<IFunctionGenerator>(CreateObject<TDemoFG>(u"CS31")->Self());
    // The toolbar image lists are shared and the presenter sets them to 32, so the earlier size is
    // kept for the end of the test.
    const std::int32_t iconSize = GeneratorToolbarImageLists().Width();
    {
        TAWGForm window;
        window.SetGenerator(generator.Get());
        const auto names = [](QToolBar &bar) {
            QStringList list;
            for (QAction *action : bar.actions()) {
                list << action->objectName();
            }
            return list;
        };
        // The output switch has to start on the bottom toolbar, or its absence there afterwards
        // would prove nothing.
        ASSERT_TRUE(names(window.tbControl()).contains("TActionGeneratorOutput"));
        TToolbarPagesPresenter presenter;
        window.AcSettings().trigger();

        EXPECT_EQ(window.tbFile().iconSize(), QSize(32, 32));
        EXPECT_EQ(window.tbControl().iconSize(), QSize(32, 32));
        EXPECT_EQ(window.dckTop().height(), 44);
        EXPECT_EQ(names(window.tbFile()), (QStringList{"TActionHelp", "TActionGeneratorOutput"}));
        // The output switch came over from the bottom toolbar.
        EXPECT_FALSE(names(window.tbControl()).contains("TActionGeneratorOutput"));
        // Detaches the generator while it is still held outside this block, before the window is
        // destroyed.
        window.SetGenerator(nullptr);
    }
    GeneratorToolbarImageLists().SetSize(iconSize, iconSize);
    UnregisterGeneratorUI();
}

// Shows the window at the size it first opens with and keeps the width of the Display page's
// preview.
class TDisplayPagePresenter final : public TModalWindowPresenter
{
public:
    TDisplayPagePresenter()
        : FPrevious(SetModalWindowPresenter(this))
    {}
    ~TDisplayPagePresenter() override { SetModalWindowPresenter(FPrevious); }

    TModalResult ShowModal(QDialog &form) override
    {
        auto &window = dynamic_cast<TSettingsWindow &>(form);
        window.show();
        for (QTreeWidgetItemIterator it(window.Tree); *it; ++it) {
            if ((*it)->text(0) == "Display") {
                window.Tree->setCurrentItem(*it);
            }
        }
        if (auto *page = dynamic_cast<TGeneratorAppearanceFrame *>(window.ActiveFrame())) {
            // Qt posts layout requests instead of running them at once. Without delivering them
            // here, the width could be the one from before the page was laid out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            PreviewWidth = page->GeneratorDisplay->View().width();
        }
        return mrCancel;
    }

    // Stays 0 if the Display page does not come up, which then fails the test's lower bound of
    // 235.
    int PreviewWidth = 0;

private:
    TModalWindowPresenter *FPrevious;
};

// The generator window's own settings window shows the display's preview as wide as the
// main settings window does (235 pixels), not squeezed beside the property rows.
TEST_F(TGeneratorAppearanceFrameTest, TheGeneratorWindowsDisplayPageShowsThePreviewWide)
{
    ASSERT_TRUE(GeneratorSettingsCommand());
    // Declared before the window, so it is in place when the command runs and is destroyed after
    // the window.
    TDisplayPagePresenter presenter;
    TAWGForm window;
    window.AcSettings().trigger();
    EXPECT_GE(presenter.PreviewWidth, 235);
}

} // namespace
} // namespace kelvara
