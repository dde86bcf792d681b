#pragma once

#include "foundation/CommonInterfaces.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "platform/com/TComPtr.h"

#include <QWidget>

#include <vector>

class QFrame;
class QScrollArea;
class QVBoxLayout;

namespace kelvara {

class IClipper;
class IGainOffset;
class ISignalGenerator;
class TDXGraph;
class TDXView;
class TGeneratorPropertyRow;
class TGeneratorPropertyRowConnected;
class TIOSignalGenerator;
class TObject;
class TObjectRef;
class TSinkLine;
class TSrcArbitrary;

// The body of a generator's window: on a panel in the colours of a display scheme, one row
// per numeric setting of the generator (higher categories on top) and a small graph that
// previews one period of the output as the generator would produce it. The preview runs a
// signal generator block (5000 samples over one second at 1 Hz) or, for arbitrary
// waveforms, the generator's own data through a gain/offset block, and clips either to the
// generator's output range. Holds the generator counted and follows its current settings;
// drops it when the generator hides. Owned by its Qt parent; main thread.
class TGeneratorDisplayFrame : public QWidget
{
public:
    explicit TGeneratorDisplayFrame(QWidget *parent = nullptr);
    ~TGeneratorDisplayFrame() override;

    QFrame &pnlView() const noexcept { return *FPnlView; }
    QScrollArea &sbProperties() const noexcept { return *FSbProperties; }
    TDXView &View() const noexcept { return *FView; }
    TDXGraph &Graph() const noexcept { return *FGraph; }
    // The preview line (the clipper's output).
    TSinkLine *PreviewLine() const noexcept { return FLine; }
    IClipper &Clipper() const noexcept { return *FClipper; }
    IGainOffset &GainOffset() const noexcept { return *FGainOffset; }
    TIOSignalGenerator &SignalBlock() const noexcept { return *FSignalIntObj; }
    TSrcArbitrary &ArbitrarySource() const noexcept { return *FSignalArbObj; }
    bool IsArbInUse() const noexcept { return FIsArbInUse; }

    const TGeneratorDisplaySettings &Settings() const noexcept { return FSettings; }
    void SetSettings(const TGeneratorDisplaySettings &value);
    IFunctionGenerator *Generator() const noexcept { return FGenerator.Get(); }
    // Rows for the new generator's numeric properties and a preview of its output.
    void SetGenerator(IFunctionGenerator *value);
    // The rows in top-to-bottom order.
    std::vector<TGeneratorPropertyRow *> Rows() const;
    TGeneratorPropertyRowConnected *RowOf(std::string_view itemName) const;

    // Brings the preview up to the generator's current settings of `changes`; answers whether
    // any of them concerns the preview.
    bool FollowGenerator(TSettingMask changes);

private:
    void BuildPreview();
    void ClearRows();
    void AddRows();
    void GeneratorSettingsChanged(IInterface *sender, TSettingMask changes);
    void GeneratorHiding(TObject *sender);
    void RowVisibleChanged(TGeneratorPropertyRow *row);
    void RowUnitWidthChanged(TGeneratorPropertyRow *row);
    void ApplyRowColors(QWidget &child) const;
    TSettingsChangeHandler Handler()
    {
        return {this, &TGeneratorDisplayFrame::GeneratorSettingsChanged};
    }

    QFrame *FPnlView;
    QScrollArea *FSbProperties;
    QWidget *FRowsHolder;
    QVBoxLayout *FRowsLayout;
    TDXView *FView = nullptr;
    TDXGraph *FGraph = nullptr;
    TSinkLine *FLine = nullptr;
    TComPtr<IFunctionGenerator> FGenerator;
    TComPtr<IFGSettings> FGeneratorCurrent;
    TObjectRef *FGeneratorRef;
    TComPtr<ISignalGenerator> FSignalInt;
    TIOSignalGenerator *FSignalIntObj = nullptr;
    TComPtr<IInterface> FSignalArb;
    TSrcArbitrary *FSignalArbObj = nullptr;
    TComPtr<IGainOffset> FGainOffset;
    TComPtr<IClipper> FClipper;
    bool FIsArbInUse = false;
    TGeneratorDisplaySettings FSettings;
};

} // namespace kelvara
