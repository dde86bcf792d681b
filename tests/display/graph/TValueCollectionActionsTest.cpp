/*
 * Exercises the user's side of a measurement collection: its dialogs, its actions, the list that
 * shows it and its printed table. Scripted dialogs replace the windows, so a callback receives the
 * request, changes it as a user would and returns the modal result, after which the test looks at
 * the collection. Sources with four samples supply values where a table or list needs columns. The
 * fixture builds the text tables and the collection before each test and takes them down in the
 * opposite direction, starting with the links to views and sources.
 */
#include "display/graph/TValueCollectionActions.h"

#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/TValueListViewAdapter.h"
#include "display/graph/core/TValueCollection.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// A colour keeps red in its lowest byte, so yellow, red with green, fills the two low bytes and
// aqua the two high ones.
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Aqua = 0xFFFF00;

class TValueCollectionWindowTest : public ::testing::Test
{
protected:
    TValueCollectionWindowTest()
    {
        // The tests compare captions with entries of these tables, so they are filled before
        // anything asks for a text.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        // Ref is the reference that holds the collection. Collection is a plain pointer to the
        // same object and must not be used once Ref has been cleared.
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
    }
    ~TValueCollectionWindowTest() override
    {
        // A test that attaches a local list adapter must detach it before returning, because its
        // locals are gone by the time this runs.
        Collection->SetSourceListView(nullptr);
        (void)Collection->DisconnectSources();
        // The collection is released after its sources are disconnected and before Sources drops
        // the test's own references to them.
        Ref = nullptr;
        Sources.clear();
        DoneUnitTexts();
    }

    void Connect(const char *name, double last)
    {
        TBufferSource *source = nullptr;
        // The owning reference goes into Sources in order of connection, while `source` only
        // serves to set the object up.
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtFloat64);
        source->SetSampleFrequency(1000);
        source->SetDataSize(4);
        source->SetMinMaxVal(-10, 10, /*bForce=*/true);
        source->SetUnit(u"V");
        // Each char is widened on its own, so names must be plain ASCII.
        source->SetName(WideString(name, name + std::char_traits<char>::length(name)));
        source->Samples<double>()[3] = last;
        // A failed assertion leaves only this helper, and the calling test carries on.
        ASSERT_EQ(Collection->ConnectSource(source), ConnectDone);
    }
    std::vector<WideString> Captions(const TCheckListRequest &request)
    {
        std::vector<WideString> captions;
        for (const TCheckListRequest::TEntry &entry : request.Entries) {
            captions.push_back(entry.Caption);
        }
        return captions;
    }

    // Each test sets the callback for the dialog it expects. Messages collects the texts that
    // would have been shown to the user.
    testing::TScriptedDialogs Dialogs;
    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
};

TEST_F(TValueCollectionWindowTest, TheAddDialogListsTheMissingMembersAndAddsTheCheckedInListOrder)
{
    using enum TStdMeasurement;
    Collection->SetAllowedStdMeasurements({smMax, smMin, smRMS, smMean});
    Collection->Add(smMin);
    std::vector<WideString> listed;
    Dialogs.OnCheckList = [&](TCheckListRequest &request) {
        listed = Captions(request);
        EXPECT_EQ(request.Caption, UITexts.GetItem(0x10005D));
        EXPECT_EQ(request.ColumnCaption, UITexts.GetItem(0x100037));
        EXPECT_FALSE(request.Sizeable);
        // Checked in reverse on purpose. The members must still be added in list order, smMax
        // before smMean, behind the smMin that was there already.
        request.Entries[2].Checked = true;
        request.Entries[0].Checked = true;
        return mrOk;
    };
    ShowAddMeasurementsDialog(*Collection);
    EXPECT_EQ(listed,
              (std::vector<WideString>{StdMeasurementCaption(smMax),
                                       StdMeasurementCaption(smRMS),
                                       StdMeasurementCaption(smMean)}));
    EXPECT_EQ(Collection->GetMeasurementCount(), 3);
    TMeasurement second;
    Collection->GetMeasurement(1, second);
    TMeasurement third;
    Collection->GetMeasurement(2, third);
    EXPECT_EQ(second.nStdNum, static_cast<std::int32_t>(smMax));
    EXPECT_EQ(third.nStdNum, static_cast<std::int32_t>(smMean));

    // With smMax and smMean added above, this was the last allowed member missing, so the dialog
    // must not open at all.
    Collection->Add(smRMS);
    Dialogs.OnCheckList = [](TCheckListRequest &) {
        ADD_FAILURE() << "nothing is missing";
        return mrCancel;
    };
    ShowAddMeasurementsDialog(*Collection);
}

TEST_F(TValueCollectionWindowTest, TheSelectDialogMakesTheCheckedMembersTheSet)
{
    using enum TStdMeasurement;
    Collection->SetAllowedStdMeasurements({smMax, smMin, smRMS});
    Collection->SetStdMeasurements({smMax, smRMS});
    Dialogs.OnCheckList = [&](TCheckListRequest &request) {
        EXPECT_TRUE(request.Sizeable);
        EXPECT_EQ(request.Entries.size(), 3u);
        // All the allowed members are listed, and those already in the set start out checked. The
        // add dialog instead lists only the missing ones.
        EXPECT_TRUE(request.Entries[0].Checked && !request.Entries[1].Checked);
        request.Entries[0].Checked = false;
        request.Entries[1].Checked = true;
        return mrOk;
    };
    ShowSelectMeasurementsDialog(*Collection);
    EXPECT_EQ(Collection->GetStdMeasurements(), (TStdMeasurements{smMin, smRMS}));

    Dialogs.OnCheckList = [](TCheckListRequest &request) {
        // The entry is changed before cancelling, to show that the request is only a draft until
        // the dialog ends with mrOk.
        request.Entries[0].Checked = true;
        return mrCancel;
    };
    ShowSelectMeasurementsDialog(*Collection);
    EXPECT_EQ(Collection->GetStdMeasurements(), (TStdMeasurements{smMin, smRMS}));
}

TEST_F(TValueCollectionWindowTest, TheImpedanceDialogRefusesZeroAndTheNewValueIsSaved)
{
    Dialogs.OnEditForm = [](TEditForm &form) {
        EXPECT_EQ(form.Caption, u"Impedance");
        for (const char16_t *text : {u"0", u"50"}) {
            form.EditText = text;
            // A refused value makes OKClicked return false and leaves the form open, so the loop
            // goes on from 0 to 50. If both were refused, mrCancel would leave the old resistance
            // and fail the test.
            if (form.OKClicked()) {
                return mrOk;
            }
        }
        return mrCancel;
    };
    EditDBmRefResistance(*Collection);
    ASSERT_EQ(Dialogs.Messages.size(), 1u) << "0 was refused";
    EXPECT_NE(Dialogs.Messages[0].Text.find(u"M\u03A9"), WideString::npos)
        << "the limits with their unit: " << WideToUtf8(Dialogs.Messages[0].Text);
    EXPECT_EQ(Collection->DBmRefResistance(), 50);

    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Collection->SaveToIFFStream(iff, chunk, parent, 0);
    // The writer is freed before the bytes are examined. The stream is a local of the test and
    // outlives it.
    iff->Free();
    const char id[] = "DBMZ";
    // The search covers the four letters without the terminating zero and returns the end of the
    // memory when they are absent.
    EXPECT_NE(std::search(stream.Memory(), stream.Memory() + stream.Size(), id, id + 4),
              stream.Memory() + stream.Size());
}

TEST_F(TValueCollectionWindowTest, TheActionsShowTheCommandsAndCopyTheTable)
{
    using enum TStdMeasurement;
    Connect("A", 3);
    Collection->SetAllowedStdMeasurements({smMax});
    TValueCollectionActions actions(*Collection, nullptr);
    EXPECT_EQ(FromQString(actions.AddMeasurementsAction()->text()),
              UITexts.GetItem(0x10005D) + u"...");
    EXPECT_TRUE(actions.AddMeasurementsAction()->isEnabled());
    EXPECT_EQ(actions.SelectMeasurementsAction()->ImageIndex, 2);
    EXPECT_EQ(actions.CopyToClipboardAction()->ImageIndex, 1);
    EXPECT_EQ(actions.DBmReferenceResistanceAction()->ImageIndex, 4);
    EXPECT_EQ(FromQString(actions.DBmReferenceResistanceAction()->text()), u"Impedance...");
    // smMax is the only allowed member, so adding it leaves nothing to offer and the add action
    // turns itself off.
    Collection->Add(smMax);
    EXPECT_FALSE(actions.AddMeasurementsAction()->isEnabled());

    ASSERT_TRUE(actions.CopyToClipboardAction()->Execute());
    std::vector<WideString> lines;
    Collection->GetClipboardText(lines);
    // One line of headings and one for the single measurement. On the clipboard they are joined by
    // a newline, with none after the last.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FromQString(QGuiApplication::clipboard()->text()), lines[0] + u"\n" + lines[1]);
}

TEST_F(TValueCollectionWindowTest, TheListShowsACaptionColumnAndRightAlignedSourceColumns)
{
    using enum TStdMeasurement;
    TJXNoHScrollListView list;
    // Declared after the list it writes to, so it is destroyed first.
    TValueListViewAdapter adapter(list);
    Connect("A", 3);
    Connect("B", 5);
    Collection->SetStdMeasurements({smMax, smMin, smRMS});
    Collection->SetSourceListView(&adapter);
    ASSERT_EQ(list.columnCount(), 3);
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(FromQString(list.headerItem()->text(0)), UITexts.GetItem(0x100037));
    // Column 0 holds the captions, so source n stands in column n + 1, and column 2 belongs to
    // source 1, "B".
    EXPECT_EQ(FromQString(list.headerItem()->text(2)), Collection->GetSourceName(1));
    EXPECT_TRUE(list.topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
    EXPECT_TRUE(list.topLevelItem(0)->textAlignment(2) & Qt::AlignRight);
    EXPECT_FALSE(list.topLevelItem(0)->textAlignment(0) & Qt::AlignRight);
    EXPECT_EQ(FromQString(list.topLevelItem(0)->text(0)), StdMeasurementCaption(smMax));
    EXPECT_EQ(FromQString(list.topLevelItem(0)->text(2)), Collection->GetValueUnitStr(0, 1));
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull());

    Collection->SetMeasurementEnabled(1, 1, false);
    EXPECT_EQ(list.topLevelItem(1)->text(2), QStringLiteral("-"));

    (void)Collection->DisconnectSource(Sources[0].Get());
    // With "A" gone, the column of "B" moves from 2 to 1 and takes its switched-off cell, shown as
    // a dash, along.
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(FromQString(list.topLevelItem(1)->text(1)), u"-");
    // Detaching empties the list, and it has to happen here, before the adapter goes out of scope.
    Collection->SetSourceListView(nullptr);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(TValueCollectionWindowTest, ThePrintedTableFillsItsRectangleAndRestoresTheFont)
{
    using enum TStdMeasurement;
    Connect("A", 3);
    Collection->SetStdMeasurements({smMax, smMin, smRMS});
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(image);
    canvas.Font.Height = 13;
    EXPECT_EQ(ValueTableRequiredSize(*Collection, canvas, false).Y, 70);
    canvas.Pen.Width = 3;
    PrintValueTable(*Collection, canvas, {0, 0, 400, 200}, {Yellow, Aqua, clBlack}, true);
    EXPECT_EQ(canvas.Font.Height, 13);
    // Only the font is put back. The pen is left at width 1 and not at the 3 set above, so a
    // caller that goes on drawing sets its pen again.
    EXPECT_EQ(canvas.Pen.Width, 1);
    EXPECT_EQ(canvas.Pixel(0, 0), clBlack) << "frame";
    EXPECT_EQ(canvas.Pixel(3, 3), Aqua) << "title row";
    bool yellow = false;
    // The title row covers the top of the table in aqua, so the search goes down column 3 until it
    // meets the background, without relying on the height of a row.
    for (int y = 0; y < 200 && !yellow; ++y) {
        yellow = canvas.Pixel(3, y) == Yellow;
    }
    EXPECT_TRUE(yellow) << "background";
}

TEST_F(TValueCollectionWindowTest, ThePicturesHoldTheirStrips)
{
    EXPECT_EQ(MeasurementImages().Count(), 30);
    // The actions above use image indexes up to 4, the last of these five.
    EXPECT_EQ(MeasurementActionImages().Count(), 5);
}

} // namespace
} // namespace kelvara
