#pragma once

#include "LineGraphFake.h"
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleTriggerSymbol.h"
#include "display/lines/TSinkLine.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara::testing {

// A logarithm block: a processing object with one output marked logarithmic.
class TFakeLogBlock : public TInterfaced<signal_test::TTestMIMO, ILog>
{
public:
    TFakeLogBlock() { SetMaxSourceCount(1); }

protected:
    void CreateSubObjects() override
    {
        TInterfaced::CreateSubObjects();
        Out(0)->SetDataDistribution(2);
    }
};

// A logarithm block that takes no input.
class TRefusingLogBlock : public TFakeLogBlock
{
public:
    std::int32_t ConnectSource(ISource * /*aSource*/) override { return ConnectNotCompatible; }
};

// Registers TBlock as the program's logarithm block class; FreeAvailableSignals forgets it.
template <class TBlock = TFakeLogBlock>
void RegisterFakeLogBlocks()
{
    GetAvailableSignals().AddLocalSignal(
        {CLSID_TIOLog,
         [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<TBlock>())); }},
        u"Logarithm",
        SignalTypeProcessing,
        -1);
}

// A channel with a trigger: a buffer source that offers IChannelTrigger.
class TTriggerChannel : public TInterfaced<signal_test::TBufferSource, IChannelTrigger>
{
public:
    TComPtr<ISettings> GetCurrent() override { return {}; }
    TComPtr<ISettings> GetNext() override { return {}; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return {}; }
    TComPtr<IChannelTriggerSettings> GetCurrentTriggerSettings() override { return {}; }
    TComPtr<IChannelTriggerSettings> GetNextTriggerSettings() override { return {}; }
};

// A trigger symbol of fixed size that counts its repositionings.
class TFakeTriggerSymbol : public TScaleTriggerSymbol
{
public:
    explicit TFakeTriggerSymbol(IChannelTrigger *trigger)
        : FTrigger(trigger)
    {
        resize(8, 6);
    }
    void RePosition() override { ++Repositions; }
    void SetAllowShow(bool value) override { Allowed = value; }
    void PrintTo(TCanvas &canvas, const TRect &rect, const TRect &, const TScaleSettings *) override
    {
        canvas.Brush.Color = 0x0000FF;
        canvas.FillRect(rect);
        Printed.push_back(rect);
    }
    IChannelTrigger *Trigger() const override { return FTrigger; }

    int Repositions = 0;
    bool Allowed = true;
    std::vector<TRect> Printed;

private:
    IChannelTrigger *FTrigger;
};

// A Float64 source over [minVal, maxVal] in `unit`.
inline TComPtr<ISource> RangeSource(double minVal,
                                    double maxVal,
                                    const WideString &unit = u"V",
                                    double frequency = 1000,
                                    std::int64_t size = 100)
{
    auto *source = CreateObject<signal_test::TBufferSource>();
    TComPtr<ISource> held(source);
    source->SetDataTypeSI(0x80000);
    source->SetSampleFrequency(frequency);
    source->SetDataSize(size);
    source->SetUnit(unit);
    source->SetMinMaxVal(minVal, maxVal, /*bForce=*/true);
    return held;
}

// Deletes the scales that ended themselves.
inline void DeleteEndedScales()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Texts, images, a manual message loop (blinking), and a graph of the chosen type whose
// new scales are coupled scales in `Parent`.
class TCoupledScaleFixture : public ::testing::Test
{
protected:
    explicit TCoupledScaleFixture(TGraphType type = gtTime)
        : Graph(type, 60, 40)
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        SetCurrentMessageLoop(&Loop);
        CreateAppUIItems();
        Graph.ScaleParent = &Parent;
        Parent.resize(200, 200);
    }
    ~TCoupledScaleFixture() override
    {
        FreeAvailableSignals();
        TCoupledScale::SetTriggerSymbolFactory({});
        for (const TComPtr<IInterface> &object : Graph.SubObjects) {
            if (const TComPtr<ISink> sink = Query<ISink>(object.Get())) {
                (void)sink->DisconnectSources();
            }
        }
        Graph.SubObjects.clear();
        DeleteEndedScales();
        FreeAppUIItems();
        SetCurrentMessageLoop(nullptr);
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
        DoneUnitTexts();
    }

    TCoupledScale *NewScale(TObjectPosition side = TObjectPosition::opLeft)
    {
        return static_cast<TCoupledScale *>(Graph.NewScale(side));
    }
    // A line of the graph fed by `source` (which keeps it alive), or kept by the returned
    // reference when no source is given.
    TSinkLine *NewLine(ISource *source, TComPtr<ISink> *keep = nullptr)
    {
        TComPtr<ISink> line = Graph.NewLine();
        if (source != nullptr) {
            EXPECT_EQ(line->ConnectSource(source), 0);
        }
        if (keep != nullptr) {
            *keep = line;
        }
        return static_cast<TSinkLine *>(line.Get());
    }
    static void UseFakeLogBlocks() { RegisterFakeLogBlocks(); }

    TManualMessageLoop Loop;
    TFakeLineGraph Graph;
    QWidget Parent;
};

} // namespace kelvara::testing
