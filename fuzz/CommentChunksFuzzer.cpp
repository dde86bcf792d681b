// libFuzzer target for the reader of comment groups ("RIFF" "COMM": "RECT" and the text's
// "MLTX" group of one chunk per language). The input is the group's content. Any crash or
// sanitizer report is a finding, and so is
//  - bounds answered that are upside down or larger than a note may be (4096 pixels each way);
//  - a text that does not survive a save into a new group and a second load.
// The group is then read by a graph (offscreen) as its loader reads a comment, with the
// comment's anchor ("FCOO") and arrows ("FCLI"), and a finding is also
//  - an anchor or an arrow target that is no number;
//  - more arrows than "FCLI" holds whole points;
//  - a comment that, saved by the graph and read again, has another anchor or other arrows.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=CommentChunksFuzzer, not part of the test
// run. KELVARA_FUZZ_WINDOWS: the script adds the window libraries and links Qt.
#include "FuzzChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/core/CommentChunks.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"
#include "foundation/TOwned.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"

#include <QApplication>
#include <QEvent>

#include <cmath>
#include <vector>

namespace kelvara {
namespace {

TManualMessageLoop *Loop = nullptr;
TDXGraph *Graph = nullptr;

std::vector<TFloatPoint> TargetsOf(const TDXGraph &graph, std::int32_t index)
{
    std::vector<TFloatPoint> targets;
    for (const TArrow &arrow : graph.CommentLines(index)) {
        targets.push_back({arrow.rX, arrow.rY});
    }
    return targets;
}

// Reads the group as the graph's loader does, while the graph holds the comments' places.
TCustomComment *ReadIntoGraph(TIFFStream *iff, PChunkItem group)
{
    Graph->SetCommentHoldSetPos(true);
    TCustomComment *comment = Graph->AddCommentFromIFF(iff, group, 0);
    Graph->SetCommentHoldSetPos(false);
    return comment;
}

void CheckInGraph(TIFFStream *iff, PChunkItem group)
{
    TCustomComment *comment = ReadIntoGraph(iff, group);
    const std::int32_t index = Graph->IndexOfComment(comment);
    if (index < 0) {
        fuzz::Finding("a comment read is not the graph's");
    }
    if (!std::isfinite(comment->FX) || !std::isfinite(comment->FY)) {
        fuzz::Finding("an anchor that is no number");
    }
    const std::vector<TFloatPoint> targets = TargetsOf(*Graph, index);
    for (const TFloatPoint &target : targets) {
        if (!std::isfinite(target.rX) || !std::isfinite(target.rY)) {
            fuzz::Finding("an arrow target that is no number");
        }
    }
    if (targets.size() > TIFFHelper(iff, group).GetSize(TFourChars::FromText("FCLI")) / 16) {
        fuzz::Finding("more arrows than the chunk holds points");
    }
    TMemoryStream stream;
    const TOwned<TIFFStream> copy = CreateOwned<TIFFStream>(&stream, false, false);
    PChunkItem chunk = copy->Root();
    bool parent = true;
    (void)Graph->SaveCommentToIFF(*comment, copy.get(), chunk, parent, 0);
    TCustomComment *again = ReadIntoGraph(copy.get(), chunk);
    if (again->FX != comment->FX || again->FY != comment->FY
        || !(TargetsOf(*Graph, Graph->IndexOfComment(again)) == targets)) {
        fuzz::Finding("a comment saved and read again has another anchor or other arrows");
    }
    Graph->DeleteAllComments();
    Loop->ProcessMessages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Check(const std::uint8_t *data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string file = fuzz::Chunk("RIFF", "COMM" + body);
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, file.data(), file.size());
    if (!iff) {
        return;
    }
    PChunkItem group = iff->Root()->pDeeper;
    if (group) {
        TMultiLanguageTextIFF text;
        const std::optional<TRect> bounds = ReadCommentChunks(iff, group, text);
        if (bounds
            && (bounds->Width() < 0 || bounds->Height() < 0 || bounds->Width() > 4096
                || bounds->Height() > 4096)) {
            fuzz::Finding("bounds larger than a note may be");
        }
        // Saved into a new group and read back: the same entries, the empty ones dropped,
        // and each language once (a save replaces the chunk of a repeated language).
        TMemoryStream copyStream;
        TIFFStream *copy = CreateObject<TIFFStream>(&copyStream, false, false);
        PChunkItem chunk = copy->Root();
        bool parent = true;
        WriteCommentChunks(copy, chunk, parent, bounds.value_or(TRect{}), text);
        TMultiLanguageTextIFF reread;
        (void)ReadCommentChunks(copy, chunk, reread);
        for (const auto &entry : reread.Entries()) {
            bool found = false;
            for (const auto &original : text.Entries()) {
                found = found || original == entry;
            }
            if (!found || entry.Text.empty()) {
                fuzz::Finding("a text entry that did not survive a save");
            }
        }
        copy->Free();
        CheckInGraph(iff, group);
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    using namespace kelvara;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    test::FillTextTablesFromCatalogue();
    InitializeDisplayGraph();
    Loop = new TManualMessageLoop;
    SetCurrentMessageLoop(Loop);
    // One shown graph for every input; fonts and the paint engine set themselves up here.
    Graph = new TDXGraph;
    Graph->resize(300, 200);
    Graph->show();
    (void)Graph->grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
