/*
 * Checks how a menu model sorts the registered signal classes into groups by kind, and how a click
 * on an entry makes an object. The tests register fake classes in the global registry, build a
 * model on it, and read back its groups, its drop-down lists or what its callbacks reported.
 * Classes registered before the model exists are picked up when it is built; later ones reach it
 * through the registry's OnSignalAdded. The registry, the objects in use, the usage statistics and
 * the text tables are global, so the fixture frees or restores them after each test.
 */
#include "app/registrations/TAvailableSignalsMenuModel.h"

#include "CatalogueFakes.h"
#include "common/TUsageStatistics.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class TAvailableSignalsMenuModelTest : public ::testing::Test
{
protected:
    TAvailableSignalsMenuModelTest()
        : SavedUI(UITexts)
        , SavedEnglish(EnglishTexts)
    {
        // The initialisers have already copied both tables, so the destructor can undo this fill.
        test::FillTextTablesFromCatalogue();
    }
    ~TAvailableSignalsMenuModelTest() override
    {
        FreeActiveSignals();
        FreeAvailableSignals();
        FreeUsageStatistics();
        UITexts = SavedUI;
        EnglishTexts = SavedEnglish;
    }

    // Keeps the order of the entries, so a comparison with a name list checks order as well as
    // content.
    static std::vector<WideString> Captions(const TAvailableSignalsMenuModel::TGroup &group)
    {
        std::vector<WideString> captions;
        for (const TGUIDMenuEntry &entry : group.Entries) {
            captions.push_back(entry.Caption);
        }
        return captions;
    }

    // Bound anew for each test, because the destructor frees the registry it refers to.
    TAvailableSignals &Registry = GetAvailableSignals();
    const TJXIDWideStrings SavedUI;
    const TJXIDWideStrings SavedEnglish;
};

using TNames = std::vector<WideString>;

TEST_F(TAvailableSignalsMenuModelTest,
       EntriesGoUnderTheirKindInRegistrationOrderAlsoWhenTheyComeLater)
{
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TIOGainOffset>(), u"Gain", SignalTypeProcessing, 44);
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TSourceSignalGenerator>(), u"Noise", SignalTypeSource, 94);
    // Built after two registrations and before the callbacks are set, so Noise and Gain are in the
    // groups but never in the heard list.
    TAvailableSignalsMenuModel model(Registry);
    std::vector<std::string> heard;
    model.OnGroupAdded = [&](TAvailableSignalsMenuModel::TGroup &group) {
        heard.push_back("group " + WideToUtf8(group.Caption));
    };
    model.OnEntryAdded = [&](TAvailableSignalsMenuModel::TGroup &group,
                             const TGUIDMenuEntry &entry) {
        heard.push_back(group.Name + " " + WideToUtf8(entry.Caption));
    };

    // A reference to the model's own list: the size checks further down see the fourth group
    // without asking again.
    const auto &groups = model.Groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]->Name, "AddSource");
    EXPECT_EQ(groups[1]->Name, "AddMIMO");
    EXPECT_EQ(groups[2]->Name, "AddSink");
    EXPECT_EQ(groups[0]->Caption, UITexts.GetItem(0x100044));
    EXPECT_EQ(groups[0]->ImageIndex, 10);
    EXPECT_EQ(Captions(*groups[0]), TNames{u"Noise"});
    EXPECT_EQ(groups[0]->Entries[0].ImageIndex, 94);
    EXPECT_EQ(groups[0]->Entries[0].GUID, catalogue_test::TSourceSignalGenerator::ClassGUID());
    EXPECT_EQ(Captions(*groups[1]), TNames{u"Gain"});
    EXPECT_TRUE(groups[2]->Entries.empty());
    // The group for other kinds does not exist until an entry needs it, so the lookup gives null
    // here.
    EXPECT_EQ(model.GroupOfType(4), nullptr);

    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TSinkMeter>(), u"Line", SignalTypeSink, 91);
    // A GUID that is already registered adds nothing: Again is missing both from the heard list
    // and from the sink group.
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TSinkMeter>(), u"Again", SignalTypeSink, 91); // same GUID
    // Inherits the fake sink but hides its ClassGUID, so that the next registration is not dropped
    // as a duplicate.
    struct TOther : catalogue_test::TSinkMeter
    {
        static constexpr TGUID ClassGUID() noexcept
        {
            return TGUID::FromText("{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A07}");
        }
    };
    // Kind 7 has no group of its own and so brings the fourth group into being.
    Registry.AddLocalSignal(SignalClassOf<TOther>(), u"Odd", 7, 3);

    // The new group is reported before its first entry, so a listener can make the sub-menu first.
    // That group has an empty Name, hence the leading space in the last text.
    EXPECT_EQ(heard, (std::vector<std::string>{"AddSink Line", "group Add Mixed", " Odd"}));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(model.GroupOfType(4), groups[3].get());
    // Once the fourth group exists it answers for kinds nobody has registered: 4 and 99 both lead
    // to it, though only kind 7 was added.
    EXPECT_EQ(model.GroupOfType(99), groups[3].get());
    EXPECT_EQ(Captions(*groups[2]), TNames{u"Line"});
}

TEST_F(TAvailableSignalsMenuModelTest, AKindBeyondTheThreeComesLaterUnderTheOtherKinds)
{
    TAvailableSignalsMenuModel model(Registry);
    ASSERT_EQ(model.Groups().size(), 3u);
    // Created by GUID only: the menus never offer it, whatever its kind.
    Registry.AddLocalSignal(SignalClassOf<catalogue_test::TIOGainOffset>(),
                            u"Hold",
                            SignalTypeProcessing,
                            71,
                            {},
                            /*bCreatableOnly=*/true);
    // Makes the fourth group even though the model started with an empty registry; Hold,
    // registered just before, left the count at three.
    Registry.AddLocalSignal(SignalClassOf<catalogue_test::TSinkMeter>(), u"Fourth", 4, 3);
    ASSERT_EQ(model.Groups().size(), 4u);
    EXPECT_EQ(Captions(*model.Groups()[3]), TNames{u"Fourth"});
    EXPECT_EQ(model.GroupOfType(4), model.Groups()[3].get());
    EXPECT_TRUE(model.GroupOfType(SignalTypeProcessing)->Entries.empty());
}

TEST_F(TAvailableSignalsMenuModelTest, ADropDownShowsCopiesOfOneKindAndNothingForAnEmptyKind)
{
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TSourceSignalGenerator>(), u"Noise", SignalTypeSource, 94);
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TIOGainOffset>(), u"Gain", SignalTypeProcessing, 44);
    TAvailableSignalsMenuModel model(Registry);

    // The list is returned by value, so using it up leaves the group's own entries alone.
    const std::vector<TGUIDMenuEntry> sources = model.DropDownEntries(SignalTypeSource);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].GUID, catalogue_test::TSourceSignalGenerator::ClassGUID());
    EXPECT_EQ(model.GroupOfType(SignalTypeSource)->Entries.size(), 1u); // still in the popup
    EXPECT_TRUE(model.DropDownEntries(SignalTypeSink).empty());
    // Kind 4 has no group at this point; the result is an empty list, the same as for the sink
    // group that exists but has no entries.
    EXPECT_TRUE(model.DropDownEntries(4).empty());
}

TEST_F(TAvailableSignalsMenuModelTest, AClickCreatesOneObjectPutsItInUseAndTracesIt)
{
    // Set up before the click, which leaves its trace in these statistics.
    CreateUsageStatistics(u"test");
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TIOGainOffset>(), u"Gain", SignalTypeProcessing, 44);
    TAvailableSignalsMenuModel model(Registry);

    const TComPtr<ISignal> signal = model.ItemClick(catalogue_test::TIOGainOffset::ClassGUID());
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->GetClassGUID(), catalogue_test::TIOGainOffset::ClassGUID());
    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    EXPECT_EQ(GetActiveSignals().GetSignal(0).Get(), signal.Get());
    // Held by reference, so the last check of this test also sees whether the second click added a
    // trace.
    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    ASSERT_EQ(traces.size(), 1u);
    // Just the end of the trace is compared, whatever stands before the bar. The class appears
    // without its leading T.
    const std::u16string_view expected = u"|SignalsMenu.Create(IOGainOffset)";
    EXPECT_TRUE(traces[0].ends_with(expected)) << WideToUtf8(traces[0]);

    EXPECT_FALSE(
        model.ItemClick(catalogue_test::TSinkMeter::ClassGUID())); // not registered: nothing
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
    EXPECT_EQ(traces.size(), 1u);
}

TEST_F(TAvailableSignalsMenuModelTest, TheRegistryForgetsTheModelWhenItGoes)
{
    {
        TAvailableSignalsMenuModel model(Registry);
        // Building the model is enough to hook it to the registry.
        EXPECT_TRUE(static_cast<bool>(Registry.OnSignalAdded));
    }
    EXPECT_FALSE(static_cast<bool>(Registry.OnSignalAdded));
    // With the model gone this must run without calling into it; a handler left behind would use a
    // destroyed object.
    Registry.AddLocalSignal(
        SignalClassOf<catalogue_test::TSourceSignalGenerator>(), u"Noise", SignalTypeSource, 94);
}

} // namespace
} // namespace kelvara
