/*
 * Checks a processing object with inputs and outputs through its interfaces and through the test
 * class behind them: output names, change notifications, connecting, object lifetime, and saving
 * to and loading from a chunk stream. Helpers in the fixture create each object and return a plain
 * pointer, while a reference held by the test keeps it alive. Listeners turn notifications into
 * text lines, and tests compare whole logs, so an extra, absent or reordered notification fails
 * too. The fixture finally expects that no object is left, so tests undo their connections before
 * their references go.
 */
#include "ProcessingTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/TPositionOutput.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::signal_test {
namespace {

// Passed to the name checks so that the expected texts hold only names and prefixes.
constexpr TNameFlags Plain{TNameFlag::nfNoNumber};

class TCustomMIMOTest : public ::testing::Test
{
protected:
    // Runs after the test body, when its local references are gone. Anything still counted here
    // was kept by a connection or reference that the test did not release.
    ~TCustomMIMOTest() override { EXPECT_EQ(gAlive, 0); }

    // The plain pointer gives access to members of the test class that the interface lacks. It
    // owns nothing, so it is valid only while ref, or a connection, keeps the object alive.
    TTestMIMO *NewMIMO(TComPtr<IMIMO> &ref,
                       int outputs = 1,
                       TMimoMode mode = TMimoMode::mmAllToAll,
                       bool variable = false)
    {
        TTestMIMO *mimo = nullptr;
        ref = Make<TTestMIMO, IMIMO>(mimo, outputs, mode, variable);
        return mimo;
    }
    // Sources write to the fixture's Log under their tag. Tests that compare notifications from
    // several objects therefore use a log of their own.
    TTestSource *NewSource(TComPtr<ISource> &ref, const char *tag = "source")
    {
        TTestSource *source = nullptr;
        ref = Make<TTestSource, ISource>(source, &Log, tag);
        // Gives each source the same number, whatever the order in which a test makes them.
        source->SetNumber(0);
        return source;
    }
    TTestSink *NewSink(TComPtr<ISink> &ref)
    {
        TTestSink *sink = nullptr;
        ref = Make<TTestSink, ISink>(sink);
        return sink;
    }
    // Looks the item up by name, with null meaning that the signal does not offer it at the
    // moment. The set can change with the object's state, as it does when a second output appears.
    static bool HasItem(TCustomSignal *signal, const char *name)
    {
        return signal->InterfaceItems().InterfaceItemObjectOf(name) != nullptr;
    }

    TLog Log;
};

// A lone output bears the object's name, "Filter". From two outputs on, that name becomes a
// prefix: the added one reads "Filter.B", and the first, without a name of its own,
// "Filter.Filter".
TEST_F(TCustomMIMOTest, OutputsAreNamedAfterTheirProcessingObject)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref);
    TTestOutput *first = mimo->Out(0);
    EXPECT_EQ(first->GetName(0, Plain), u"Filter");
    EXPECT_FALSE(HasItem(mimo, "DisconnectAllSinks"));

    // Attached before the second output is added, because that addition changes the first output's
    // name and the first output has to announce it.
    const TChangeLog listener(static_cast<ISource *>(first), Log, "first");
    TTestOutput *second = mimo->Add(u"B");
    EXPECT_EQ(Log, (TLog{"first changed 10000000"}));
    EXPECT_TRUE(HasItem(mimo, "DisconnectAllSinks"));
    EXPECT_EQ(second->GetName(0, Plain), u"Filter.B");
    EXPECT_EQ(second->GetName(0, TNameFlags{TNameFlag::nfNoNumber, TNameFlag::nfNoPrefix}), u"B");
    EXPECT_EQ(first->GetName(0, Plain), u"Filter.Filter");

    // Emptied so that the next comparison covers the removal alone.
    Log.clear();
    mimo->Remove(1);
    EXPECT_EQ(mimo->GetOutputCount(), 1);
    EXPECT_FALSE(HasItem(mimo, "DisconnectAllSinks"));
    EXPECT_EQ(Log, (TLog{"first changed 10000000"}));
    EXPECT_EQ(first->GetName(0, Plain), u"Filter");
}

// In this mode output i belongs to input i. With one input connected, output 0 carries its name in
// brackets and output 1, having no partner, shows the object's name only.
TEST_F(TCustomMIMOTest, OneToOneOutputsNameTheirInputs)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2, TMimoMode::mmOneToOne);
    TComPtr<ISource> aRef;
    NewSource(aRef)->SetName(u"In");
    ASSERT_EQ(ref->ConnectSource(aRef.Get()), ConnectDone);
    EXPECT_EQ(mimo->Out(0)->GetName(0, Plain), u"Filter( In )");
    EXPECT_EQ(mimo->Out(1)->GetName(0, Plain), u"Filter");

    // A transparent object leaves its own name out, so "Filter( In )" shrinks to "In".
    mimo->SetNameTransparent(true);
    EXPECT_EQ(mimo->Out(0)->GetName(0, Plain), u"In");
    (void)ref->DisconnectSources();
}

// SetUp records the steps an output went through. One made together with the object shows three
// letters, one added later only the first of them.
TEST_F(TCustomMIMOTest, SetUpInitialisesOnlyTheOutputsMadeWithTheObject)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref);
    EXPECT_EQ(mimo->Out(0)->SetUp, "CIA");
    EXPECT_EQ(mimo->Add()->SetUp, "C");
    // Outputs are unnumbered, cannot be duplicated, and live in their processing object.
    EXPECT_EQ(mimo->Out(0)->GetNumber(), 0u);
    EXPECT_FALSE(HasItem(mimo->Out(0), "Duplicate"));
    EXPECT_FALSE(HasItem(mimo->Out(0), "Delete"));
    EXPECT_EQ(mimo->Out(0)->GetContainer().Get(), mimo->Self());
    EXPECT_EQ(mimo->Out(0)->MIMO(), mimo);
    EXPECT_EQ(mimo->Out(0)->GetImageIndex(), 7);
}

TEST_F(TCustomMIMOTest, AnOutputAnswersForItsProcessingObject)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2);
    const TComPtr<ISource> output = mimo->GetOutput(1);
    const TComPtr<ISink> asSink = Query<ISink>(output.Get());
    // Compares pointers, not just success: the output hands out the object's own interface rather
    // than a stand-alone one.
    EXPECT_EQ(asSink.Get(), Query<ISink>(ref.Get()).Get());
    EXPECT_EQ(asSink.Get(), static_cast<ISink *>(ref.Get()));
    EXPECT_EQ(Query<IMIMO>(output.Get()).Get(), ref.Get());
    EXPECT_EQ(Query<ISourceContainer>(output.Get())->IndexOfOutput(output.Get()), 1);
    // With two outputs the valid indexes are 0 and 1. Both 2 and -1 give null instead of failing.
    EXPECT_EQ(mimo->GetOutput(2).Get(), nullptr);
    EXPECT_EQ(mimo->GetOutputObj(-1), nullptr);
    // The object is not one of its own outputs, so the search ends with -1.
    EXPECT_EQ(mimo->IndexOfOutput(ref.Get()), -1);
    // A reference to an output counts on the processing object.
    const std::int32_t before = mimo->RefCount();
    {
        // Holding any output thus keeps the whole processing object alive, together with its other
        // outputs.
        const TComPtr<ISource> more = output;
        EXPECT_EQ(mimo->RefCount(), before + 1);
    }
    EXPECT_EQ(Query<IContainedObject>(output.Get())->GetContainer().Get(), mimo->Self());
}

TEST_F(TCustomMIMOTest, InputChangesReachTheOutputsTheModePairs)
{
    struct TCase
    {
        TMimoMode Mode;
        int Outputs;
        // The exact lines in order: in all-to-all mode every output hears "changing" before the
        // first one hears "changed".
        TLog Heard;
    };
    // Six outputs are more than a notification keeps in place.
    TLog six;
    // Builds twelve lines, "changing" for out0 to out5 and then "changed" for out0 to out5.
    for (const char *event : {"changing", "changed 80000001"}) {
        for (int i = 0; i < 6; ++i) {
            six.push_back("out" + std::to_string(i) + " " + event);
        }
    }
    const TCase cases[] = {
        {TMimoMode::mmAllToAll,
         2,
         {"out0 changing", "out1 changing", "out0 changed 80000001", "out1 changed 80000001"}},
        {TMimoMode::mmAllToAll, 6, six},
        {TMimoMode::mmOneToOne, 2, {"out0 changed 80000001"}},
        {TMimoMode::mmCustom, 2, {}},
    };
    for (const TCase &c : cases) {
        // Labels a failure with its case: the last digit is the number of outputs, which tells the
        // two all-to-all cases apart, 2 against 6.
        SCOPED_TRACE(static_cast<int>(c.Mode) * 10 + c.Outputs);
        TComPtr<IMIMO> ref;
        TTestMIMO *mimo = NewMIMO(ref, c.Outputs, c.Mode);
        TComPtr<ISource> aRef;
        TComPtr<ISource> bRef;
        TTestSource *a = NewSource(aRef, "a");
        NewSource(bRef, "b");
        // The order of connecting matters: a becomes input 0, so in one-to-one mode its change
        // reaches out0 and not out1.
        ASSERT_EQ(ref->ConnectSource(aRef.Get()), ConnectDone);
        ASSERT_EQ(ref->ConnectSource(bRef.Get()), ConnectDone);
        TLog heard;
        {
            // The listeners live only in this block, so what the later disconnecting sends does
            // not end up in heard.
            std::vector<std::unique_ptr<TChangeLog>> logs;
            for (int i = 0; i < c.Outputs; ++i) {
                logs.push_back(std::make_unique<TChangeLog>(
                    static_cast<ISource *>(mimo->Out(i)), heard, "out" + std::to_string(i)));
            }
            // The range change and the new data are held back and released together, which is why
            // each output logs one "changed" line instead of two.
            a->HoldChanges(false);
            a->SetMinMaxVal(-1, 1, true);
            a->Changed(ChangeNewData);
            a->ReleaseChanges();
        }
        // The output range travels with the change.
        EXPECT_EQ(heard, c.Heard);
        // The range -1 to 1 set on a reaches the output in the paired modes. In custom mode
        // nothing is passed on and the output keeps its 200.
        EXPECT_EQ(mimo->Out(0)->GetMaxVal(), c.Mode == TMimoMode::mmCustom ? 200 : 1);
        (void)ref->DisconnectSources();
    }
}

TEST_F(TCustomMIMOTest, NewDataCarryTheProtectionKindsOfTheInputs)
{
    for (const TMimoMode mode : {TMimoMode::mmAllToAll, TMimoMode::mmOneToOne}) {
        TComPtr<IMIMO> ref;
        TTestMIMO *mimo = NewMIMO(ref, 2, mode);
        TComPtr<ISource> aRef;
        TComPtr<ISource> bRef;
        TTestSource *a = NewSource(aRef, "a");
        TTestSource *b = NewSource(bRef, "b");
        // The kinds 1 and 2 share no bit, so the combined value shows which inputs contributed: 1
        // | 2 = 3.
        a->SetDataProtectionKind(1);
        b->SetDataProtectionKind(2);
        ASSERT_EQ(ref->ConnectSource(aRef.Get()), ConnectDone);
        ASSERT_EQ(ref->ConnectSource(bRef.Get()), ConnectDone);
        // A change of range alone does not carry the kinds over, so the output still reads 0.
        a->Changed(ChangeOutputRange);
        EXPECT_EQ(mimo->Out(0)->GetDataProtectionKind(), 0u);
        // Only b announces new data, yet an all-to-all output then collects the kinds of both
        // inputs.
        b->Changed(ChangeNewData);
        if (mode == TMimoMode::mmAllToAll) {
            EXPECT_EQ(mimo->Out(0)->GetDataProtectionKind(), 3u);
            EXPECT_EQ(mimo->Out(1)->GetDataProtectionKind(), 3u);
        } else {
            // Output 0 is paired with a, which has not announced new data, so a's kind 1 has not
            // arrived.
            EXPECT_EQ(mimo->Out(0)->GetDataProtectionKind(), 0u);
            EXPECT_EQ(mimo->Out(1)->GetDataProtectionKind(), 2u);
        }
        (void)ref->DisconnectSources();
    }
}

TEST_F(TCustomMIMOTest, OutputsFollowTheColourAndDistributionOfTheirInputs)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2);
    TComPtr<ISource> aRef;
    TComPtr<ISource> bRef;
    TTestSource *a = NewSource(aRef, "a");
    TTestSource *b = NewSource(bRef, "b");
    // Set before connecting, so the outputs have to pick the values up from the connection itself.
    // The 0 of b, connected second, must not replace the 2 of a.
    a->SetDataDistribution(2);
    b->SetDataDistribution(0);
    a->SetColorAndColorMode(0x0000FF);
    b->SetColorAndColorMode(0x00FF00);
    ASSERT_EQ(ref->ConnectSource(aRef.Get()), ConnectDone);
    ASSERT_EQ(ref->ConnectSource(bRef.Get()), ConnectDone);
    // Only the first input of an all-to-all object passes its distribution on.
    EXPECT_EQ(mimo->Out(1)->GetDataDistribution(), 2u);

    // The colour now comes from the inputs: first b's, the one connected last, then a's as soon as
    // a changes its colour.
    mimo->Out(1)->SetColorMode(TColorMode::cmAsSource);
    EXPECT_EQ(mimo->Out(1)->GetColor(), 0x00FF00);
    a->SetColor(0x123456);
    EXPECT_EQ(mimo->Out(1)->GetColor(), 0x123456);
    // A colour given to the output directly ends the following, so a's next change leaves 0x111111
    // in place.
    mimo->Out(0)->SetColorAndColorMode(0x111111);
    a->SetColor(0x654321);
    EXPECT_EQ(mimo->Out(0)->GetColor(), 0x111111);
    (void)ref->DisconnectSources();
}

TEST_F(TCustomMIMOTest, FeedbackLoopsAreRefused)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref);
    TComPtr<IMIMO> nextRef;
    TTestMIMO *next = NewMIMO(nextRef);
    TComPtr<IMIMO> lastRef;
    TTestMIMO *last = NewMIMO(lastRef);
    EXPECT_EQ(ref->ConnectSource(mimo->GetOutput(0).Get()), ConnectNotCompatible);

    // mimo -> next -> last: neither next's nor last's output may feed mimo.
    ASSERT_EQ(nextRef->ConnectSource(mimo->GetOutput(0).Get()), ConnectDone);
    ASSERT_EQ(lastRef->ConnectSource(next->GetOutput(0).Get()), ConnectDone);
    // One link away here and two in the next check, so the search for a loop has to follow the
    // chain of consumers to its end.
    EXPECT_EQ(ref->ConnectSource(next->GetOutput(0).Get()), ConnectNotCompatible);
    EXPECT_EQ(ref->ConnectSource(last->GetOutput(0).Get()), ConnectNotCompatible);
    // The refused attempts must not leave a half-made connection behind.
    EXPECT_EQ(mimo->GetSourceCount(), 0);

    // The other way round is no loop.
    (void)nextRef->DisconnectSources();
    EXPECT_EQ(ref->ConnectSource(next->GetOutput(0).Get()), ConnectDone);
    (void)ref->DisconnectSources();
    (void)lastRef->DisconnectSources();
}

TEST_F(TCustomMIMOTest, DeleteOnNoSinkEndsTheObjectWithItsLastConsumer)
{
    TComPtr<ISource> inputRef;
    TTestSource *input = NewSource(inputRef);
    TComPtr<ISink> consumerRef;
    (void)NewSink(consumerRef);
    {
        TComPtr<IMIMO> ref;
        TTestMIMO *mimo = NewMIMO(ref, 2);
        ref->SetDeleteOnNoSink(true);
        ASSERT_EQ(ref->ConnectSource(input), ConnectDone);
        ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(1).Get()), ConnectDone);
    }
    // Input, consumer, processing object and its two outputs make 5. The reference of the block is
    // gone, so the consumer's connection to output 1 alone keeps the object.
    EXPECT_EQ(gAlive, 5);
    (void)consumerRef->DisconnectSources();
    EXPECT_EQ(input->GetSinkCount(), 0);
    // Only input and consumer remain: losing its last consumer made the object release its input
    // and end.
    EXPECT_EQ(gAlive, 2);

    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref);
    // This setting drops just the inputs. The object keeps its output and accepts the same input
    // again.
    ref->SetDisconnectOnNoSink(true);
    ASSERT_EQ(ref->ConnectSource(input), ConnectDone);
    ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(0).Get()), ConnectDone);
    (void)consumerRef->DisconnectSources();
    EXPECT_EQ(mimo->GetSourceCount(), 0);
    EXPECT_EQ(mimo->GetOutputCount(), 1);
    EXPECT_TRUE(ref->ConnectSource(input) == ConnectDone);
    (void)ref->DisconnectSources();
}

TEST_F(TCustomMIMOTest, DisconnectingTheLastInputMayDisconnectTheConsumers)
{
    TComPtr<ISource> inputRef;
    NewSource(inputRef);
    TComPtr<ISink> consumerRef;
    TTestSink *consumer = NewSink(consumerRef);
    // The consumer must accept both outputs at once; with a maximum of 0 the second connection is
    // not refused.
    consumer->SetMulti(true);
    consumer->SetMaxSourceCount(0);
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2);
    ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(0).Get()), ConnectDone);
    ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(1).Get()), ConnectDone);
    ASSERT_EQ(ref->ConnectSource(inputRef.Get()), ConnectDone);
    (void)ref->DisconnectSources();
    // Without the setting, consumers stay connected to an object that has lost its inputs.
    EXPECT_EQ(consumer->GetSourceCount(), 2);

    ref->SetDisconnectOnNoSources(true);
    ASSERT_EQ(ref->ConnectSource(inputRef.Get()), ConnectDone);
    (void)ref->DisconnectSources();
    EXPECT_EQ(consumer->GetSourceCount(), 0);

    // The setting acts when the last input goes, not while there is none, so connecting a consumer
    // to an object without inputs still works.
    ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(1).Get()), ConnectDone);
    EXPECT_EQ(ref->DisconnectSinks(), ConnectDone);
    EXPECT_EQ(consumer->GetSourceCount(), 0);
}

TEST_F(TCustomMIMOTest, ADeletedOutputEndsForItsHoldersAndGoesWithTheLastReference)
{
    TComPtr<IMIMO> ref;
    // Only an object with variable outputs offers "Delete" on them; the default made by NewMIMO
    // does not.
    TTestMIMO *mimo = NewMIMO(ref, 2, TMimoMode::mmAllToAll, /*variable=*/true);
    EXPECT_TRUE(HasItem(mimo->Out(0), "Delete"));
    TComPtr<ISink> consumerRef;
    TTestSink *consumer = NewSink(consumerRef);
    TComPtr<ISource> held = mimo->GetOutput(0);
    ASSERT_EQ(consumerRef->ConnectSource(held.Get()), ConnectDone);
    TLog changes;
    const TChangeLog listener(ref.Get(), changes, "mimo");

    // Kept as a pointer because Out(0) means the remaining output after the deletion. The
    // reference in held keeps it valid.
    TTestOutput *deleted = mimo->Out(0);
    deleted->Delete();
    EXPECT_EQ(consumer->GetSourceCount(), 0);
    EXPECT_EQ(deleted->MIMO(), nullptr);
    // A second call does nothing: one output remains and the listener has heard a single change.
    deleted->Delete();
    EXPECT_EQ(mimo->GetOutputCount(), 1);
    EXPECT_EQ(changes, (TLog{"mimo changed 4000000"}));
    // Processing object, remaining output, deleted output and consumer make 4. The deleted output
    // no longer belongs to the object but lives on through held.
    EXPECT_EQ(gAlive, 4);
    // Releases the last reference to the deleted output, so the plain pointer must not be used
    // from here on.
    held = nullptr;
    EXPECT_EQ(gAlive, 3);
}

TEST_F(TCustomMIMOTest, EndingTheObjectEndsItsOutputs)
{
    TComPtr<ISource> inputRef;
    TTestSource *input = NewSource(inputRef);
    TComPtr<ISink> consumerRef;
    TTestSink *consumer = NewSink(consumerRef);
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2);
    ASSERT_EQ(ref->ConnectSource(input), ConnectDone);
    ASSERT_EQ(consumerRef->ConnectSource(mimo->GetOutput(1).Get()), ConnectDone);
    // Connections on both sides end at once, although ref still holds the object. Its memory goes
    // only when ref is cleared, leaving input and consumer.
    mimo->Delete();
    EXPECT_EQ(input->GetSinkCount(), 0);
    EXPECT_EQ(consumer->GetSourceCount(), 0);
    ref = nullptr;
    EXPECT_EQ(gAlive, 2);
}

TEST_F(TCustomMIMOTest, SingleOutputsTakeTheAliasAndPositionOutputsPublishTheirPosition)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref);
    mimo->SetAlias(u"F1");
    EXPECT_EQ(mimo->Out(0)->GetAlias(), u"F1");

    // The output is made by the function passed in, which is what makes the cast to
    // TPositionOutput on the next line valid.
    TCustomOutput *position = mimo->AddOutputForTest(&NewCustomOutput<TPositionOutput>);
    static_cast<TPositionOutput *>(position)->FPosition = 2.5;
    const TComPtr<ICurrentPosition> current =
        Query<ICurrentPosition>(static_cast<ISource *>(position));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetPosition(), 2.5);
    // The derived output reports the class identifier of its base class, not one of its own.
    EXPECT_EQ(position->GetClassGUID(), TCustomOutput::ClassGUID());
    // With two outputs the object's alias no longer says which one is meant, so the first keeps
    // "F1".
    mimo->SetAlias(u"F2");
    EXPECT_EQ(mimo->Out(0)->GetAlias(), u"F1");
}

// Adds a chunk stream in memory, so that a signal can be saved, its chunks inspected or altered,
// and the result loaded into another object.
class TMIMOChunksTest : public TCustomMIMOTest
{
protected:
    TMIMOChunksTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {}
    // Freed in the destructor body because the members, and with them the Stream it works on, are
    // destroyed afterwards.
    ~TMIMOChunksTest() override { IFF->Free(); }

    PChunkItem Save(TCustomSignal *signal)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)signal->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    // Lists the direct children in stored order: pDeeper leads to the first child, pLower from
    // each to its next sibling.
    static std::vector<std::string> ChildIDs(PChunkItem chunk)
    {
        std::vector<std::string> ids;
        for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
            // The identifier is exactly four characters without a terminator, so the length is
            // given and the trailing space of "NUM " is kept.
            std::string id(child->sID.Chars.data(), 4);
            // Only containers have a type besides the identifier; they appear as "RIFF/SRC ",
            // plain fields as "NAME".
            if (child->sTypeID != TFourChars{}) {
                id += "/" + std::string(child->sTypeID.Chars.data(), 4);
            }
            ids.push_back(id);
        }
        return ids;
    }
    std::vector<std::uint8_t> Field(PChunkItem chunk, const char *id)
    {
        TIFFHelper fields(IFF, chunk);
        // The buffer takes the stored size first, so comparisons also catch a field of the wrong
        // length.
        std::vector<std::uint8_t> bytes(fields.GetSize(TFourChars::FromText(id)));
        (void)fields.Read(
            TFourChars::FromText(id), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }

    // Declared before IFF, since the constructor passes its address on while IFF is being
    // initialised.
    TMemoryStream Stream;
    TIFFStream *IFF;
};

TEST_F(TMIMOChunksTest, TheObjectSavesItsOutputsInsideItsContainer)
{
    TComPtr<IMIMO> ref;
    TTestMIMO *mimo = NewMIMO(ref, 2);
    ref->SetDeleteOnNoSink(true);
    mimo->Out(0)->SetAlias(u"A");
    mimo->Out(1)->SetAlias(u"B");
    const PChunkItem chunk = Save(mimo);
    EXPECT_EQ(chunk->sTypeID, TFourChars::FromText("MIMO"));
    EXPECT_EQ(ChildIDs(chunk),
              (std::vector<std::string>{
                  "NAME", "NMSH", "CLID", "NUM ", "DNSI", "RIFF/SRC ", "RIFF/SRC "}));
    EXPECT_EQ(Field(chunk, "DNSI"), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    const PChunkItem first = IFF->FindChunkIn(chunk, TFourChars::FromText("RIFF"), 1);
    // Stops the test here, because the next line reads through this pointer.
    ASSERT_NE(first, nullptr);
    const PChunkItem second = first->pLower;
    EXPECT_EQ(Field(first, "OUT#"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // The output's index is stored as four bytes, lowest first, so output 1 gives 1, 0, 0, 0.
    EXPECT_EQ(Field(second, "OUT#"), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(Field(second, "AKA "), (std::vector<std::uint8_t>{'B', 0}));

    // A container of an output that the object does not have is skipped.
    TIFFHelper(IFF, second).WriteDWORD(TFourChars::FromText("OUT#"), 5, true);
    // Outputs without range flags of their own find them beside them.
    TIFFHelper(IFF, chunk).WriteDWORD(TFourChars::FromText("FIXR"), 1, true);
    // A fresh object with the same number of outputs, so every value checked below can only come
    // from the load.
    TComPtr<IMIMO> copyRef;
    TTestMIMO *copy = NewMIMO(copyRef, 2);
    TLog heard;
    const TChangeLog listener(static_cast<ISource *>(copy->Out(0)), heard, "out0");
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_TRUE(copy->GetDeleteOnNoSink());
    EXPECT_EQ(copy->Out(0)->GetAlias(), u"A");
    // The alias "B" lay in the container now marked 5. The copy has only outputs 0 and 1, so
    // output 1 keeps its empty alias.
    EXPECT_EQ(copy->Out(1)->GetAlias(), u"");
    EXPECT_TRUE(copy->Out(0)->GetOutputRangeFixed());
    // The outputs' changes arrive once, after the load.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front(), "out0 changed B0000000");
}

} // namespace
} // namespace kelvara::signal_test
