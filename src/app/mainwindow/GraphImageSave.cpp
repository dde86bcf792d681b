#include "app/mainwindow/GraphImageSave.h"

#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "common/TGifWriter.h"
#include "display/graph/TDXGraph.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TEnhancedMetafile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <vector>

namespace kelvara {

namespace {

constexpr int JpegQuality = 90;

// Switches the graph's XOR drawing for the painting and back afterwards, whatever happens.
class TXORScope
{
public:
    TXORScope(TDXGraph &graph, bool value)
        : FGraph(graph)
        , FSaved(graph.DrawXOR())
    {
        graph.SetDrawXOR(value);
    }
    ~TXORScope() { FGraph.SetDrawXOR(FSaved); }
    TXORScope(const TXORScope &) = delete;
    TXORScope &operator=(const TXORScope &) = delete;

private:
    TDXGraph &FGraph;
    bool FSaved;
};

// Raises what the file stream raises: the file and the system's reason.
void WriteBytes(const WideString &fileName, const char *bytes, std::int64_t count)
{
    TFileStream out(fileName, fmCreate);
    out.WriteBuffer(bytes, count);
    out.Close();
}

std::vector<std::uint8_t> EncodeGif(const QImage &image)
{
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width())
                   * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const std::uint32_t *>(image.constScanLine(y));
        pixels.insert(pixels.end(), line, line + image.width());
    }
    return TGifWriter::Encode(image.width(), image.height(), pixels);
}

void WriteImage(const QImage &image, const WideString &fileName, TGraphImageKind kind)
{
    const auto cannotCreate = [&fileName](int error) {
        throw FileNotCreatedError(FileNotCreatedTextID, fileName, error);
    };
    if (kind == TGraphImageKind::gikGIF) {
        const std::vector<std::uint8_t> bytes = EncodeGif(image);
        WriteFileReplacing(
            fileName,
            /*copyOriginal=*/false,
            [&bytes](const WideString &temporary) {
                WriteBytes(temporary,
                           reinterpret_cast<const char *>(bytes.data()),
                           static_cast<std::int64_t>(bytes.size()));
            },
            cannotCreate);
        return;
    }
    const char *format = kind == TGraphImageKind::gikPNG   ? "png"
                         : kind == TGraphImageKind::gikBMP ? "bmp"
                                                           : "jpeg";
    WriteFileReplacing(
        fileName,
        /*copyOriginal=*/false,
        [&](const WideString &temporary) {
            // Encoded in memory, so that the file goes through the file stream's errors.
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, format);
            if (kind == TGraphImageKind::gikJPEG) {
                writer.setQuality(JpegQuality);
            }
            if (!writer.write(image)) {
                cannotCreate(/*error=*/0);
            }
            WriteBytes(temporary, encoded.constData(), encoded.size());
        },
        cannotCreate);
}

} // namespace

void SaveGraphImage(TDXGraph &graph,
                    const TGraphSettings *looks,
                    const WideString &fileName,
                    TGraphImageKind kind,
                    std::int32_t width,
                    std::int32_t height,
                    bool xorWhilePainting)
{
    if (width < 1 || height < 1) {
        throw EArgumentException("graph picture: a size below 1 x 1");
    }
    if (kind == TGraphImageKind::gikEMF) {
        TEnhancedMetafile picture(width, height);
        {
            const TXORScope xorOff(graph, false);
            TCanvas canvas(picture);
            graph.PrintTo(canvas, TRect{0, 0, width + 1, height + 1}, looks);
        }
        try {
            picture.SaveToFile(fileName);
        } catch (const EFCreateError &e) {
            // Told as the other kinds of picture are.
            throw FileNotSavedError(FileNotCreatedTextID, fileName, &e);
        }
        return;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        const TXORScope xorScope(graph, xorWhilePainting);
        TCanvas canvas(image);
        graph.PrintTo(canvas, TRect{0, 0, width, height}, looks);
    }
    WriteImage(image, fileName, kind);
}

} // namespace kelvara
