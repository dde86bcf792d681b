/*
 * Turns the SVG documents compiled into the program into images, and changes their colours by
 * rewriting bytes before they are drawn. LoadEMFResource fetches the text by name, and both
 * LoadVectorPicture and LoadRecolouredEMFResource start from it. Recolouring copies the text into
 * a memory stream, where ReplaceEvery overwrites colours in place; it serves raw RGB triplets as
 * well as "#RRGGBB" text. Old and new patterns have equal length, so a stream keeps its size
 * throughout.
 */
#include "ui/base/VectorPictures.h"

#include "platform/gui/Pictures.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/rtl/TMemoryStream.h"
#include "ui/base/TJxImageList.h"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstring>

// The compiled vector pictures live in the library; their registration is called by name.
static void InitVectorResources()
{
    // The macro declares the registration function where it is used, so it must stay outside
    // namespace kelvara or the linker would look for a name inside that namespace.
    Q_INIT_RESOURCE(vectors);
}

namespace kelvara {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The colour as an SVG writes it: "#RRGGBB".
std::array<std::uint8_t, 7> SVGColorText(TRGBBytes color) noexcept
{
    // Exactly seven bytes with no closing zero, so the array as a span is just the text. Byte i
    // fills places 1 + 2i and 2 + 2i: {0x1F, 0xA0, 0x05} gives "#1FA005".
    std::array<std::uint8_t, 7> text{'#'};
    for (std::size_t i = 0; i < 3; ++i) {
        text[1 + 2 * i] = static_cast<std::uint8_t>(HexDigits[color[i] >> 4]);
        text[2 + 2 * i] = static_cast<std::uint8_t>(HexDigits[color[i] & 0xF]);
    }
    return text;
}

bool SameByte(std::uint8_t a, std::uint8_t b, bool ignoreCase) noexcept
{
    return ignoreCase ? std::toupper(a) == std::toupper(b) : a == b;
}

// Replaces every occurrence of `from` by `to` (of the same length), going on one byte after
// the start of each replaced occurrence.
bool ReplaceEvery(TMemoryStream &stream,
                  std::span<const std::uint8_t> from,
                  std::span<const std::uint8_t> to,
                  bool ignoreCase) noexcept
{
    std::uint8_t *data = stream.Memory();
    const auto size = static_cast<std::size_t>(stream.Size());
    bool replaced = false;
    // Adding to pos instead of subtracting from size keeps the unsigned arithmetic from wrapping
    // when the data is shorter than the pattern. Bytes just written are compared again: replacing
    // {0,0,0} by {5,0,0} in 0 0 0 0 0 matches at 0, 1 and 2 and leaves 5 5 5 0 0.
    for (std::size_t pos = 0; pos + from.size() <= size; ++pos) {
        if (std::equal(from.begin(), from.end(), data + pos, [&](std::uint8_t a, std::uint8_t b) {
                return SameByte(a, b, ignoreCase);
            })) {
            std::copy(to.begin(), to.end(), data + pos);
            replaced = true;
        }
    }
    return replaced;
}

} // namespace

std::string LoadEMFResource(const std::string &resName)
{
    InitVectorResources();
    QFile file(QString(":/vectors/%1.svg").arg(QString::fromStdString(resName)));
    // An empty name ends in the same exception as an unknown one, without a file being tried.
    if (resName.empty() || !file.open(QIODevice::ReadOnly)) {
        throw EResNotFound("Resource " + resName + " not found");
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QImage LoadVectorPicture(const std::string &resName)
{
    const std::string svg = LoadEMFResource(resName);
    const QSize size = VectorImageSize(svg);
    return RenderVectorImage(svg, size.width(), size.height());
}

void RenderMetafile(const std::string &svg, QImage &bitmap)
{
    // The passed image supplies its width and height alone; its old pixels are not read, and it is
    // replaced once the drawing is done.
    const QImage rendered =
        RenderVectorImage(svg, bitmap.width(), bitmap.height(), ColorToRGB(clBtnFace));
    bitmap = rendered.convertToFormat(QImage::Format_RGB32);
}

std::int64_t FindRGB(TMemoryStream &stream, TRGBBytes color, std::int64_t start) noexcept
{
    const std::uint8_t *data = stream.Memory();
    const std::int64_t size = stream.Size();
    // A negative start counts as 0. With 10 bytes the last position tried is 7, so a position
    // returned here leaves WriteRGB its three bytes; to find the next match, search again from the
    // result plus one.
    for (std::int64_t pos = std::max<std::int64_t>(start, 0); pos + 3 <= size; ++pos) {
        if (std::memcmp(data + pos, color.data(), 3) == 0) {
            return pos;
        }
    }
    return -1;
}

void WriteRGB(TMemoryStream &stream, std::int64_t pos, TColor color) noexcept
{
    const TRGBBytes bytes = RGBBytesOf(color);
    std::memcpy(stream.Memory() + pos, bytes.data(), 3);
}

bool ReplaceRGB(TMemoryStream &stream, TRGBBytes oldColor, TColor newColor) noexcept
{
    return ReplaceEvery(stream, oldColor, RGBBytesOf(newColor), /*ignoreCase=*/false);
}

bool ReplaceSVGColor(TMemoryStream &stream, TRGBBytes oldColor, TColor newColor) noexcept
{
    // The new colour passes through RGBBytesOf, because a TColor keeps red in its lowest byte: old
    // {0xFF, 0, 0} and new 0x00FF8000 turn "#ff0000" into "#0080FF". Colours written as names or
    // with three digits do not match.
    return ReplaceEvery(
        stream, SVGColorText(oldColor), SVGColorText(RGBBytesOf(newColor)), /*ignoreCase=*/true);
}

std::optional<std::string> LoadRecolouredEMFResource(const std::string &resName,
                                                     std::span<const TRGBBytes> oldColors,
                                                     std::span<const TColor> newColors)
{
    // Compared before loading, so lists of unequal length give nothing even when the name is
    // unknown.
    if (oldColors.size() != newColors.size()) {
        return std::nullopt;
    }
    const std::string svg = LoadEMFResource(resName);
    TMemoryStream stream;
    stream.Write(svg.data(), static_cast<std::int64_t>(svg.size()));
    // The pairs run one after another over the same text, so a later pair also changes what an
    // earlier one wrote: red to blue followed by blue to green leaves red parts green.
    for (std::size_t i = 0; i < oldColors.size(); ++i) {
        ReplaceSVGColor(stream, oldColors[i], newColors[i]);
    }
    return std::string(reinterpret_cast<const char *>(stream.Memory()), svg.size());
}

void CopyControlImageToClipboard(QWidget &control)
{
    // The client area alone, its top left corner at (0, 0): the frame stays out.
    const QRect client = ClientAreaOf(control);
    QImage image(client.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels; white shows wherever the control paints nothing.
    image.fill(Qt::white);
    control.render(&image, QPoint(), QRegion(client));
    SetClipboardImage(image);
}

} // namespace kelvara
