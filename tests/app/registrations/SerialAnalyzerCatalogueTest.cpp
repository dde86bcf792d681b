/*
 * Checks that the serial analyzer is registered as a sink with its menu tags, is offered in the
 * sink menu and is made by a click, which leaves it as the single active signal. A guard undoes
 * the global registrations when the test ends.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "common/RangeVariant.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(SerialAnalyzerCatalogueTest, OfferedUnderTheAnalyzersAndMadeByAClick)
{
    RegisterRangeVariantType();
    struct TUnregister
    {
        ~TUnregister()
        {
            // The guard is the first local, so it runs last, after the sink pointer and the menu
            // model are gone. Within it the range variant type goes last, after the objects and
            // registries.
            FreeActiveSignals();
            FreeAvailableSignals();
            FreeElementTranslatorClasses();
            TWorkerResample::FreeAvailableMethods();
            UnregisterRangeVariantType();
        }
    } unregister;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    const TGUID id = TSinkSerialAnalyzer::ClassGUID();
    // Set only by a matching row; without it a missing registration would skip the checks in the
    // loop and pass.
    bool listed = false;
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        if (info.ClassType.ClassGUID == id) {
            listed = true;
            EXPECT_EQ(info.Tags, (std::vector<WideString>{u"Velmor", u"Analyzer"}));
            EXPECT_EQ(info.dwType, SignalTypeSink);
        }
    }
    EXPECT_TRUE(listed);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
    EXPECT_TRUE(std::any_of(
        sinks.begin(), sinks.end(), [&](const TGUIDMenuEntry &entry) { return entry.GUID == id; }));
    const TComPtr<ISignal> sink = model.ItemClick(id);
    ASSERT_TRUE(sink);
    auto *made = dynamic_cast<TSinkSerialAnalyzer *>(sink.Get());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetMaxSourceCount(), 8);
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
}

} // namespace
} // namespace kelvara
