/*
 * Checks the generator's toolbar actions, picture strips and burst mode item against a fake
 * generator whose settings lie in a plain array, Values, indexed by setting number. A test writes
 * a value there and reports it through Changed, and the bound actions and items must follow; in
 * the other direction, executing an action or choosing an entry must show up in Values. The
 * message loop, texts and UI classes are set up before actions are made, and the actions are freed
 * before the UI is unregistered.
 */
#include "generator/ui/GeneratorActions.h"
#include "generator/ui/GeneratorImageLists.h"
#include "generator/ui/GeneratorItems.h"
#include "generator/ui/GeneratorUIRegistration.h"

#include "common/TUsageStatistics.h"
#include "generator/extensions/TGeneratorExtensionSweep.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TDemoFG.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarItemStore.h"

#include <QAbstractItemModel>
#include <QAbstractItemDelegate>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// The shift is done in 64 bits because setting numbers may pass the width of an int. The
// complement, ~Bit(index), names every setting except one, which is how the tests take away a
// single capability.
constexpr std::uint64_t Bit(TSettingIndex index)
{
    return std::uint64_t{1} << static_cast<unsigned>(index);
}

// Listed in the order of creation, which the first test compares exactly; a new action class needs
// its name at the matching place here.
const QStringList AllActionNames{"TActionGeneratorOutput",
                                 "TActionGeneratorOutputInvert",
                                 "TActionGeneratorStartStopContinous",
                                 "TActionGeneratorSignalTypeSine",
                                 "TActionGeneratorSignalTypeTriangle",
                                 "TActionGeneratorSignalTypeSquare",
                                 "TActionGeneratorSignalTypeDC",
                                 "TActionGeneratorSignalTypeNoise",
                                 "TActionGeneratorSignalTypeArbitrary",
                                 "TActionGeneratorSignalTypePulse",
                                 "TActionGeneratorMode",
                                 "TActionGeneratorSweep",
                                 "TActionGeneratorSweepLogarithmic"};

// Binds nothing by itself: each test chooses what the fake supports and then creates the actions
// it needs.
struct GeneratorActionsTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    // Declared before List, which is built on it and must be destroyed before it.
    TOwnActionManagers Managers;
    std::unique_ptr<TOwnActionManager> List = std::make_unique<TOwnActionManager>(nullptr, Managers);
    TNotifyingTestFG *Fake = CreateObject<TNotifyingTestFG>();
    TComPtr<IInterface> HoldFake{Fake->Self()};

    GeneratorActionsTest()
    {
        SetCurrentMessageLoop(&Loop);
        RegisterGeneratorEnumTexts();
        RegisterGeneratorUI();
        // 0x7F sets bits 0 to 6, one for each of the seven signal type actions, so by default none
        // of them is left out.
        Set(fg_index::SignalTypes, 0x7F);
        // Bit 0 is the disabled burst mode, in which the output action may also start the
        // generator.
        Set(fg_index::BurstMode, 1 << 0);
        Set(fg_index::Running, 0);
    }
    ~GeneratorActionsTest() override
    {
        // The actions are bound to the fake and stem from registered classes, so they go first,
        // then the reference, then the registration. The message loop is taken away last, the
        // reverse of the constructor.
        List.reset();
        HoldFake = nullptr;
        UnregisterGeneratorUI();
        SetCurrentMessageLoop(nullptr);
    }

    // Sets a value behind the settings' cache and tells the settings' handlers.
    void Set(TSettingIndex index, std::int64_t value)
    {
        // The value must be in place before Changed is called, because the handlers read it during
        // that call.
        Fake->Values[static_cast<std::size_t>(index)] = value;
        Fake->CurrentSettings().Changed(TSettingMask{index});
    }
    // The temporary reference ends with this statement, so the returned pointer is good only while
    // HoldFake keeps the object.
    IFunctionGenerator *FakeGenerator() { return Query<IFunctionGenerator>(Fake->Self()).Get(); }
    QStringList Names() const
    {
        QStringList names;
        // Qt keeps children in the order they were added, so the names also show the order of
        // creation.
        for (QObject *child : List->children()) {
            names << child->objectName();
        }
        return names;
    }
    template <class T = TJXAction>
    T *Action(const char *name) const
    {
        // Gives null both when no child has the name and when the child is of another class, so a
        // test should assert the result before using it.
        return dynamic_cast<T *>(List->findChild<QObject *>(QString::fromUtf8(name)));
    }
};

TEST_F(GeneratorActionsTest, WithoutGeneratorEveryClassIsMadeUnboundInOrder)
{
    CreateGeneratorActions(*List, nullptr);
    EXPECT_EQ(Names(), AllActionNames);
    auto *output = Action<TActionGeneratorOutput>("TActionGeneratorOutput");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->Generator(), nullptr);
    EXPECT_EQ(output->text(), "Output");
    EXPECT_TRUE(output->isEnabled());
    EXPECT_EQ(Action("TActionGeneratorSweepLogarithmic")->text(), "Logarithmic sweep");
    EXPECT_EQ(Action("TActionGeneratorSignalTypePulse")->ImageIndex, 26);

    // Adds to the same list, which is why the names were compared with the full list before this
    // call.
    CreateGeneratorWindowActions(*List);
    auto *settings = Action("TActionSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), "Settings...");
    EXPECT_EQ(settings->ImageIndex, 22);
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(Action("TActionHelp")->ImageIndex, 11);
}

TEST_F(GeneratorActionsTest, AGeneratorGetsOnlyTheActionsItSupports)
{
    // Everything is writable except the inversion of the output, so that one action must be
    // missing.
    Fake->NativeWrite = ~Bit(fg_index::OutputInvert);
    // Bits 0 and 6 leave sine and pulse as the offered types; the five signal type actions between
    // them must be missing.
    Set(fg_index::SignalTypes, (1 << 0) | (1 << 6));
    CreateGeneratorActions(*List, FakeGenerator());
    // No sweep extension: neither sweep action; only the offered signal types.
    EXPECT_EQ(Names(),
              (QStringList{"TActionGeneratorOutput",
                           "TActionGeneratorStartStopContinous",
                           "TActionGeneratorSignalTypeSine",
                           "TActionGeneratorSignalTypePulse",
                           "TActionGeneratorMode"}));
}

TEST_F(GeneratorActionsTest, TheDemonstrationGeneratorWithSweepGetsEveryAction)
{
    // Registered before the generator is made, and taken back only once the actions and the
    // generator are gone.
    RegisterGeneratorSweep({});
    auto *demo = CreateObject<TDemoFG>(
        WideString(ScopeTypeShortName(ScopeTypeOf(TGeneratorType::gtCS31))));
    TComPtr<IInterface> hold = demo->Self();
    CreateGeneratorActions(*List, Query<IFunctionGenerator>(hold).Get());
    const QStringList names = Names();
    for (const char *name : {"TActionGeneratorOutput",
                             "TActionGeneratorStartStopContinous",
                             "TActionGeneratorSignalTypeSine",
                             "TActionGeneratorSweep",
                             "TActionGeneratorSweepLogarithmic"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }

    // The linear sweep: checked once chosen, and chosen again it switches the sweep off.
    auto *sweep = Action<TActionGeneratorSweep>("TActionGeneratorSweep");
    // The cast succeeds because the logarithmic action is derived from the linear one.
    auto *logarithmic = Action<TActionGeneratorSweep>("TActionGeneratorSweepLogarithmic");
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->text(), "Linear sweep");
    EXPECT_FALSE(sweep->isChecked());
    EXPECT_TRUE(sweep->Execute());
    EXPECT_TRUE(sweep->isChecked());
    EXPECT_FALSE(logarithmic->isChecked());
    // A second execution of the checked action turns the sweep off, so one action serves as a
    // switch.
    EXPECT_TRUE(sweep->Execute());
    EXPECT_FALSE(sweep->isChecked());
    EXPECT_EQ(sweep->text(), "Linear sweep");
    // Actions, then generator, then extension: the reverse of the order in which they were made.
    // The fixture's own List.reset() later finds an empty pointer and does nothing.
    List.reset();
    hold = nullptr;
    UnregisterGeneratorSweep();
}

TEST_F(GeneratorActionsTest, RefusedAndRaisingActionsAreLeftOut)
{
    // Fails during construction, after its base class has been built. C++ destroys the base on the
    // way out, so no half-made action may remain in the list.
    struct TRaising : TJXAction
    {
        explicit TRaising(QObject *owner)
            : TJXAction(owner)
        {
            throw std::runtime_error("no");
        }
    };
    TGeneratorActionClassList classes{
        GeneratorActionClassOf<TRaising>("TRaising"),
        GeneratorActionClassOf<TJXAction>("TJXAction"),
        GeneratorActionClassOf<TActionGeneratorMode>("TActionGeneratorMode"),
    };
    // Without a writable mode, binding TActionGeneratorMode raises an exception.
    // CreateGeneratorActionsOf has to absorb this as well as the exception from TRaising.
    Fake->NativeWrite = ~Bit(fg_index::Mode);
    CreateGeneratorActionsOf(classes, *List, FakeGenerator());
    EXPECT_TRUE(Names().isEmpty());
    // Binds the action directly to see the message that the list creation swallows. FAIL() returns
    // from the test and throws nothing, so the handler below cannot hide a missing exception.
    try {
        TActionGeneratorMode mode;
        mode.SetGenerator(FakeGenerator());
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "TActionGeneratorMode: FG_MODE not supported.");
    }
    try {
        TActionGeneratorSweepLogarithmic sweep;
        sweep.SetGenerator(FakeGenerator());
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "TActionGeneratorSweepLogarithmic can not find necessary property.");
    }
}

TEST_F(GeneratorActionsTest, ActionsFollowAndChangeTheSettings)
{
    CreateGeneratorActions(*List, FakeGenerator());
    auto *output = Action("TActionGeneratorOutput");
    auto *startStop = Action("TActionGeneratorStartStopContinous");
    auto *pulse = Action("TActionGeneratorSignalTypePulse");
    auto *mode = Action("TActionGeneratorMode");
    ASSERT_TRUE(output && startStop && pulse && mode);
    EXPECT_EQ(output->ImageIndex, 16);
    EXPECT_FALSE(output->isChecked());

    // F2 with burst mode "Count": the output goes on, the generator is not started.
    Set(fg_index::BurstMode, 1 << 1);
    // vkF1 + 1 is F2, without modifiers. The list finds the action that has this key and executes
    // it, and returns true when one took it.
    EXPECT_TRUE(List->IsShortCut(ShortCutOf(vkF1 + 1, 0)));
    EXPECT_TRUE(output->isChecked());
    EXPECT_EQ(output->ImageIndex, 17);
    // Values[3] is the running state; it must stay 0 because burst mode bit 1 is set.
    EXPECT_EQ(Fake->Values[3], 0);
    // Switches the output off again, so that the next execution switches it on with burst mode
    // back at bit 0. This time the generator starts too, with true stored as -1.
    output->Execute();
    Set(fg_index::BurstMode, 1 << 0);
    output->Execute();
    EXPECT_EQ(Fake->Values[3], -1);
    EXPECT_EQ(startStop->ImageIndex, 31);

    // F9 chooses the pulse.
    EXPECT_TRUE(List->IsShortCut(ShortCutOf(vkF1 + 8, 0)));
    // Values[8] is the signal type, stored as a bit: 1 << 6 = 64 for the pulse.
    EXPECT_EQ(Fake->Values[8], 1 << 6);
    EXPECT_TRUE(pulse->isChecked());

    // The mode toggles and names itself.
    Set(fg_index::Mode, 1 << 0);
    EXPECT_EQ(mode->text(), "Mode: Signal frequency");
    mode->Execute();
    // Values[5] is the mode: bit 0 stands for signal frequency, bit 1 for sample frequency. Each
    // execution swaps them.
    EXPECT_EQ(Fake->Values[5], 1 << 1);
    EXPECT_EQ(mode->text(), "Mode: Sample frequency");
    EXPECT_EQ(mode->ImageIndex, 13);
    mode->Execute();
    EXPECT_EQ(Fake->Values[5], 1 << 0);

    // Unwritable: disabled, and its key and execution do nothing.
    Set(fg_index::CanWrite, static_cast<std::int64_t>(~Bit(fg_index::SignalType)));
    EXPECT_FALSE(pulse->isEnabled());
    // Writing behind the cache still works although the setting is marked unwritable. The type has
    // to leave the pulse first; otherwise a refused execution and a successful one would both end
    // at 1 << 6.
    Set(fg_index::SignalType, 1 << 0);
    EXPECT_FALSE(pulse->Execute());
    EXPECT_EQ(Fake->Values[8], 1 << 0);
}

TEST_F(GeneratorActionsTest, PictureStripsHoldEveryPicture)
{
    InitializeGlobalImages();
    for (const TImageListInfo *info : {&ImgGeneratorToolbarPNG, &ImgGeneratorModePNG}) {
        // Mode pictures are three times as wide as they are high, toolbar pictures are square. At
        // a height of 16 that makes cells of 48 x 16 and 16 x 16, and the width of 48 checked at
        // the end is the first of these.
        const int width = info == &ImgGeneratorModePNG ? 3 : 1;
        for (const std::int32_t height : info->narSizes) {
            SCOPED_TRACE(info->sName + "_" + std::to_string(height));
            TPNGImageList list;
            list.SetSize(width * height, height);
            // Goes through every height the list offers, so a strip that is missing or has the
            // wrong number of cells in one size is named by the trace.
            list.SetListID(*info);
            EXPECT_EQ(list.Count(), info->nImageCount);
        }
    }
    EXPECT_EQ(BurstModeImages().Width(), 48);
    EXPECT_EQ(BurstModeImages().Count(), 10);
    FinalizeGlobalImages();
}

// Store is a member of the derived fixture, so it and its items are destroyed before the base
// destructor unregisters the UI.
struct BurstModeItemTest : GeneratorActionsTest
{
    TToolbarItemStore Store;

    TItemGeneratorBurstMode *Item()
    {
        // Null when the store has no such item or it is of another class; the lookup is repeated
        // at each call.
        return dynamic_cast<TItemGeneratorBurstMode *>(Store.FindItem("TItemGeneratorBurstMode"));
    }
    QStringList Entries()
    {
        QStringList entries;
        for (int i = 0; i < Item()->Combo().count(); ++i) {
            entries << Item()->Combo().itemText(i);
        }
        return entries;
    }
};

TEST_F(BurstModeItemTest, WithoutNativeBurstModeNoComboIsShown)
{
    // The item is still made, but hidden. Without a generator, tested below, it is shown, since
    // there is nothing yet that lacks the mode.
    Fake->NativeWrite = ~Bit(fg_index::BurstMode);
    AddGeneratorItems(Store, FakeGenerator());
    ASSERT_NE(Item(), nullptr);
    EXPECT_FALSE(Item()->isVisible());

    // A second store keeps the lookup by name apart from the item that Store already holds.
    TToolbarItemStore unbound;
    AddGeneratorItems(unbound, nullptr);
    auto *item = dynamic_cast<TItemGeneratorBurstMode *>(unbound.FindItem("TItemGeneratorBurstMode"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->text(), "Operating mode");
    EXPECT_EQ(item->Combo().width(), 72);
}

// A generator that offers its own set of burst modes.
class TBurstFG : public TNotifyingTestFG
{
public:
    std::int64_t Offered = (1 << 0) | (1 << 1);

protected:
    HRESULT GetFGCurrent(TSettingIndex aSetting, std::int64_t &value) override
    {
        // A value of -1 on entry asks for the set of offered modes, not the current one. Other
        // requests, including the current burst mode, go to the base class.
        if (aSetting == fg_index::BurstMode && value == -1) {
            value = Offered;
            return S_OK;
        }
        return TNotifyingTestFG::GetFGCurrent(aSetting, value);
    }
};

TEST_F(BurstModeItemTest, TheListFollowsTheGeneratorAndOnlyAChoiceWrites)
{
    using enum TBurstMode;
    // Must exist before a mode is chosen, because the choice leaves a trace in it; it is freed at
    // the end of the test.
    CreateUsageStatistics(u"test");
    auto *generator = CreateObject<TBurstFG>();
    TComPtr<IInterface> hold = generator->Self();
    // Values[24] is the burst mode, and bit 1 is the burst count. It is set before the item
    // exists, so no change has to be reported.
    generator->Values[24] = 1 << 1;
    AddGeneratorItems(Store, Query<IFunctionGenerator>(hold).Get());
    TItemGeneratorBurstMode *item = Item();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->Combo().toolTip(), "Operating mode : Burst count");
    // Counting inserted rows tells a refill from a moved selection, which the entries alone cannot
    // show.
    int inserted = 0;
    QObject::connect(item->Combo().model(),
                     &QAbstractItemModel::rowsInserted,
                     [&inserted] { ++inserted; });

    // Filled when first shown: display order, the current mode selected, nothing written.
    generator->Log.clear();
    item->Combo().show();
    EXPECT_EQ(Entries(), (QStringList{"Disabled", "Burst count"}));
    EXPECT_EQ(item->Combo().currentIndex(), 1);
    EXPECT_EQ(inserted, 2);

    // A mode changed elsewhere moves the selection without refilling.
    generator->CurrentSettings().SetBurstMode(bmDisabled);
    EXPECT_EQ(item->Combo().currentIndex(), 0);
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(item->Combo().toolTip(), "Operating mode : Disabled");

    // A new offered set refills in display order.
    generator->Offered = (1 << 0) | (1 << 3) | (1 << 8);
    generator->CurrentSettings().Changed(TSettingMask{fg_index::BurstMode});
    EXPECT_EQ(Entries(), (QStringList{"Disabled", "Sample count", "Gated"}));
    EXPECT_EQ(item->Combo().currentIndex(), 0);
    std::vector<std::string> puts;
    for (const std::string &line : generator->Log) {
        if (line.starts_with("put ")) {
            puts.push_back(line);
        }
    }
    // The one write comes from SetBurstMode above. Filling the list, moving the selection and
    // refilling must add none, or the toolbar would write back what it was just told.
    EXPECT_EQ(puts, std::vector<std::string>{"put 24=1"});
    EXPECT_TRUE(GlobalUsageStatistics().Traces().empty());

    // The user's choice: traced and written.
    generator->Log.clear();
    // Qt sends activated for a choice by the user, not for a selection set by the program, so it
    // stands for a click on the second entry. That is Sample count, hence 1 << 8.
    emit item->Combo().activated(1);
    ASSERT_EQ(GlobalUsageStatistics().Traces().size(), 1u);
    EXPECT_NE(GlobalUsageStatistics().Traces()[0].find(
                  u"GeneratorWindow.Toolbar.BurstMode = SampleCount"),
              WideString::npos);
    EXPECT_EQ(generator->Values[24], 1 << 8);
    EXPECT_EQ(item->Combo().currentIndex(), 1);

    // An entry of the list: its picture at the left, framed in the highlight colour when
    // selected, 18 pixels high.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 18);
    option.palette = item->Combo().palette();
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    const QModelIndex entry = item->Combo().model()->index(0, 0);
    EXPECT_EQ(item->Combo().itemDelegate()->sizeHint(option, entry).height(), 18);
    QImage drawn(120, 18, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        // The painter must end before the pixels are read, which the inner scope ensures.
        QPainter painter(&drawn);
        item->Combo().itemDelegate()->paint(&painter, option, entry);
    }
    // The corner and a point on the bottom row both lie on the frame, so a highlight drawn along
    // one edge only would not pass.
    EXPECT_EQ(drawn.pixelColor(0, 0), option.palette.color(QPalette::Highlight));
    EXPECT_EQ(drawn.pixelColor(60, 17), option.palette.color(QPalette::Highlight));
    bool picture = false;
    // Searches inside the frame, within the 48-pixel width of the picture, for one pixel that
    // differs from the background; the loops end at the first.
    for (int x = 1; x < 47 && !picture; ++x) {
        for (int y = 1; y < 17 && !picture; ++y) {
            picture = drawn.pixelColor(x, y) != option.palette.color(QPalette::Base);
        }
    }
    EXPECT_TRUE(picture);
    EXPECT_FALSE(item->Combo().grab().isNull());

    // Without readable burst mode the item is disabled.
    generator->Values[0] = static_cast<std::int64_t>(~Bit(fg_index::BurstMode));
    generator->CurrentSettings().Changed(TSettingMask{fg_index::CanRead});
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(item->Combo().isEnabled());
    FreeUsageStatistics();
}

} // namespace
} // namespace kelvara::test
