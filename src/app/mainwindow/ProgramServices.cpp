/*
 * Passes requests for dialogs and pictures on to the program's shared message boxes and global
 * picture list. A connector picture takes the longest path: the request builds a generator for one
 * kind and colour, hands its ownership to the picture list and answers the list's index, while the
 * drawing itself is done by the generator at the size it is given. No state is kept here between
 * calls, apart from the kind and colour inside each generator.
 */
#include "app/mainwindow/ProgramServices.h"

#include "instruments/settings/HWInterfaces.h"
#include "instruments/valid/TValidHW.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TWideStringSelect.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

namespace kelvara {

namespace {

// A connector seen from the front, filled with the channel's colour: a BNC socket as a
// ring with its centre pin, a dual banana socket as two holes side by side.
class TConnectorImageGenerator final : public TCustomImageGenerator
{
public:
    TConnectorImageGenerator(TConnectorKind kind, std::int32_t color)
        : FKind(kind)
        , FColor(color)
    {}

    // Builds the key from the two values the drawing depends on besides its size, so equal
    // requests give equal keys. The mask drops the top byte, which the drawing ignores too:
    // 0x010000FF and 0x000000FF both end in "0000FF".
    std::string GetID() const override
    {
        char id[48];
        std::snprintf(id,
                      sizeof id,
                      "Connector.%d.%06X",
                      static_cast<int>(FKind),
                      static_cast<unsigned>(FColor) & 0xFFFFFFu);
        return id;
    }

    QImage GetImage(std::int32_t nWidth, std::int32_t nHeight) override
    {
        QImage image(nWidth, nHeight, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without this fill, leftover memory would show around
        // the circles.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
        const QColor fill(FColor & 0xFF, (FColor >> 8) & 0xFF, (FColor >> 16) & 0xFF);
        const QColor edge(Qt::black);
        const double w = nWidth;
        const double h = nHeight;
        // The outline scales with the width, 2 pixels at 32, and stays at 1 for widths below 16.
        painter.setPen(QPen(edge, std::max(1.0, w / 16)));
        painter.setBrush(fill);
        if (FKind == TConnectorKind::ckBNC) {
            painter.drawEllipse(QRectF(w * 0.08, h * 0.08, w * 0.84, h * 0.84));
            painter.setBrush(edge);
            painter.drawEllipse(QRectF(w * 0.4, h * 0.4, w * 0.2, h * 0.2));
        } else {
            painter.drawEllipse(QRectF(w * 0.02, h * 0.27, w * 0.46, h * 0.46));
            painter.drawEllipse(QRectF(w * 0.52, h * 0.27, w * 0.46, h * 0.46));
        }
        return image;
    }

private:
    TConnectorKind FKind;
    std::int32_t FColor;
};

} // namespace

std::int32_t TQtLanguageChoiceDialogs::ShowWideStringSelect(const WideString &caption,
                                                            const TWideStringRows &rows,
                                                            const AnsiString &fontName,
                                                            std::int32_t preselected,
                                                            bool sorted,
                                                            std::int32_t width,
                                                            std::int32_t height)
{
    // The namespace qualifier is needed: the bare name would find this method again and recurse
    // without end.
    return kelvara::ShowWideStringSelect(
        caption, rows, fontName, preselected, sorted, width, height);
}

void TQtLanguageChoiceDialogs::ShowInformation(const WideString &message)
{
    ShowMessageW(message);
}

std::int32_t ConnectorImageIndex(TConnectorKind kind, std::int32_t color)
{
    return GlobalImages().IndexOf(std::make_unique<TConnectorImageGenerator>(kind, color));
}

void ShowInstrumentMessage(const TInstrumentMessage &message)
{
    // A message without text IDs has nothing to show, so no empty box appears.
    if (message.TextIDs.empty()) {
        return;
    }
    MessageDlgRemembered(message.TextIDs,
                         TMsgDlgType::mtError,
                         TMsgDlgButtons{TMsgDlgBtn::mbOK},
                         0,
                         message.Args,
                         /*permanent=*/true,
                         /*temporary=*/false,
                         u"\r\n");
}

} // namespace kelvara
