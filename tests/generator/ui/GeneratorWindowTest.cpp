/*
 * Runs the generator window TAWGForm and its display frame against a demonstration generator:
 * preview chain, value rows, placement, keys, drags, dropped files, colour schemes and toolbars. A
 * setting written through IFGSettings must reach the frame's rows and signal blocks, and input on
 * the frame or window must come back as a setting. Windows open, close and are deleted partly
 * through the event loop, so tests call RunDeferred before looking at the result. The fixture puts
 * an empty ini file in a temporary folder and restores the shared display settings afterwards.
 */
#include "chunkfiles/IIFFLoadSave.h"
#include "common/AppIni.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/objects/IJXDataFactory.h"
#include "display/graph/TGraphSettings.h"
#include "display/meters/ui/TUpDownSegmentDisplay.h"
#include "files/objects/ObjectFiles.h"
#include "foundation/IJXObject.h"
#include "generator/GeneratorRegistration.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/model/TDemoFG.h"
#include "generator/sources/TIOSignalGenerator.h"
#include "generator/sources/TSrcArbitrary.h"
#include "generator/ui/GeneratorUIRegistration.h"
#include "generator/ui/TAWGForm.h"
#include "generator/ui/TGeneratorDisplayFrame.h"
#include "generator/ui/TGeneratorPropertyRowConnected.h"
#include "instruments/TextTablesFixture.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemIniFile.h"
#include "processing/workers/IClipper.h"
#include "processing/workers/IGainOffset.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource2.h"
#include "signals/SignalTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/schemes/ToolbarLayouts.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara::test {
namespace {

using kelvara::testing::TScriptedDialogs;
using kelvara::testing::TTemporaryFolder;
namespace idx = fg_index;

// Gives the first output of a block, so that a test can compare it with the source a sink is
// connected to.
TComPtr<ISource> OutputOf(IInterface *block)
{
    return Query<IMIMO>(block)->GetOutput(0);
}

struct GeneratorWindowTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    TTemporaryFolder Folder;
    TScriptedDialogs Dialogs;
    TGeneratorDisplaySettings Saved;

    GeneratorWindowTest()
    {
        SetCurrentMessageLoop(&Loop);
        // Lets go of an ini file that is already open before the name is pointed at an empty one,
        // so window places stored by another test cannot leak in.
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(Folder / "Kelvara.ini", "");
        SetAppIniFileName(Utf8ToWide((Folder / "Kelvara.ini").string()));
        // The display settings are shared by the whole process and the scheme test changes them;
        // the destructor puts this copy back.
        Saved.Assign(GeneratorDisplaySettings());
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        RegisterGeneratorLibrary();
        RegisterGeneratorUI();
    }
    ~GeneratorWindowTest() override
    {
        // Windows are collected first and deleted afterwards. A QPointer turns null if its window
        // has gone along with another one, and deleting null does nothing.
        std::vector<QPointer<TAWGForm>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TAWGForm *>(widget)) {
                windows.emplace_back(form);
            }
        }
        for (const QPointer<TAWGForm> &form : windows) {
            delete form.data();
        }
        // Deletions still waiting in the event queue run now, while the toolbars, images and
        // registrations that the windows use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterGeneratorUI();
        FreeToolbarLayouts();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
        GeneratorDisplaySettings().Assign(Saved);
        FinalizeAppIni();
        SetCurrentMessageLoop(nullptr);
    }

    static TComPtr<IFunctionGenerator> NewGenerator()
    {
        return Query<IFunctionGenerator>(CreateObject<TDemoFG>(u"CS31")->Self());
    }
    static TComPtr<IFGSettings> Current(IFunctionGenerator *generator)
    {
        TComPtr<IFGSettings> settings;
        generator->GetCurrent(settings);
        return settings;
    }
    // Hidden windows, such as a closed one waiting for deletion, are passed over. With several
    // visible windows the last one found is returned, so this suits tests that keep one open.
    static TAWGForm *OpenWindow()
    {
        TAWGForm *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TAWGForm *>(widget); form && form->isVisible()) {
                found = form;
            }
        }
        return found;
    }
    // Ordinary event processing outside a running loop leaves deferred deletions waiting, so they
    // are sent separately. They come second because the events handled first may request them.
    static void RunDeferred()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(GeneratorWindowTest, PreviewFollowsSignalTypeAndClipsOnePeriodToTheOutputRange)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TGeneratorDisplayFrame frame;
    frame.SetGenerator(generator.Get());
    const TComPtr<ISink> clipper = Query<ISink>(&frame.Clipper());
    // Asks again at each call, since the frame reconnects the clipper when the signal type
    // changes.
    const auto clipperInput = [&] { return clipper->GetSource(0); };
    EXPECT_EQ(clipperInput(), OutputOf(frame.SignalBlock().Self()));

    settings->SetAmplitude(2);
    // Read behind the clipper, so the samples are those the graph would get after limiting.
    const TComPtr<IJXData> data = Query<ISource2>(OutputOf(&frame.Clipper()).Get())->GetData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetArray()->GetLength(), 5000);
    const double lo = settings->GetOutputValueMin(), hi = settings->GetOutputValueMax();
    const TComPtr<IArrayNew> array = data->GetArray();
    const void *values = array->GetDataPointer();
    const double min = ArrayMinValue(array->GetElementType(), values, 5000, 0);
    const double max = ArrayMaxValue(array->GetElementType(), values, 5000, 0);
    // The pointer is to be used between GetDataPointer and this call; by now the minimum and
    // maximum are plain numbers.
    array->ReleaseDataPointer();
    EXPECT_GE(min, lo);
    EXPECT_LE(max, hi);
    // A flat line at zero would also lie within the limits. Values on both sides of zero show that
    // a wave was really made.
    EXPECT_LT(min, 0);
    EXPECT_GT(max, 0);

    settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    EXPECT_TRUE(frame.IsArbInUse());
    // For an arbitrary signal the clipper is fed through the gain and offset block; for the other
    // types tested it is fed by the signal block directly.
    EXPECT_EQ(clipperInput(), OutputOf(&frame.GainOffset()));
    settings->SetSignalType(TGeneratorSignalType::gstSine);
    EXPECT_FALSE(frame.IsArbInUse());
    EXPECT_EQ(clipperInput(), OutputOf(frame.SignalBlock().Self()));

    // A pulse is a square of width x frequency, shifted up by half the amplitude.
    settings->SetSignalType(TGeneratorSignalType::gstPulse);
    // The check runs only if the generator accepted the pulse, because a refused type leaves the
    // setting at another value.
    if (settings->GetSignalType() == TGeneratorSignalType::gstPulse) {
        EXPECT_EQ(frame.SignalBlock().GetSignalType(), TSignalTypeSoft::ssBlock);
        const double amp = settings->GetAmplitude();
        // With an amplitude of 2 and an offset of 0 the block makes a square of 1 either way
        // around 1, so the pulse runs from 0 up to 2.
        EXPECT_DOUBLE_EQ(frame.SignalBlock().GetAmplitude(), amp / 2);
        EXPECT_DOUBLE_EQ(frame.SignalBlock().GetOffset(), settings->GetOffset() + amp / 2);
        // The share of the period spent high is width times frequency: 0.00025 s at 1000 Hz gives
        // 0.25. Very short pulses are held at 0.0002, so the symmetry never becomes zero.
        EXPECT_DOUBLE_EQ(frame.SignalBlock().GetSymmetry(),
                         std::max(settings->GetWidth() * settings->GetFrequency(), 0.0002));
    }
    // Detaches the frame while the generator is certainly still alive.
    frame.SetGenerator(nullptr);
}

TEST_F(GeneratorWindowTest, RowsShowTheNumericSettingsWithTheirDigitsAndUnits)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TGeneratorDisplayFrame frame;
    frame.SetGenerator(generator.Get());
    ASSERT_FALSE(frame.Rows().empty());
    TGeneratorPropertyRowConnected *frequency = frame.RowOf("Frequency");
    ASSERT_NE(frequency, nullptr);
    settings->SetFrequency(12345);
    EXPECT_EQ(frequency->UnitPrefix(), u"k");
    // The power goes with the prefix: 10 to the 3rd for k, so 12345 Hz is shown as a number of
    // kHz.
    EXPECT_EQ(frequency->Display().ValuePower(), 3);
    EXPECT_EQ(frequency->UnitLabel().text(), QStringLiteral("kHz"));
    // The lowest frequency reads with its digits, not as a lone 1 before the unit.
    settings->SetFrequency(17.0 / (1 << 24));
    EXPECT_EQ(frequency->UnitLabel().text(), QStringLiteral("\u00B5Hz"));
    EXPECT_EQ(frequency->Display().DecimalCount(), 3);
    EXPECT_EQ(QString::fromStdString(frequency->Display().Text()).trimmed(),
              QStringLiteral("1013"));
    // Categories never rise from the top row down.
    const std::vector<TGeneratorPropertyRow *> rows = frame.Rows();
    // Starts at 1 to compare each row with the one above it; equal categories may follow one
    // another.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(rows[i - 1]->Tag, rows[i]->Tag);
    }
    // The unit columns line up.
    for (TGeneratorPropertyRow *row : rows) {
        EXPECT_EQ(row->UnitWidthMin(), rows.front()->UnitWidthMin());
    }
}

TEST_F(GeneratorWindowTest, TurningADigitWritesTheSettingWithinItsLimits)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TGeneratorDisplayFrame frame;
    frame.SetGenerator(generator.Get());
    // The frame has to be shown, because Qt reports a child widget as visible only when its
    // parents are visible too.
    frame.show();
    TGeneratorPropertyRowConnected *amplitude = frame.RowOf("Amplitude");
    ASSERT_NE(amplitude, nullptr);
    TUpDownSegmentDisplay &display = amplitude->Display();
    // Calls the handler just as the display does when a digit is turned. The new value goes to the
    // setting, and the display must then show the same number.
    display.OnValueUpdateRequest(&display, 1.5);
    EXPECT_DOUBLE_EQ(settings->GetAmplitude(), 1.5);
    EXPECT_DOUBLE_EQ(display.Value(), 1.5);

    const double max = settings->GetAmplitudeMax();
    bool inRange = true;
    // The limit allows for rounding: 0.0000000004 above the maximum still counts as in range,
    // while 0.000000001 above does not.
    display.OnValueIsInRange(&display, max + 0.0000000004, inRange);
    EXPECT_TRUE(inRange);
    display.OnValueIsInRange(&display, max + 0.000000001, inRange);
    EXPECT_FALSE(inRange);

    // A row that becomes visible takes its place by category.
    settings->SetSignalType(TGeneratorSignalType::gstPulse);
    TGeneratorPropertyRowConnected *width = frame.RowOf("Width");
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->isVisible());
    std::vector<TGeneratorPropertyRow *> shown;
    // Rows() also returns hidden rows, so those are filtered out and the order is checked as the
    // user sees it.
    for (TGeneratorPropertyRow *row : frame.Rows()) {
        if (!row->isHidden()) {
            shown.push_back(row);
        }
    }
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i - 1]->Tag, shown[i]->Tag) << i;
    }
}

TEST_F(GeneratorWindowTest, WindowOpensBesideTheMainWindowAndReopensWhereItWasLeft)
{
    QMainWindow main;
    main.setGeometry(0, 0, 1200, 900);
    main.show();
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    generator->ShowControlForm();
    RunDeferred();
    TAWGForm *form = OpenWindow();
    ASSERT_NE(form, nullptr);
    const QRect mainPlace = main.geometry();
    // QRect::right() is the last pixel inside, TRect holds the edge after it, hence the + 1: a
    // width of 1200 from 0 gives right() = 1199 and an edge of 1200.
    const TRect expected = GeneratorWindowDefaultBounds(
        {mainPlace.left(), mainPlace.top(), mainPlace.right() + 1, mainPlace.bottom() + 1});
    // The place the window asked for is kept as it was calculated, although the window itself has
    // been moved onto the screen.
    EXPECT_EQ(form->IniBoundsRect(), expected);
    // The place beside the main window passes the right edge of the 800-pixel screen: the
    // window moves back left onto it.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // Without this the test would prove nothing: the wanted place must really pass the edge of the
    // screen.
    ASSERT_GT(expected.Right, screen.right() + 1);
    EXPECT_EQ(form->frameGeometry().right(), screen.right());
    EXPECT_TRUE(screen.contains(form->frameGeometry()));
    EXPECT_EQ(form->size(), QSize(750, 375));
    EXPECT_TRUE(form->AlwaysOnTop());
    const TComPtr<IJXObject> object = Query<IJXObject>(generator.Get());
    EXPECT_EQ(form->windowTitle().toStdU16String(), object->GetName(0, {}));

    // The new place and the cleared flag both differ from the defaults, so finding them again can
    // only come from the stored settings.
    form->setGeometry(100, 120, 600, 300);
    form->SetAlwaysOnTop(false);
    form->close();
    RunDeferred();
    EXPECT_EQ(OpenWindow(), nullptr);
    {
        // The scope ends the use of the ini file before the window is opened again and reads it.
        TAppIniUse use;
        // The section depends on the number of the generator, so windows of different generators
        // keep their places apart.
        const WideString section = GeneratorWindowSection(object->GetNumber());
        EXPECT_EQ(use.Ini().ReadInteger(section, u"Left", 0), 100);
        // The fallback is the opposite of the expected value, so a missing entry fails the check;
        // the 0 for Left works the same way.
        EXPECT_FALSE(use.Ini().ReadBool(section, u"AlwaysOnTop", true));
    }
    generator->ShowControlForm();
    RunDeferred();
    form = OpenWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->geometry(), QRect(100, 120, 600, 300));
    EXPECT_FALSE(form->AlwaysOnTop());
    generator->CloseControlForm();
    RunDeferred();
    EXPECT_EQ(OpenWindow(), nullptr);
}

// On a screen 800 pixels wide (the test's screen) the window opens inside the screen's
// available area, whole, whether its place comes from a main window larger than the screen or from
// a stored place off the screen; smaller than the screen, it keeps its size.
TEST_F(GeneratorWindowTest, OnASmallScreenTheWindowOpensInsideIt)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The cases below are laid out for this width; on another screen they would not reach past the
    // edge.
    ASSERT_EQ(screen.width(), 800);
    struct TCase
    {
        // The member stored holds the lines of the window's ini section; an empty text means that
        // no place was stored and the default place beside the main window applies.
        const char *name;
        QRect main;
        const char *stored;
    };
    // In the last case the window would run from 400 to 1100, beyond the 800 pixels. It has to
    // move left to 100 or less to fit with its width of 700.
    const TCase cases[] = {
        {"beside a main window larger than the screen", {0, 0, 1200, 900}, ""},
        {"beside a main window as wide as the screen", {0, 0, 800, 600}, ""},
        {"stored off the screen", {0, 0, 800, 600}, "Left=2000\nTop=1500\nWidth=700\nHeight=300\n"},
        {"stored partly off the screen",
         {0, 0, 800, 600},
         "Left=400\nTop=620\nWidth=700\nHeight=300\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow main;
        main.setGeometry(c.main);
        main.show();
        const TComPtr<IFunctionGenerator> generator = NewGenerator();
        const TComPtr<IJXObject> object = Query<IJXObject>(generator.Get());
        const std::string section = WideToUtf8(GeneratorWindowSection(object->GetNumber()));
        // The open ini file is dropped before its text is replaced, and the name is set again
        // afterwards, so the window reads this case's lines and not values kept in memory.
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(Folder / "Kelvara.ini",
                                    "[" + section + "]\n" + std::string(c.stored));
        SetAppIniFileName(Utf8ToWide((Folder / "Kelvara.ini").string()));
        generator->ShowControlForm();
        RunDeferred();
        TAWGForm *form = OpenWindow();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(screen.contains(form->frameGeometry()))
            << form->frameGeometry().x() << ", " << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << " x " << form->frameGeometry().height();
        // The window may be moved but not shrunk: 750 x 375 and 700 x 300 both fit on the screen,
        // so the size must come through unchanged.
        const QSize expected =
            std::string_view(c.stored).empty() ? QSize(750, 375) : QSize(700, 300);
        EXPECT_EQ(form->size(), expected);
        // The window has to be gone before the next case, because OpenWindow takes any visible
        // generator window.
        generator->CloseControlForm();
        RunDeferred();
    }
}

TEST_F(GeneratorWindowTest, ASettingFileOpensTheWindowWhereItWasSaved)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const WideString settingFile = Utf8ToWide((Folder / "placed.awg").string());
    generator->ShowControlForm();
    RunDeferred();
    TAWGForm *form = OpenWindow();
    ASSERT_NE(form, nullptr);
    // This place goes into the setting file. The window is then moved before closing, so the ini
    // file holds a different one and the test can tell which of the two is used.
    form->setGeometry(100, 120, 600, 300);
    (void)SaveObjectToFile(Query<IIFFLoadSave>(generator.Get()).Get(), settingFile, 0, 0, {});
    // The window closes elsewhere; its own settings remember that place.
    form->setGeometry(300, 320, 600, 250);
    generator->CloseControlForm();
    RunDeferred();
    // With no window open, the one found after loading must have been opened by the load itself.
    ASSERT_EQ(OpenWindow(), nullptr);

    (void)LoadObjectFromFile(generator.Get(), settingFile, 0, 0);
    RunDeferred();
    form = OpenWindow();
    ASSERT_NE(form, nullptr);
    // The place from the setting file wins over the later one that the closing window stored.
    EXPECT_EQ(form->geometry(), QRect(100, 120, 600, 300));
    generator->CloseControlForm();
    RunDeferred();
}

TEST_F(GeneratorWindowTest, AGeneratorThatGoesTakesItsWindowAlongOnceTheCallReturned)
{
    TDemoFG *demo = CreateObject<TDemoFG>(u"CS31");
    TComPtr<IFunctionGenerator> generator = Query<IFunctionGenerator>(demo->Self());
    // Read while the generator exists, since the name of the ini section is built from it after
    // the generator has gone.
    const std::uint32_t number = demo->GetNumber();
    generator->ShowControlForm();
    RunDeferred();
    // The QPointer turns null when the window is deleted, which lets the test watch for that
    // moment without touching freed memory.
    const QPointer<TAWGForm> form = OpenWindow();
    ASSERT_FALSE(form.isNull());
    form->setGeometry(50, 60, 700, 300);
    // The counted reference is given up before the object is freed, so it cannot point to a
    // destroyed generator.
    generator = nullptr;
    demo->Free();
    // The reference went at once; the window itself goes from the event loop.
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->Generator(), nullptr);
    EXPECT_EQ(form->Display().Generator(), nullptr);
    EXPECT_TRUE(form->Display().Rows().empty());
    // The deletion waits for the event loop, so the window survives until here, already without
    // its generator and rows.
    RunDeferred();
    EXPECT_TRUE(form.isNull());
    TAppIniUse use;
    // The place is stored on this way out too; 50 is the left edge set above, and the fallback of
    // 0 would show a missing entry.
    EXPECT_EQ(use.Ini().ReadInteger(GeneratorWindowSection(number), u"Left", 0), 50);
}

TEST_F(GeneratorWindowTest, LetterKeysOpenTheValueDialogsOfExistingSettingsOnly)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    TAWGForm form;
    form.SetGenerator(generator.Get());
    int dialogs = 0;
    WideString caption;
    // Answers each value dialog with Cancel, so the test sees which dialog came up without
    // changing a setting or waiting for a user.
    Dialogs.OnEditForm = [&](TEditForm &edit) {
        ++dialogs;
        caption = edit.Caption;
        return mrCancel;
    };
    // Handled and Dialogs are separate because a key can be used up without opening anything, as D
    // is when there is no sweep.
    struct TCase
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Handled;
        int Dialogs;
    };
    const TCase cases[] = {
        {Qt::Key_F, Qt::NoModifier, true, 1},
        {Qt::Key_F, Qt::ControlModifier, false, 0},
        {Qt::Key_D, Qt::NoModifier, true, 0}, // no sweep: nothing opens, the key is used
        {Qt::Key_Z, Qt::NoModifier, false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Key);
        dialogs = 0;
        EXPECT_EQ(form.FormShortCut(c.Key, c.Modifiers), c.Handled);
        EXPECT_EQ(dialogs, c.Dialogs);
    }
    // The dialog names the setting it edits.
    const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(generator.Get());
    WideString frequencyName;
    // The item is found by its fixed name, and the text expected in the caption is taken from its
    // display name, so the test does not depend on the wording.
    for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        if (items->GetInterfaceItem(i)->GetItemName() == "Frequency") {
            frequencyName = items->GetInterfaceItem(i)->GetItemDisplayName();
        }
    }
    form.FormShortCut(Qt::Key_F, Qt::NoModifier);
    EXPECT_NE(caption.find(frequencyName), WideString::npos) << WideToUtf8(caption);
}

TEST_F(GeneratorWindowTest, OnlyOneTimeDomainSignalDropsAsTheArbitraryWaveform)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TAWGForm form;
    form.SetGenerator(generator.Get());
    // Makes 100 samples that climb from -5 to 4 and repeat ten times. The two sources built with
    // it differ in their domain alone, so a different answer must come from that.
    const auto source = [](TDomain domain) {
        TComPtr<signal_test::TBufferSource> s(CreateObject<signal_test::TBufferSource>());
        s->SetDataTypeSI(dtFloat64);
        s->SetDomain(domain);
        s->SetDataSize(100);
        for (int i = 0; i < 100; ++i) {
            s->Samples<double>()[i] = i % 10 - 5;
        }
        return s;
    };
    const auto time = source(TDomain::dmTime), spectrum = source(TDomain::dmFrequency);
    // Puts the given objects into one drag in order; an empty list gives a drag that carries
    // nothing.
    const auto dragOf = [](std::initializer_list<IInterface *> objects) {
        auto drag = std::make_unique<TObjectDragObject>();
        for (IInterface *object : objects) {
            drag->Drag().AddObject(object);
        }
        return drag;
    };
    struct TCase
    {
        const char *Name;
        std::unique_ptr<TObjectDragObject> Drag;
        bool Accepted;
    };
    TCase cases[] = {
        {"spectrum", dragOf({spectrum->Self()}), false},
        {"two signals", dragOf({time->Self(), time->Self()}), false},
        {"nothing", dragOf({}), false},
        {"one signal", dragOf({time->Self()}), true},
    };
    for (TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(form.DragOver(form, c.Drag.get(), {10, 10}, TDragState::dsDragEnter), c.Accepted);
        // The answer stays for the rest of the drag.
        EXPECT_EQ(form.DragOver(form, nullptr, {12, 12}, TDragState::dsDragMove), c.Accepted);
    }
    EXPECT_NE(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    // The last drag over the window was accepted, yet dropping the spectrum must change nothing:
    // the drop judges the object it is given and does not rely on the earlier answer.
    form.DragDrop(form, cases[0].Drag.get(), {10, 10});
    EXPECT_NE(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    form.DragDrop(form, cases[3].Drag.get(), {10, 10});
    EXPECT_EQ(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    EXPECT_TRUE(form.Display().IsArbInUse());
}

TEST_F(GeneratorWindowTest, DroppedFilesLoadTheFirstGeneratorFileAmongThem)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TAWGForm form;
    form.SetGenerator(generator.Get());
    // A WAVE file of four 8-bit samples, one channel.
    const std::string wave = std::string("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24)
                             + std::string("\xE8\x03\0\0\xE8\x03\0\0\x01\0\x08\0data\x04\0\0\0", 20)
                             + std::string("\x80\xFF\x00\x80", 4);
    TTemporaryFolder::WriteFile(Folder / "notes.txt", "no generator file");
    TTemporaryFolder::WriteFile(Folder / "tone.wav", wave);
    // Sets a known type first, so that a change to arbitrary shows that a file was loaded.
    settings->SetSignalType(TGeneratorSignalType::gstSine);
    // A file that is no generator file is passed over without touching the settings.
    form.DropFiles({Utf8ToWide((Folder / "notes.txt").string())});
    EXPECT_EQ(settings->GetSignalType(), TGeneratorSignalType::gstSine);
    // The text file comes first on purpose: the search has to go on to the next name instead of
    // giving up at the first.
    form.DropFiles({Utf8ToWide((Folder / "notes.txt").string()),
                    Utf8ToWide((Folder / "tone.wav").string())});
    EXPECT_EQ(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
}

TEST_F(GeneratorWindowTest, ASettingFileSavedWithoutSamplesLeavesNoWaveformInThePreview)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    TGeneratorDisplayFrame frame;
    frame.SetGenerator(generator.Get());
    // Gives -1 when there is no data or no array, which keeps that apart from the length of 1
    // expected after loading a file without samples.
    const auto previewLength = [&] {
        const TComPtr<IJXData> data = Query<ISource2>(frame.ArbitrarySource().Self())->GetData();
        return data && data->GetArray() ? data->GetArray()->GetLength() : -1;
    };
    // A mono 8-bit WAVE file of 100 samples.
    std::string samples;
    for (int i = 0; i < 100; ++i) {
        // The values climb from 28 to 226, so they fit into one unsigned byte each and no two are
        // equal.
        samples += static_cast<char>(28 + 2 * i);
    }
    // The lengths 24 and 20 are given because the header contains zero bytes; a string made from
    // the literal alone would end at the first of them.
    const std::string wave = std::string("RIFF\x88\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24)
                             + std::string("\xE8\x03\0\0\xE8\x03\0\0\x01\0\x08\0data\x64\0\0\0", 20)
                             + samples;
    TTemporaryFolder::WriteFile(Folder / "ramp.wav", wave);
    const WideString settingFile = Utf8ToWide((Folder / "ramp.awg").string());
    (void)LoadObjectFromFile(generator.Get(), Utf8ToWide((Folder / "ramp.wav").string()), 0, 0);
    // The preview must hold the waveform first, or its absence later would say nothing about the
    // load.
    ASSERT_EQ(previewLength(), 100);

    (void)SaveObjectToFile(Query<IIFFLoadSave>(generator.Get()).Get(), settingFile, 0, 0x1000, {});
    (void)LoadObjectFromFile(generator.Get(), settingFile, 0, 0);
    // The same generator loads the file again, so the 100 samples from before are still there
    // unless loading clears them. The preview then falls back to a single sample.
    EXPECT_EQ(Current(generator.Get())->GetDataSizeArbitrary(), 0u);
    EXPECT_EQ(previewLength(), 1);
}

TEST_F(GeneratorWindowTest, ChoosingASchemeRecoloursEveryGeneratorWindowAndIsStored)
{
    const TComPtr<IFunctionGenerator> first = NewGenerator(), second = NewGenerator();
    TAWGForm a, b;
    a.SetGenerator(first.Get());
    b.SetGenerator(second.Get());
    // Index 4 is the entry named Fog; the checks of the menu below rely on the same index.
    TJXAction &fog = a.AcColorSchemeOf(4);
    ASSERT_EQ(fog.text(), QStringLiteral("Fog"));
    fog.Execute();
    const TLCDColors &colors = *FindGeneratorDisplayScheme(u"Fog");
    EXPECT_EQ(a.Display().Settings().LCDColors(), colors);
    EXPECT_EQ(b.Display().Settings().LCDColors(), colors);
    // Rows keep colours of their own, so they are checked besides the settings of the frame. The
    // windows have different generators, so the change must travel between windows.
    for (TGeneratorPropertyRow *row : b.Display().Rows()) {
        EXPECT_EQ(row->LCDColors(), colors);
    }
    // Opening the scheme menu checks the stored scheme.
    b.AcColorScheme().Execute();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(b.AcColorSchemeOf(i).isChecked(), i == 4) << i;
    }
    // A window made later starts in the chosen colours.
    TAWGForm c;
    EXPECT_EQ(c.Display().Settings().LCDColors(), colors);
}

TEST_F(GeneratorWindowTest, ToolbarsShowTheLayoutsItemsTheGeneratorOffers)
{
    const TComPtr<IFunctionGenerator> generator = NewGenerator();
    const TComPtr<IFGSettings> settings = Current(generator.Get());
    TAWGForm form;
    form.SetGenerator(generator.Get());
    const auto names = [](QToolBar &bar) {
        QStringList list;
        for (QAction *action : bar.actions()) {
            // Entries whose names begin this way are not items of the layout's own list and would
            // upset the comparison of names.
            if (!action->objectName().startsWith(QStringLiteral("CustomizerUnique"))) {
                list << action->objectName();
            }
        }
        return list;
    };
    EXPECT_EQ(names(form.tbFile()),
              QStringList({"TActionHelp",
                           "TActionAlwaysOnTop",
                           "TActionColorScheme",
                           "TActionSettings"}));
    // No settings pages here to show: the settings command waits disabled.
    EXPECT_FALSE(form.AcSettings().isEnabled());
    const QStringList bottom = names(form.tbControl());
    // Built in the order of the layout, with the items that depend on the generator added where
    // they belong.
    QStringList expected{"TActionGeneratorOutput",
                         "TActionGeneratorOutputInvert",
                         "TActionGeneratorStartStopContinous"};
    if (settings->GetNativeSupportsGet().Contains(idx::BurstMode)) {
        expected << "TItemGeneratorBurstMode";
    }
    expected << "TActionGeneratorMode";
    // This is the toolbar's order, in which the pulse stands before DC and noise; the actions
    // themselves are created with the pulse last.
    const std::pair<TGeneratorSignalType, const char *> types[] = {
        {TGeneratorSignalType::gstSine, "TActionGeneratorSignalTypeSine"},
        {TGeneratorSignalType::gstTriangle, "TActionGeneratorSignalTypeTriangle"},
        {TGeneratorSignalType::gstSquare, "TActionGeneratorSignalTypeSquare"},
        {TGeneratorSignalType::gstPulse, "TActionGeneratorSignalTypePulse"},
        {TGeneratorSignalType::gstDC, "TActionGeneratorSignalTypeDC"},
        {TGeneratorSignalType::gstNoise, "TActionGeneratorSignalTypeNoise"},
        {TGeneratorSignalType::gstArbitrary, "TActionGeneratorSignalTypeArbitrary"},
    };
    for (const auto &[type, name] : types) {
        if (settings->GetSignalTypes().Contains(type)) {
            expected << name;
        }
    }
    // Whatever the generator lacks is left out; what it has keeps the layout's order.
    QStringList present;
    // Keeps the expected names that are on the toolbar, in the expected order. Comparing the
    // result with the toolbar then finds an item that is unexpected, repeated or out of place. An
    // item that must be there has to be named on its own, as in the last two checks.
    for (const QString &name : expected) {
        if (bottom.contains(name)) {
            present << name;
        }
    }
    EXPECT_EQ(bottom, present);
    EXPECT_TRUE(bottom.contains("TActionGeneratorSignalTypeSine"));
    EXPECT_TRUE(bottom.contains("TItemGeneratorBurstMode"));
}

} // namespace
} // namespace kelvara::test
