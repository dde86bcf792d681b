#pragma once

#include "display/graph/core/ValueTablePrinting.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"

#include <QObject>

#include <array>

namespace kelvara {

class ISink;
class TCanvas;
class TJXAction;
class TJxImageList;
class TObject;
class TValueCollection;

// The shared pictures of the standard measurements ("ImgMeasurementsPNG", 30) and of the
// value collection's commands ("ImgMeasurementActionsPNG", 5), 16 pixels high, made on first
// use and kept to the end of the program. Main thread.
TJxImageList &MeasurementImages();
TJxImageList &MeasurementActionImages();

// The dialogs of a value collection, shown through Dialogs().
// Lists the currently allowed members without a row (only when there are any) and adds the
// checked ones in list order.
void ShowAddMeasurementsDialog(TValueCollection &collection);
// Lists every currently allowed member, checked when it has a row; OK makes the checked ones
// the collection's set.
void ShowSelectMeasurementsDialog(TValueCollection &collection);
// The reference resistance of power and dBm, from the smallest positive number to 10 MΩ.
void EditDBmRefResistance(TValueCollection &collection);
// The table as tab-separated lines on the clipboard.
void CopyValueCollectionToClipboard(TValueCollection &collection);

// Text widths measured on the canvas at a font height of the printing convention.
TTextWidth CanvasTextWidths(TCanvas &canvas);
// The size the collection's table needs on the canvas with its current font.
TPoint ValueTableRequiredSize(TValueCollection &collection, TCanvas &canvas, bool showBaseInfo);
// Draws a laid-out table: background, title fills, texts, frames and lines; the font
// height is restored, colours and pen width stay as set. Nothing for a layout not Valid.
void DrawValueTableLayout(TCanvas &canvas,
                          const TValueTableLayout &layout,
                          const TValueTableColors &colors);
// Draws the table into rect (keeping its proportions) on any canvas; the font height is
// restored, colours and pen width stay as set.
void PrintValueTable(TValueCollection &collection,
                     TCanvas &canvas,
                     const TRect &rect,
                     const TValueTableColors &colors,
                     bool showBaseInfo);

// The four commands of one value collection as actions of a window: add measurements,
// select measurements, copy to the clipboard and the impedance. The add command is enabled
// while the collection has an allowed member without a row. Owned by its Qt parent; keeps
// the collection alive while it lives. Main thread.
class TValueCollectionActions : public QObject
{
public:
    TValueCollectionActions(TValueCollection &collection, QObject *parent);
    ~TValueCollectionActions() override;

    TJXAction *AddMeasurementsAction() const noexcept { return FActions[0]; }
    TJXAction *SelectMeasurementsAction() const noexcept { return FActions[1]; }
    TJXAction *CopyToClipboardAction() const noexcept { return FActions[2]; }
    TJXAction *DBmReferenceResistanceAction() const noexcept { return FActions[3]; }

private:
    void CommandsChanged(TObject *sender);

    TValueCollection &FCollection;
    TComPtr<ISink> FKeep;
    std::array<TJXAction *, 4> FActions{};
};

} // namespace kelvara
