#pragma once

#include "app/desktop/GraphImageKinds.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class TDXGraph;
class TGraphSettings;

// Saves the graph as a picture file of width × height pixels painted with `looks` (nil: the
// printing looks, black on white; the graph's own are graph.Settings()). A size the program
// does not make (IsGraphImageSizeAllowed) raises EArgumentException with
// GraphImageSizeMessage and the file, before anything is made. A metafile is painted into a
// rectangle one pixel larger each way with XOR drawing off; the other kinds are painted into
// a 32-bit image with XOR drawing as `xorWhilePainting` asks and written as PNG, BMP or JPEG
// (quality 90) by Qt's writers straight into the file, as GIF by TGifWriter. The graph's XOR
// drawing is restored in every case. The file is written beside the target and renamed over
// it, so a failure leaves the old file as it was; one that cannot be created raises
// FileNotCreatedError (text 0x100119 with the system's reason, none when the picture could
// not be encoded; "out of memory" when the image could not be had), one the disk refuses
// EWriteError naming the file and the system's reason. When the system asks the program to
// end (EndSignalled) the save stops at its next step - after the drawing, between the rows
// it encodes, between the pieces it writes - and raises EAbort; no new file is left. Main
// thread.
void SaveGraphImage(TDXGraph &graph,
                    const TGraphSettings *looks,
                    const WideString &fileName,
                    TGraphImageKind kind,
                    std::int32_t width,
                    std::int32_t height,
                    bool xorWhilePainting);

} // namespace kelvara
