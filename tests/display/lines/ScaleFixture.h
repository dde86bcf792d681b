#pragma once

#include "common/UnitTexts.h"
#include "display/lines/TCustomScale.h"
#include "support/CatalogueTexts.h"

#include <QWidget>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace kelvara::testing {

// The bytes of two doubles, as a TBounds field holds them.
inline std::string Doubles(double a, double b)
{
    std::string bytes(16, '\0');
    std::memcpy(bytes.data(), &a, 8);
    std::memcpy(bytes.data() + 8, &b, 8);
    return bytes;
}

// Counts the firings of a notify event.
struct TEventCounter
{
    int Count = 0;
    void Fired(TObject *) { ++Count; }
    TNotifyEvent Event() { return TNotifyEvent(this, &TEventCounter::Fired); }
};

// A scale whose orientation the test chooses, as descendants do.
class TTestScale : public TCustomScale
{
public:
    using TCustomScale::SetOrientation;
    using TCustomScale::TCustomScale;
    using TCustomScale::UsableLength;
    TColorArray &LineColors() { return ColorsRef(); }
};

// The English texts and unit texts, and a scale with a parent (so that it sizes itself)
// that counts its changes.
class TScaleFixture : public ::testing::Test
{
protected:
    TScaleFixture()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        Scale = new TTestScale(&Parent);
        Scale->OnChanged = TNotifyEvent(this, &TScaleFixture::Changed);
    }
    ~TScaleFixture() override { DoneUnitTexts(); }

    void Changed(TObject *) { ++Changes; }

    QWidget Parent;
    TTestScale *Scale;
    int Changes = 0;
};

} // namespace kelvara::testing
