/*
 * Writes enhanced metafiles and reads the bytes back as 32-bit words and as a list of records. The
 * first tests drive TEmfRecords directly and check fields at fixed offsets; the others draw on a
 * TEnhancedMetafile through a canvas or a QPainter and look for the records that result, or save
 * it to disk. Bytes are read after drawing has ended, because the header carries the total size
 * and record count, which are known only then.
 */
#include "platform/gui/TEnhancedMetafile.h"

#include "platform/gui/EmfRecords.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/Exception.h"
#include "support/EmfRecordWalk.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using TRecord = testing::TEmfRecord;

std::uint32_t U32At(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    return testing::EmfU32(bytes, at);
}

std::int32_t I32At(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    return testing::EmfI32(bytes, at);
}

std::vector<TRecord> Records(const std::vector<std::uint8_t> &bytes)
{
    return testing::EmfRecordsOf(bytes);
}

// Reduces records to their types, so a test can compare or search the sequence without their
// contents.
std::vector<std::uint32_t> Types(const std::vector<TRecord> &records)
{
    std::vector<std::uint32_t> types;
    for (const TRecord &r : records) {
        types.push_back(r.Type);
    }
    return types;
}

TEST(EmfRecordsTest, HeaderAndEndOfAnEmptyPictureByteByByte)
{
    TEmfRecords records(640, 480);
    const std::vector<std::uint8_t> &bytes = records.Finish();
    // The frame converts pixels at 96 per inch to hundredths of a millimetre: 640 * 2540 / 96 =
    // 16933 after rounding, 480 * 2540 / 96 = 12700. The 128 bytes are the 108 of the header plus
    // the 20 of the end record.
    const std::vector<std::uint32_t> header = {
        1,          108,                      // EMR_HEADER, its size
        0,          0,       639,   479,      // bounds in pixels, inclusive
        0,          0,       16933, 12700,    // frame in hundredths of a millimetre
        0x464D4520, 0x10000,                  // " EMF", version
        128,        2,                        // bytes, records
        1,                                    // one handle (the metafile's own), reserved 0
        0,          0,       0,               // no description, no palette
        1920,       1440,    508,   381,      // the 96-dpi reference device: pixels, millimetres
        0,          0,       0,               // no pixel format, not OpenGL
        508000,     381000,                   // micrometres
        14,         20,      0,     16,    20 // EMR_EOF: no palette, its offset, its own size
    };
    // An assertion, since the loop below must not run on a buffer of another length.
    ASSERT_EQ(bytes.size(), header.size() * 4);
    for (std::size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(U32At(bytes, i * 4), header[i]) << "word " << i;
    }
}

TEST(EmfRecordsTest, RecordsCarryTheirFieldsAndObjectIndicesAreReused)
{
    TEmfRecords records(100, 50);
    const std::uint32_t pen = records.CreatePen({TEmfPenStyle::Dash, 2, 0x00332211});
    const std::uint32_t brush = records.CreateSolidBrush(0x00FF0000);
    EXPECT_EQ(pen, 1u);
    EXPECT_EQ(brush, 2u);
    // Freeing index 1 lets the font take it again, so three objects need just two indices besides
    // 0, which belongs to the metafile itself.
    records.DeleteObject(pen);
    EXPECT_EQ(records.CreateFont({u"DejaVu Sans", 12, true, false, 0}), 1u);
    records.Polyline(std::vector<TPoint>{{1, 2}, {-3, 40}});
    // One coordinate above 32767 is enough to push the whole polygon to the 32-bit record type.
    records.Polygon(std::vector<TPoint>{{0, 0}, {70000, 1}, {5, 5}});
    records.ExtTextOut({10, 20}, u"Hz", std::vector<std::int32_t>{7, 6}, {10, 8, 23, 24});
    const std::vector<std::uint8_t> &bytes = records.Finish();
    const std::vector<TRecord> walked = Records(bytes);
    ASSERT_EQ(Types(walked),
              (std::vector<std::uint32_t>{EMR_HEADER,
                                          EMR_CREATEPEN,
                                          EMR_CREATEBRUSHINDIRECT,
                                          EMR_DELETEOBJECT,
                                          EMR_EXTCREATEFONTINDIRECTW,
                                          EMR_POLYLINE16,
                                          EMR_POLYGON,
                                          EMR_EXTTEXTOUTW,
                                          EMR_EOF}));
    EXPECT_EQ(U32At(bytes, 56) & 0xFFFF, 3u); // handles: 0, pen/font, brush

    const std::size_t penAt = walked[1].Offset;
    // 8 bytes of type and size, 4 of object index, then 16 of pen: style, width as an x and y
    // pair, colour.
    EXPECT_EQ(walked[1].Size, 28u);
    EXPECT_EQ(U32At(bytes, penAt + 12), 1u);          // PS_DASH
    EXPECT_EQ(U32At(bytes, penAt + 16), 2u);          // width
    EXPECT_EQ(U32At(bytes, penAt + 24), 0x00332211u); // colour

    const std::size_t fontAt = walked[4].Offset;
    EXPECT_EQ(walked[4].Size, 104u);
    // A negative height in the font record asks for character height rather than cell height; the
    // first flag, true here, becomes weight 700, the value for bold.
    EXPECT_EQ(I32At(bytes, fontAt + 12), -12);
    EXPECT_EQ(I32At(bytes, fontAt + 28), 700);
    EXPECT_EQ(bytes[fontAt + 40], 'D');

    // The points fit 16 bits: bounds, count, then x and y as 16-bit pairs.
    const std::size_t lineAt = walked[5].Offset;
    // 8 bytes of type and size + 16 of bounds + 4 of count + 2 points of 4 bytes = 36.
    EXPECT_EQ(walked[5].Size, 36u);
    EXPECT_EQ(I32At(bytes, lineAt + 8), -3);
    EXPECT_EQ(I32At(bytes, lineAt + 20), 40);
    EXPECT_EQ(U32At(bytes, lineAt + 24), 2u);
    // x sits in the low half and y in the high half: (1,2) is 0x00020001, and (-3,40) is
    // 0x0028FFFD with -3 as FFFD.
    EXPECT_EQ(U32At(bytes, lineAt + 28), 0x00020001u);
    EXPECT_EQ(U32At(bytes, lineAt + 32), 0x0028FFFDu);
    // 70000 does not: 32-bit points.
    EXPECT_EQ(walked[6].Size, 28u + 3 * 8);

    const std::size_t textAt = walked[7].Offset;
    EXPECT_EQ(I32At(bytes, textAt + 36), 10); // reference point
    EXPECT_EQ(I32At(bytes, textAt + 40), 20);
    EXPECT_EQ(U32At(bytes, textAt + 44), 2u); // characters
    // Offsets to the string and to the advances count from the start of the record, not of the
    // file.
    const std::uint32_t offString = U32At(bytes, textAt + 48);
    EXPECT_EQ(U32At(bytes, textAt + offString), 0x007A0048u); // "Hz" in UTF-16
    const std::uint32_t offDx = U32At(bytes, textAt + 72);
    EXPECT_EQ(U32At(bytes, textAt + offDx), 7u);
    EXPECT_EQ(U32At(bytes, textAt + offDx + 4), 6u);
}

class TEnhancedMetafileTest : public ::testing::Test
{
protected:
    // QTemporaryDir removes the folder and its contents when the fixture goes, so one test does
    // not see another's files.
    QTemporaryDir FFolder;
};

TEST_F(TEnhancedMetafileTest, AnEmptyPictureIsAWholeFile)
{
    const TEnhancedMetafile picture(640, 480);
    const WideString name = (FFolder.path() + "/empty.emf").toStdU16String();
    picture.SaveToFile(name);
    QFile file(QString::fromStdU16String(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray read = file.readAll();
    const std::vector<std::uint8_t> bytes(read.begin(), read.end());
    ASSERT_GE(bytes.size(), 128u);
    EXPECT_EQ(U32At(bytes, 0), EMR_HEADER);
    EXPECT_EQ(I32At(bytes, 16), 639);
    EXPECT_EQ(I32At(bytes, 20), 479);
    EXPECT_EQ(U32At(bytes, 40), EmfSignature);
    // The header's own totals must agree with the file: its length here, the number of records
    // further down.
    EXPECT_EQ(U32At(bytes, 48), bytes.size());
    const std::vector<TRecord> walked = Records(bytes);
    EXPECT_EQ(U32At(bytes, 52), walked.size());
    EXPECT_EQ(walked.back().Type, EMR_EOF);
    EXPECT_EQ(walked.back().Size, 20u);
}

TEST_F(TEnhancedMetafileTest, ACanvasDrawsLinesWithOnePenPerColourAndTextAsText)
{
    TEnhancedMetafile picture(200, 100);
    {
        // The scope ends the canvas, and with it the drawing, before the bytes are read.
        TCanvas canvas(picture);
        canvas.IntersectClipRect({5, 5, 195, 95});
        // Metafile colours keep red in the lowest byte, so (0,128,255) appears as 0x00FF8000.
        canvas.Pen.Color = ColorFromRGB(0, 128, 255);
        const std::vector<TPoint> line = {{10, 10}, {50, 80}, {90, 20}};
        canvas.Polyline(line);
        // Repeated with an unchanged pen, which must not create a second one.
        canvas.Polyline(line);
        canvas.Pen.Color = clBlack;
        canvas.MoveTo(0, 50);
        canvas.LineTo(100, 50);
        canvas.Brush.Style = TBrushStyle::bsClear;
        canvas.Font.Color = ColorFromRGB(255, 0, 0);
        canvas.TextOut(20, 30, u"1 ms");
    }
    const std::vector<std::uint8_t> bytes = picture.Bytes();
    const std::vector<TRecord> walked = Records(bytes);
    std::vector<std::uint32_t> penColours;
    std::size_t polylines = 0;
    std::size_t clips = 0;
    std::u16string text;
    for (const TRecord &r : walked) {
        if (r.Type == EMR_CREATEPEN) {
            penColours.push_back(U32At(bytes, r.Offset + 24));
        } else if (r.Type == EMR_POLYLINE16) {
            ++polylines;
        } else if (r.Type == EMR_INTERSECTCLIPRECT) {
            ++clips;
            EXPECT_EQ(I32At(bytes, r.Offset + 8), 5);
            EXPECT_EQ(I32At(bytes, r.Offset + 20), 95);
        } else if (r.Type == EMR_EXTTEXTOUTW) {
            text += testing::EmfText(bytes, r);
        } else if (r.Type == EMR_SETTEXTCOLOR) {
            EXPECT_EQ(U32At(bytes, r.Offset + 8), 0x000000FFu);
        }
    }
    // The same colour twice makes one pen; the clip is cut once for all primitives.
    EXPECT_EQ(penColours, (std::vector<std::uint32_t>{0x00FF8000u, 0x00000000u}));
    // Two polylines plus the single line, which is recorded as a polyline too.
    EXPECT_EQ(polylines, 3u);
    EXPECT_EQ(clips, 1u);
    EXPECT_EQ(text, u"1 ms");
    EXPECT_EQ(walked.back().Type, EMR_EOF);
    EXPECT_EQ(U32At(bytes, 48), bytes.size());
}

TEST_F(TEnhancedMetafileTest, PicturesAndFilledShapesBecomeTheirRecords)
{
    TEnhancedMetafile picture(64, 64);
    {
        QPainter painter(&picture);
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(QColor(10, 20, 30));
        painter.drawImage(QRect(4, 4, 8, 8), image);
        painter.setBrush(Qt::green);
        painter.drawEllipse(QRect(10, 10, 20, 20));
        painter.drawRect(QRect(1, 1, 5, 5));
    }
    const std::vector<std::uint8_t> bytes = picture.Bytes();
    const std::vector<std::uint32_t> types = Types(Records(bytes));
    // Presence is enough here; order and number of the records are left open.
    for (const std::uint32_t wanted :
         {EMR_STRETCHDIBITS, EMR_ELLIPSE, EMR_RECTANGLE, EMR_CREATEBRUSHINDIRECT}) {
        EXPECT_NE(std::find(types.begin(), types.end(), wanted), types.end()) << wanted;
    }
}

TEST_F(TEnhancedMetafileTest, ACanvasDrawsThroughAPainterAlreadyOpenOnTheDevice)
{
    TEnhancedMetafile picture(300, 100);
    // A device takes one active painter at a time, so the canvas has to borrow this one and hand
    // it back active with its transform unchanged.
    QPainter painter(&picture);
    painter.translate(100, 0);
    {
        TCanvas canvas(picture);
        canvas.SetOrigin({5, 0});
        canvas.Polyline(std::vector<TPoint>{{0, 10}, {20, 10}});
    }
    EXPECT_TRUE(painter.isActive());
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(100, 0));
    painter.end();
    const std::vector<std::uint8_t> bytes = picture.Bytes();
    std::vector<std::int32_t> lefts;
    for (const TRecord &r : Records(bytes)) {
        if (r.Type == EMR_POLYLINE16) {
            lefts.push_back(I32At(bytes, r.Offset + 8));
        }
    }
    // The painter's shift of 100 and the canvas origin of 5 add up: the line from x = 0 has its
    // left bound at 105.
    EXPECT_EQ(lefts, std::vector<std::int32_t>{105});
}

TEST_F(TEnhancedMetafileTest, AWriteIntoAMissingFolderRaisesAndLeavesNothing)
{
    const TEnhancedMetafile picture(10, 10);
    const QString folder = FFolder.path() + "/missing";
    EXPECT_THROW(picture.SaveToFile((folder + "/a.emf").toStdU16String()), EFCreateError);
    EXPECT_FALSE(QDir(folder).exists());
    // No partial or temporary file may remain in the parent folder either.
    EXPECT_TRUE(QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace kelvara
