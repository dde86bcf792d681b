/*
 * Writes graph events to the "graph" log category: a line shown, a line removed, and how many plot
 * pixels carry a line's colour. The two line messages go out at once, while a picture change only
 * sets a flag and starts a one-shot timer, whose handler takes a snapshot and counts. The notices
 * return early when the category is off.
 */
#include "display/graph/TDXGraph.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/gui/SystemColors.h"
#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/WideString.h"

#include <QImage>

#include <cstdio>
#include <string>

namespace kelvara {

namespace {

constexpr std::string_view GraphLog = "graph";

std::string Hex6(TColor color)
{
    // Six digits and the terminator need seven bytes. The mask drops the top byte, so the value
    // cannot grow past six digits: 0xFF gives "0000FF".
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}

} // namespace

void TDXGraph::LogLineShown(TSinkLine &line)
{
    if (!LogEnabled(GraphLog) || line.GetSourceCount() == 0) {
        return;
    }
    // A line whose first scale is not a TCoupledScale has no side to report, so nothing is logged
    // for it.
    const auto *scale = dynamic_cast<TCoupledScale *>(line.GetScale(0));
    if (scale == nullptr) {
        return;
    }
    const TComPtr<ISource> source = line.GetSource(0);
    std::string text =
        "line shown graph=" + std::to_string(FNumber + 1)
        + " index=" + std::to_string(IndexOfLine(line))
        + " side=" + (scale->Position() == TObjectPosition::opLeft ? "left" : "right") + " colour=$"
        + Hex6(line.Color()) + " source=" + WideToUtf8(kelvara::SourceDisplayName(source.Get()));
    if (const TComPtr<IChannel> channel = Query<IChannel>(source.Get())) {
        text += " channel=" + std::to_string(channel->GetChannelNr() + 1);
    }
    LogLine(GraphLog, text);
}

void TDXGraph::LogLineRemoved(std::int32_t index) noexcept
{
    if (FDestroying || !LogEnabled(GraphLog)) {
        return;
    }
    LogLine(GraphLog,
            "line removed graph=" + std::to_string(FNumber + 1)
                + " index=" + std::to_string(index));
}

void TDXGraph::NotePictureChanged()
{
    if (FDestroying || !LogEnabled(GraphLog)) {
        return;
    }
    FPictureChanged = true;
    // The timer is created at the first change that is to be logged and reused afterwards.
    if (FPixelReportTimer == nullptr) {
        FPixelReportTimer = std::make_unique<TJxTimerOneShot>();
        FPixelReportTimer->SetInterval(1000);
        FPixelReportTimer->OnTimer = [this] { ReportPixels(); };
    }
    // A running timer is not restarted, so a steady stream of changes cannot keep postponing the
    // report.
    if (!FPixelReportTimer->Enabled()) {
        FPixelReportTimer->SetEnabled(true);
    }
}

void TDXGraph::ReportPixels()
{
    if (!FPictureChanged || FDestroying || FLines.empty()) {
        return;
    }
    FPictureChanged = false;
    const QImage shot = Snapshot();
    // The snapshot's paint must not count as a change of its own.
    FPictureChanged = false;
    const std::int32_t b = BorderWidth();
    std::string text = "pixels graph=" + std::to_string(FNumber + 1)
                       + " width=" + std::to_string(FDrawRect.Right - FDrawRect.Left + 1)
                       + " height=" + std::to_string(FDrawRect.Bottom - FDrawRect.Top + 1);
    // Lines that share a colour count the same pixels, so the counts can add up to more than the
    // plot holds.
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const TColor color = ColorToRGB(FLines[i]->Color());
        std::int64_t count = 0;
        for (std::int32_t y = FDrawRect.Top; y <= FDrawRect.Bottom; ++y) {
            for (std::int32_t x = FDrawRect.Left; x <= FDrawRect.Right; ++x) {
                // FDrawRect lies inside the border while the snapshot includes it, hence the shift
                // by b.
                if (shot.valid(x + b, y + b) && PixelToColor(shot.pixel(x + b, y + b)) == color) {
                    ++count;
                }
            }
        }
        text += " line" + std::to_string(i) + "=" + std::to_string(count);
    }
    LogLine(GraphLog, text);
}

} // namespace kelvara
