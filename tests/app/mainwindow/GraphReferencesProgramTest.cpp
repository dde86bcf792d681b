/*
 * Takes reference copies of a graph line by the scale popup and the graph menu, then refreshes one
 * by its toolbar button, with the program's registered block classes behind them. The fixture
 * starts the global services before it makes the source and the view, and frees them after both
 * are gone, because the graph and its lines use them. The single test builds on its own earlier
 * steps: each copy adds a line and a button, so the expected counts depend on their order.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "common/RangeVariant.h"
#include "common/TUsageStatistics.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TSinkLine.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TIOMemHold.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// The program's own block classes make the references of a shown graph window.
class GraphReferencesProgramTest : public ::testing::Test
{
protected:
    GraphReferencesProgramTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        CreateAppUIItems();
        RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
        RegisterAvailableSignals();
        Source = CreateObject<graph_test::TSampleSource>();
        View = std::make_unique<TDXView>();
        View->resize(500, 300);
        View->show();
    }
    ~GraphReferencesProgramTest() override
    {
        (void)Source->DisconnectSinks();
        Source = nullptr;
        // The graph takes its children along, those waiting for deletion too; what other
        // tests of this program left waiting is not this test's to delete.
        View.reset();
        FreeAppUIItems();
        FreeUsageStatistics();
        // Loop is a member and dies after this body, so the global pointer to it has to be cleared
        // here; left set, it would dangle into the next test.
        SetCurrentMessageLoop(nullptr);
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // Declared first and so destroyed last, after View and Source, which may still have messages
    // waiting on it.
    TManualMessageLoop Loop;
    std::unique_ptr<TDXView> View;
    TComPtr<graph_test::TSampleSource> Source;
};

TEST_F(GraphReferencesProgramTest, TheMenusOfferReferencesAndTheButtonTakesACopy)
{
    TDXGraph &graph = *View->GetGraph(0);
    Source->SetBlock(std::vector<double>(50, 0.25));
    TSinkLine *line = graph.Add(Source.Get(), TAlign::alLeft);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(graph.MakesReferences());
    EXPECT_TRUE(graph.RefsMenuItem()->isEnabled());

    TCoupledScale *scale = line->CoupledScale(0);
    ASSERT_NE(scale, nullptr);
    graph.ScalePopupMenuPopup(scale);
    TScalePopupItem &item = graph.CoupledScalePopup().RefLine();
    ASSERT_TRUE(item.Visible());
    ASSERT_TRUE(item.Enabled());
    item.Click();
    ASSERT_EQ(graph.LineCount(), 2);
    TSinkLine *reference = graph.Lines()[1];
    ASSERT_TRUE(IsReferenceSink(reference));
    const TComPtr<IInterface> block = SourceBlock(reference->GetSource(0).Get());
    // The copy draws from a memory block of its own, not from Source, so it can keep old data
    // while the signal goes on.
    EXPECT_NE(dynamic_cast<TIOMemHold *>(Query<ISignal>(block.Get()).Get()), nullptr);

    // The graph menu's command copies the line again; each copy has its button.
    graph.RefsMenuItem()->trigger();
    EXPECT_EQ(graph.LineCount(), 3);
    ASSERT_EQ(graph.ReferenceToolbar().actions().size(), 2);
    // Buttons stand in the order of the references, so the first action belongs to the line held
    // in `reference`.
    QAction *sample = graph.ReferenceToolbar().actions()[0];
    EXPECT_TRUE(sample->isEnabled());
    // Both copies were taken while Source held 0.25. The new block has the opposite sign, so a
    // first value of -0.25 in the reference below means that new data came in, not that the old
    // copy was read again.
    Source->SetBlock(std::vector<double>(50, -0.25));
    Source->Announce(0x80000000);
    sample->trigger();
    EXPECT_EQ(static_cast<const double *>(reference->GetSource(0)->GetDataPointer())[0], -0.25);
    EXPECT_TRUE(graph.DeleteRefsMenuItem()->isEnabled());
}

} // namespace
} // namespace kelvara
