#pragma once

// What the analysers' window tests share: finding an analyser's window among the top-level
// widgets, an analyser of the setup with its window (taken out of the setup again as the
// program does it), and the demonstration-oscilloscope fixture that makes an analyser from
// the add-object menu.

#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "common/RangeVariant.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/ui/ProtocolDecoderWindows.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"

#include <QApplication>

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara::test {

template <class TForm>
TForm *TopLevelForm()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = dynamic_cast<TForm *>(widget)) {
            return form;
        }
    }
    return nullptr;
}

// An analyser in the setup, its window made by the installed factory.
template <class TSink, class TForm>
class AnalyzerWindowFixture : public ::testing::Test
{
protected:
    AnalyzerWindowFixture()
    {
        FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        RegisterProtocolDecoderWindows();
        Sink = CreateObject<TSink>();
        Ref = TComPtr<ISink>(static_cast<ISink *>(Sink));
        GetActiveSignals().Add(static_cast<ISink *>(Sink));
    }
    ~AnalyzerWindowFixture() override
    {
        // Taken out of the setup as the program does it: its items end, and with them the
        // window's hold on them.
        if (Ref) {
            Sink->HideNotify();
        }
        Ref = nullptr;
        FreeActiveSignals();
        Sources.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterProtocolDecoderWindows();
        UnregisterRangeVariantType();
    }

    static TForm *Form() { return TopLevelForm<TForm>(); }

    graph_test::TSampleSource *NewSource(double sampleRate)
    {
        TComPtr<graph_test::TSampleSource> source = CreateObject<graph_test::TSampleSource>();
        source->SetSampleFrequency(sampleRate);
        Sources.push_back(source);
        return source.Get();
    }

    TSink *Sink = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<graph_test::TSampleSource>> Sources;
};

// A demonstration oscilloscope beside the add-object menu of the program's catalogue.
struct AnalyzerDemoScopeFixture : DemoScopeFixture
{
    AnalyzerDemoScopeFixture() { RegisterProtocolDecoderWindows(); }
    ~AnalyzerDemoScopeFixture() override
    {
        FreeActiveSignals();
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UnregisterProtocolDecoderWindows();
    }

    // The analyser class stands under Velmor > Analyzer and in the sinks' drop-down; choosing
    // it makes an analyser (nil when it is none).
    template <class TSink>
    TComPtr<ISignal> AddFromMenu()
    {
        RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
        RegisterAvailableSignals();
        const TGUID id = TSink::ClassGUID();
        bool listed = false;
        for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
            if (info.ClassType.ClassGUID == id) {
                listed = true;
                EXPECT_EQ(info.Tags, (std::vector<WideString>{u"Velmor", u"Analyzer"}));
            }
        }
        EXPECT_TRUE(listed);
        TAvailableSignalsMenuModel model(GetAvailableSignals());
        const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
        EXPECT_TRUE(std::any_of(sinks.begin(), sinks.end(), [&](const TGUIDMenuEntry &entry) {
            return entry.GUID == id;
        }));
        return model.ItemClick(id);
    }
};

} // namespace kelvara::test
