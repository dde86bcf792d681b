/*
 * Runs data grid sinks together with their windows: creation from the signal menu, closing,
 * export, clipboard, placing and saving. The windows are registered before a sink is made, and
 * WindowOf then finds a sink's window by the grid both share. Tests connect a source, act through
 * the view's actions or the sink, and compare files and clipboard content with RenderDataGrid for
 * the rows expected. No event loop runs here, so deferred deletions happen only when
 * ProcessDeletions is called.
 */
#include "protocols/elements/ui/TDataGridWindow.h"

#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/IJXObject.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/elements/DataGridExport.h"
#include "protocols/elements/DataGridTestData.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "protocols/elements/ui/TDataGridView.h"
#include "signals/JXDataSources.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/MainWindowStandIn.h"
#include "support/ScriptedDialogs.h"
#include "support/SignalGraphTestSupport.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace kelvara {
namespace {

using signal_test::Make;

// The window of the sink, among the application's windows.
TDataGridWindow *WindowOf(TSinkDataGrid &sink)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *window = dynamic_cast<TDataGridWindow *>(widget);
        // The grid is compared by address, so two open grids with equal content are still told
        // apart. A window without a view is passed over.
        if (window && window->View() && &window->View()->Grid() == sink.Frame()) {
            return window;
        }
    }
    return nullptr;
}

std::string ReadFile(const std::filesystem::path &path)
{
    // Binary mode keeps line ends and two-byte text exactly as written. A file that cannot be
    // opened reads as an empty string, which then fails the comparison in the test.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ProcessDeletions()
{
    // The null receiver means the deletions posted for all objects, so windows given to
    // deleteLater are freed here and not at some later point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TDataGridWindowTest : public ::testing::Test
{
protected:
    TDataGridWindowTest()
    {
        test::FillTextTablesFromCatalogue();
        // Has to come before NewSink, or the sink would find no registered window to open.
        RegisterDataGridWindows();
    }
    ~TDataGridWindowTest() override
    {
        // The order counts: each sink is notified while it is still alive, then the references go,
        // then the posted deletions run, and the registration is taken back last. The cast holds
        // because NewSink puts nothing but TSinkDataGrid objects into the list.
        for (const TComPtr<ISink> &sink : Sinks) {
            static_cast<TSinkDataGrid *>(sink.Get())->HideNotify();
        }
        Sinks.clear();
        ProcessDeletions();
        UnregisterDataGridWindows();
    }

    TSinkDataGrid &NewSink()
    {
        TSinkDataGrid *sink = nullptr;
        // Make hands out the plain pointer beside the owning reference. The list keeps the sink
        // alive until the fixture ends, and since it stores references, a second NewSink does not
        // move the first sink.
        Sinks.push_back(Make<TSinkDataGrid, ISink>(sink));
        return *sink;
    }
    TComPtr<ISource> Source(const TComPtr<IJXData> &data)
    {
        TJXDataSource *source = nullptr;
        // The plain pointer gives access to SetData, which is called through the class and not
        // through ISource; ref is what keeps the object alive.
        const TComPtr<ISource> ref = Make<TJXDataSource, ISource>(source);
        source->SetData(data.Get());
        return ref;
    }

    const testing::TGridTranslators Translators;
    std::vector<TComPtr<ISink>> Sinks;
};

TEST_F(TDataGridWindowTest, TheAddObjectMenuMakesAGridThatListsDecodedFrames)
{
    const test::TProgramCatalogueScope catalogue;
    const TGUID id = TSinkDataGrid::ClassGUID();
    const TRegisterLocalSignalInfo *row = test::TProgramCatalogueScope::Row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Tags, (std::vector<WideString>{u"Velmor"}));
    EXPECT_EQ(row->dwType, SignalTypeSink);
    EXPECT_EQ(row->nImageIndex, 89);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
    EXPECT_TRUE(std::any_of(sinks.begin(), sinks.end(), [&](const TGUIDMenuEntry &entry) {
        return entry.GUID == id && entry.Caption == u"Data grid";
    }));
    // Counted beforehand, so the test depends only on the difference: one more after the menu
    // click and the same number again after the window is closed.
    const std::int32_t before = GetActiveSignals().GetCount();
    const TComPtr<ISignal> made = model.ItemClick(id);
    ASSERT_TRUE(made);
    auto *sink = dynamic_cast<TSinkDataGrid *>(made.Get());
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(GetActiveSignals().GetCount(), before + 1);
    ASSERT_TRUE(sink->OwnForm());
    TDataGridWindow *window = WindowOf(*sink);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->width(), 500);
    EXPECT_EQ(window->height(), 400);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->HelpContext, 653);
    EXPECT_EQ(window->windowTitle(), "Data grid");
    const QList<QAction *> tools = window->View()->ToolBar()->actions();
    // Guards the index below, as size() - 2 would be negative for a shorter toolbar. The window's
    // own two actions stand behind those of the view.
    ASSERT_GE(tools.size(), 2);
    EXPECT_EQ(tools[tools.size() - 2], &window->AlwaysOnTopAction());
    EXPECT_EQ(tools.back(), &window->HelpAction());
    // The actions of the window are reachable by name through the sink while the window is open.
    // The same kind of lookup must find nothing once it is closed.
    for (const char *name : {"FormToFront", "AlwaysOnTop", "ExportData", "CopyToClipboard"}) {
        const TComPtr<IJxInterfaceItem> item = sink->InterfaceItems().InterfaceItemOf(name);
        ASSERT_TRUE(item) << name;
        EXPECT_TRUE(item->GetEnabled()) << name;
    }

    // The CAN decoder fed by the reference signal lists its six frames.
    TIOCANDecoder *decoder = nullptr;
    const TComPtr<IMIMO> decoderRef = Make<TIOCANDecoder, IMIMO>(decoder);
    graph_test::TSampleSource *source = nullptr;
    const TComPtr<ISource> sourceRef = Make<graph_test::TSampleSource, ISource>(source);
    // Frequency and block are set before the announcement, so the decoder has its complete input
    // when it is told of new data.
    source->SetSampleFrequency(test::SampleRate);
    source->SetBlock(test::ReferenceVolts());
    ASSERT_EQ(decoderRef->ConnectSource(sourceRef.Get()), 0);
    source->Announce(ChangeNewData | ChangeStreamEnds);
    // The announcement is already over when the sink is connected, so the six rows have to come
    // from what the decoder's output holds at that moment.
    ASSERT_EQ(sink->ConnectSource(decoder->GetOutput(0).Get()), 0);
    EXPECT_EQ(sink->Frame()->RowCount(), 6);
    EXPECT_EQ(window->View()->Table()->model()->rowCount(), 6);
    // The title names the source as a title does, not as the object's name lists it.
    EXPECT_EQ(window->windowTitle(), "Data grid (CAN decoder)");

    // Closing the window ends the sink.
    window->close();
    // The window pointer must not be used from here on. The sink can still be asked, because made
    // holds it: closing ends its frame and its connections, not the object itself.
    ProcessDeletions();
    EXPECT_EQ(GetActiveSignals().GetCount(), before);
    EXPECT_EQ(sink->Frame(), nullptr);
    EXPECT_EQ(sink->GetSourceCount(), 0);
    // Nothing is left that would reach the freed grid or window.
    for (const char *name : {"Clear", "ExportData", "FormToFront"}) {
        EXPECT_FALSE(sink->InterfaceItems().InterfaceItemOf(name)) << name;
    }
    (void)decoderRef->DisconnectSources();
}

TEST_F(TDataGridWindowTest, ExportWritesTheChosenFormatToTheChosenName)
{
    TSinkDataGrid &sink = NewSink();
    ASSERT_EQ(sink.ConnectSource(Source(testing::Volts({1, 2, 3})).Get()), 0);
    TDataGridWindow *window = WindowOf(sink);
    ASSERT_NE(window, nullptr);
    TDataGridView &view = *window->View();
    const testing::TTemporaryFolder folder;

    testing::TScriptedDialogs dialogs;
    // No file name has been scripted yet, so this run only records what the dialog was asked for
    // and leaves the folder empty.
    view.AcExportData().trigger();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1U);
    EXPECT_EQ(dialogs.FilePrompts[0].Filter,
              u"HTML Format (*.html)|*.html|Rich Text Format Without Objects (*.rtf)|*.rtf|"
              u"CSV (*.csv)|*.csv|Unicode text (*.txt)|*.txt|Plain text (*.txt)|*.txt|");
    EXPECT_TRUE(dialogs.FilePrompts[0].SaveDialog);
    EXPECT_TRUE(dialogs.FilePrompts[0].DefaultExt.empty());
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

    dialogs.ChosenFileName = Utf8ToWide((folder / "grid.html").string());
    // The filter index counts from 1 in the order of the filter text: 1 is HTML, and 4, used
    // further down, is Unicode text.
    dialogs.ChosenFilterIndex = 1;
    view.AcExportData().trigger();
    const std::string html = ReadFile(folder / "grid.html");
    // A search from the end that is limited to position 0 finds the text only at the very start,
    // so this reads as "begins with".
    EXPECT_EQ(html.rfind("<!DOCTYPE", 0), 0U);
    EXPECT_TRUE(html.ends_with("</html>"));
    // The chosen name already has its extension, so it must not be added a second time.
    EXPECT_FALSE(std::filesystem::exists(folder / "grid.html.html"));

    // Two selected rows are the ones exported, and stay selected.
    QItemSelectionModel *selection = view.Table()->selectionModel();
    selection->select(view.Table()->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without Clear adds to the selection. Rows 0 and 2 leave a gap, so exporting the whole
    // range from first to last would be noticed.
    selection->select(view.Table()->model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Given without an extension on purpose: the file is expected as rows.txt, the extension
    // belonging to the fourth filter.
    dialogs.ChosenFileName = Utf8ToWide((folder / "rows").string());
    dialogs.ChosenFilterIndex = 4;
    view.AcExportData().trigger();
    const std::string unicode = ReadFile(folder / "rows.txt");
    EXPECT_EQ(unicode,
              RenderDataGrid(*sink.Frame(), std::vector<std::int32_t>{0, 2}, TDataGridFormat::UnicodeText));
    EXPECT_EQ(selection->selectedRows().size(), 2);
}

TEST_F(TDataGridWindowTest, CopyOffersAllRowsInFiveFormatsWithoutSelecting)
{
    TSinkDataGrid &sink = NewSink();
    ASSERT_EQ(sink.ConnectSource(Source(testing::Volts({1, 2, 3})).Get()), 0);
    TDataGridWindow *window = WindowOf(sink);
    ASSERT_NE(window, nullptr);
    TDataGridView &view = *window->View();
    const TDataGridFrame &grid = *sink.Frame();
    // Nothing is selected in the first copy, and then every row counts: the three values give rows
    // 0 to 2.
    const std::vector<std::int32_t> all{0, 1, 2};

    view.AcCopyToClipboard().trigger();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const std::string unicode = RenderDataGrid(grid, all, TDataGridFormat::UnicodeText);
    // The rendered text is UTF-16 held in a byte string, so the length in characters units is half
    // the byte count: 10 bytes are 5 units. The clipboard offers the same text as UTF-8.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(unicode.data()),
                                            static_cast<qsizetype>(unicode.size() / 2));
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")), text.toUtf8());
    EXPECT_EQ(data->data(QStringLiteral("text/csv")).toStdString(),
              RenderDataGrid(grid, all, TDataGridFormat::CSV));
    EXPECT_EQ(data->data(QStringLiteral("text/html")).toStdString(),
              RenderDataGrid(grid, all, TDataGridFormat::HTML));
    const std::string rtf = data->data(QStringLiteral("text/rtf")).toStdString();
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0U);
    // Rich text is offered under two type names, since programs differ in which one they ask for,
    // and both must give the same bytes.
    EXPECT_EQ(data->data(QStringLiteral("application/rtf")).toStdString(), rtf);
    EXPECT_TRUE(view.Table()->selectionModel()->selectedRows().isEmpty());

    // Through the sink's item, with one row selected: that row only.
    view.Table()->selectionModel()->select(view.Table()->model()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const TComPtr<IJxInterfaceItem> item = sink.InterfaceItems().InterfaceItemOf("CopyToClipboard");
    ASSERT_TRUE(item);
    sink.Frame()->CopyToClipboard();
    // The clipboard is asked again because the earlier data pointer belongs to the content that
    // this copy has replaced.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/csv")).toStdString(),
              RenderDataGrid(grid, std::vector<std::int32_t>{1}, TDataGridFormat::CSV));
}

TEST_F(TDataGridWindowTest, TheWindowOpensClearOfTheMainWindowsMenusOnTheScreen)
{
    // Has to exist before the sink, because the window is placed when it opens and must find the
    // main window there to keep clear of it.
    const test::TMainWindowStandIn main;
    TSinkDataGrid &sink = NewSink();
    TDataGridWindow *window = WindowOf(sink);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(main.ClearOfTheMenusOnTheScreen(*window));
    EXPECT_EQ(window->size(), QSize(500, 400));
}

TEST_F(TDataGridWindowTest, TheWindowsPlaceIsSavedWithTheSink)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    TSinkDataGrid &sink = NewSink();
    TDataGridWindow *window = WindowOf(sink);
    ASSERT_NE(window, nullptr);
    // Position and size differ from the 500 by 400 a new window gets, so the values checked after
    // loading cannot be mere defaults.
    window->setGeometry(40, 50, 420, 300);
    window->SetAlwaysOnTop(true);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)sink.SaveToIFFStream(iff, chunk, parent, 0);
    TIFFHelper fields(iff, chunk);
    EXPECT_EQ(fields.GetSize(TFourChars::FromText("RECT")), 16U);
    // The default passed is False, so True can only come from the stored field.
    EXPECT_TRUE(fields.ReadLongBool(TFourChars::FromText("ATOP"), false));

    // A second sink with a window of its own. The first one stays open, so the place has to be
    // read from the chunk and set on this window alone.
    TSinkDataGrid &copy = NewSink();
    (void)copy.LoadFromIFFStream(iff, chunk, 0);
    ASSERT_NE(copy.Form(), nullptr);
    EXPECT_TRUE(copy.Form()->GetAlwaysOnTop());
    const TRect r = copy.Form()->GetBounds();
    EXPECT_EQ(r.TopLeft(), (TPoint{40, 50})) << "a stored place is kept";
    EXPECT_EQ(r.Width(), 420);
    EXPECT_EQ(r.Height(), 300);
    // No reference holds the chunk stream, so it is freed by hand, while the memory stream it
    // works on still exists.
    iff->Free();
}

} // namespace
} // namespace kelvara
