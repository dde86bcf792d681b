/*
 * Provides a processing object and an output whose lifetime and set-up tests can follow. Both
 * count themselves in gAlive, so a test can tell whether they were destroyed. The processing
 * object makes its outputs in CreateSubObjects and not in its constructor, so they exist only once
 * set-up has run; public wrappers add and remove further ones.
 */
#pragma once

#include "SignalTestSupport.h"
#include "signals/TCustomMIMO.h"

#include <string>

namespace kelvara::signal_test {

// An output that counts itself and logs its set-up steps.
class TTestOutput : public TCustomOutput
{
public:
    TTestOutput(IInterface *controller,
                TGetDataSize aGetDataSize,
                TSetDataSize aSetDataSize,
                TGetDataPointer aGetDataPointer,
                TGetDateTime aGetNewDateTime)
        : TCustomOutput(controller, aGetDataSize, aSetDataSize, aGetDataPointer, aGetNewDateTime)
    {
        ++gAlive;
    }
    ~TTestOutput() override { --gAlive; }

    // Gets one letter per finished step, added after the base class has done its part, so the text
    // shows which steps ran and in what order.
    std::string SetUp;

protected:
    void CreateSubObjects() override
    {
        TCustomOutput::CreateSubObjects();
        SetUp += "C";
    }
    void InitSubObjects() override
    {
        TCustomOutput::InitSubObjects();
        SetUp += "I";
    }
    void AfterInitialize() override
    {
        TCustomOutput::AfterInitialize();
        SetUp += "A";
    }
};

// A processing object named "Filter" (unnumbered) with `outputs` outputs made in its set-up;
// the protected controls are open to the tests.
class TTestMIMO : public TCustomMIMO
{
public:
    explicit TTestMIMO(int outputs = 1,
                       TMimoMode mode = TMimoMode::mmAllToAll,
                       bool variable = false)
        : FInitialOutputs(outputs)
    {
        ++gAlive;
        FMode = mode;
        FIsOutputCountVariable = variable;
        SetNumber(0);
    }
    ~TTestMIMO() override { --gAlive; }

    // The cast is unchecked, so the index must be that of an output made by Add, not one of
    // another class from AddOutputForTest.
    TTestOutput *Out(int index) const { return static_cast<TTestOutput *>(GetOutputObj(index)); }
    TTestOutput *Add(const WideString &ownName = {}, std::int32_t index = -1)
    {
        auto *output =
            static_cast<TTestOutput *>(AddOutput(0x80000, &NewCustomOutput<TTestOutput>, index));
        if (!ownName.empty()) {
            output->SetName(ownName);
        }
        return output;
    }
    TCustomOutput *AddOutputForTest(TCustomOutputClass outputClass)
    {
        return AddOutput(0x80000, outputClass, -1);
    }
    void Remove(std::int32_t index) { DeleteOutput(index); }
    void SetNameTransparent(bool value) { FIsNameTransparent = value; }

protected:
    // Only the number of outputs is passed on; the mode and the variable flag take the
    // constructor's defaults.
    TCustomSignal *NewInstance() const override { return CreateObject<TTestMIMO>(FInitialOutputs); }
    void CreateSubObjects() override
    {
        TCustomMIMO::CreateSubObjects();
        SetName(u"Filter");
        SetMaxSourceCount(0);
        for (int i = 0; i < FInitialOutputs; ++i) {
            (void)Add();
        }
    }

private:
    int FInitialOutputs;
};

} // namespace kelvara::signal_test
