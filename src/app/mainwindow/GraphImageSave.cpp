#include "app/mainwindow/GraphImageSave.h"

#include "common/FileErrorTexts.h"
#include "common/FileSystemRoutines.h"
#include "common/RunStatus.h"
#include "common/TGifWriter.h"
#include "common/TPngWriter.h"
#include "display/graph/TDXGraph.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TEnhancedMetafile.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"

#include <QIODevice>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace kelvara {

namespace {

constexpr int JpegQuality = 90;
// The bytes written to a file between two looks at a pending end.
constexpr std::int64_t WritePiece = std::int64_t{1} << 20;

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

// Stops the save when the system has asked the program to end.
void StopWhenEnding()
{
    if (EndSignalled()) {
        LogLine("graph", "picture given up: the program ends");
        throw EAbort();
    }
}

// The file the Qt writers (JPEG, BMP) encode into: the bytes go to the file stream as they
// come, so that the file goes through the stream's errors and the encoded picture is never
// held whole, and each write looks at a pending end first. A write that fails keeps what
// stopped it for RaiseFailure; the JPEG writer then leaves by longjmp, the BMP writer by
// returning, and neither leaves memory behind.
class TPictureFileDevice final : public QIODevice
{
public:
    explicit TPictureFileDevice(const WideString &fileName)
        : FStream(fileName, fmCreate)
    {
        open(QIODevice::WriteOnly);
    }
    // The failure that stopped the writing, raised; nothing when none did.
    void RaiseFailure() const
    {
        if (FFailure) {
            std::rethrow_exception(FFailure);
        }
    }
    void CloseFile() { FStream.Close(); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        try {
            StopWhenEnding();
            FStream.WriteBuffer(data, size);
            return size;
        } catch (...) {
            FFailure = std::current_exception();
            return -1;
        }
    }

private:
    TFileStream FStream;
    std::exception_ptr FFailure;
};

// Raises what the file stream raises: the file and the system's reason.
void WriteBytes(const WideString &fileName, std::span<const std::uint8_t> bytes)
{
    TFileStream out(fileName, fmCreate);
    for (std::size_t at = 0; at < bytes.size(); at += WritePiece) {
        StopWhenEnding();
        const std::size_t count = std::min<std::size_t>(WritePiece, bytes.size() - at);
        out.WriteBuffer(bytes.data() + at, static_cast<std::int64_t>(count));
    }
    out.Close();
}

// The pixels of a 32-bit picture, row after row: its rows lie one after the other.
std::span<const std::uint32_t> PixelsOf(const QImage &image)
{
    return {reinterpret_cast<const std::uint32_t *>(image.constBits()),
            static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height())};
}

void WriteImage(const QImage &image, const WideString &fileName, TGraphImageKind kind)
{
    const auto cannotCreate = [&fileName](int error) {
        throw FileNotCreatedError(FileNotCreatedTextID, fileName, error);
    };
    if (kind == TGraphImageKind::gikPNG) {
        WriteFileReplacing(
            fileName,
            /*copyOriginal=*/false,
            [&image](const WideString &temporary) {
                TFileStream out(temporary, fmCreate);
                TPngWriter::Encode(
                    image.width(),
                    image.height(),
                    PixelsOf(image),
                    [&out](std::span<const std::uint8_t> bytes) {
                        out.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
                    },
                    &StopWhenEnding);
                out.Close();
            },
            cannotCreate);
        return;
    }
    if (kind == TGraphImageKind::gikGIF) {
        const std::vector<std::uint8_t> bytes =
            TGifWriter::Encode(image.width(), image.height(), PixelsOf(image), &StopWhenEnding);
        WriteFileReplacing(
            fileName,
            /*copyOriginal=*/false,
            [&bytes](const WideString &temporary) { WriteBytes(temporary, bytes); },
            cannotCreate);
        return;
    }
    const char *format = kind == TGraphImageKind::gikBMP ? "bmp" : "jpeg";
    WriteFileReplacing(
        fileName,
        /*copyOriginal=*/false,
        [&](const WideString &temporary) {
            TPictureFileDevice file(temporary);
            QImageWriter writer(&file, format);
            if (kind == TGraphImageKind::gikJPEG) {
                writer.setQuality(JpegQuality);
            }
            if (!writer.write(image)) {
                file.RaiseFailure();
                cannotCreate(/*error=*/0);
            }
            file.CloseFile();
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
    if (!IsGraphImageSizeAllowed(width, height)) {
        throw EArgumentException(GraphImageSizeMessage(width, height) + u" \"" + fileName + u"\"");
    }
    LogLine("graph",
            "picture " + std::to_string(width) + " x " + std::to_string(height) + ": drawing for "
                + WideToUtf8(fileName));
    if (kind == TGraphImageKind::gikEMF) {
        TEnhancedMetafile picture(width, height);
        {
            const TXORScope xorOff(graph, false);
            TCanvas canvas(picture);
            graph.PrintTo(canvas, TRect{0, 0, width + 1, height + 1}, looks);
        }
        StopWhenEnding();
        try {
            picture.SaveToFile(fileName);
        } catch (const EFCreateError &e) {
            // Told as the other kinds of picture are.
            throw FileNotSavedError(FileNotCreatedTextID, fileName, &e);
        }
        return;
    }
    StopWhenEnding();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        throw FileNotCreatedError(FileNotCreatedTextID, fileName, ENOMEM);
    }
    image.fill(Qt::white);
    StopWhenEnding();
    {
        const TXORScope xorScope(graph, xorWhilePainting);
        TCanvas canvas(image);
        graph.PrintTo(canvas, TRect{0, 0, width, height}, looks);
    }
    StopWhenEnding();
    LogLine("graph", "picture drawn, writing " + WideToUtf8(fileName));
    WriteImage(image, fileName, kind);
}

} // namespace kelvara
