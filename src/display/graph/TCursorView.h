#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/rtl/TRect.h"

#include <QObject>

#include <cstdint>

namespace kelvara {

class TCanvas;
class TValueCollection;

// The cursor readout a graph draws into its plot area in place of the floating value window:
// it listens to the graph's value collection and writes the readings as text at a corner of
// a canvas (CursorViewLayout), without lines or background. It is no control: the graph owns
// it (as its Qt parent), draws it at every background paint and on the printed page, and
// repaints on OnChange. While it lives it is the only handler of the collection's events it
// takes; the floating window never lives at the same time. Main thread.
class TCursorView : public QObject, public TObject
{
public:
    TCursorView(QObject *owner, TValueCollection *valueCollection);
    ~TCursorView() override;

    // Fired with the view as sender whenever a reading may have changed.
    TNotifyEvent OnChange;
    // The graph's legend names the lines: the source names are not drawn (their room stays).
    bool LegendReplacesSourceCol = false;

    // Null once released.
    TValueCollection *ValueCollection() const noexcept { return FValueCollection; }
    // Draws the readout with the top-left corner of rect; nothing once the collection was
    // released. looks, when it is a TGraphSettings whose scale settings always use their
    // default colour, gives the text colour; white otherwise.
    void PrintTo(TCanvas &canvas, const TRect &rect, const TObject *looks) const;

private:
    void Changed(TObject *sender);
    void ChangedIndex(TObject *sender, std::int32_t index);
    void ChangedIndex2(TObject *sender, std::int32_t index1, std::int32_t index2);
    void ReleaseContainer(TObject *sender);
    void Release() noexcept;

    TValueCollection *FValueCollection = nullptr;
};

} // namespace kelvara
