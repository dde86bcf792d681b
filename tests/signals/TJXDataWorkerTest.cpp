/*
 * Runs small test workers of four kinds, with or without an input and with one or many results,
 * and checks what Process leaves behind. The result variables passed in already hold data, so a
 * result that was filled can be told from one that was cleared or left alone. The workers record
 * their hooks in Log, and Hooks is the sequence expected of one run. Other tests query interfaces,
 * follow change notices from an inner worker to an outside owner, provoke an overlapping call and
 * look up registered text ids.
 */
#include "DataWorkerTestSupport.h"
#include "foundation/EnumItemInfo.h"
#include "signals/IWorkerResamplingMethod.h"
#include "signals/SignalsRegistration.h"
#include "support/SoftCheckCapture.h"

#include <functional>
#include <gtest/gtest.h>

namespace kelvara::worker_test {
namespace {

using THookLog = std::vector<std::string>;
const THookLog Hooks{"before", "work", "after"};

// Three result variables holding stale data, the middle one not wanted.
struct TSlots
{
    TComPtr<IJXData> First = Values({-1});
    TComPtr<IJXData> Unwanted;
    TComPtr<IJXData> Last = Values({-1});
    // These are addresses of this object's own members, so a copied TSlots would still point into
    // the original. Pass it by reference. First and Last must also stay declared above this array.
    PIJXData Slots[3]{&First, nullptr, &Last};
};

TEST(DataWorkerKindsTest, SingleInputManyOutputsFillsTheWantedSlots)
{
    auto worker = NewWorker<TSplitWorker>();
    TSlots out;
    worker->Process(Values({10}).Get(), out.Slots);
    EXPECT_EQ(worker->Log, Hooks);
    ASSERT_TRUE(out.First && out.Last);
    EXPECT_EQ(ValuesOf(out.First.Get()), std::vector<double>{10});
    // Input 10 is expected as 10 in slot 0 and as 12 in slot 2, so the null slot in the middle
    // still counts as a position.
    EXPECT_EQ(ValuesOf(out.Last.Get()), std::vector<double>{12});

    worker->Log.clear();
    // First and Last still hold 10 and 12 from the call above; a null input has to clear them, not
    // just skip the work.
    worker->Process(nullptr, out.Slots);
    EXPECT_TRUE(worker->Log.empty()) << "no input, no work";
    EXPECT_FALSE(out.First || out.Last);

    worker->Process(Values({10}).Get(), {});
    EXPECT_EQ(worker->Log, Hooks) << "an input without wanted results still runs";
}

TEST(DataWorkerKindsTest, SourcesFillTheirResults)
{
    auto many = NewWorker<TCounterSourceWorker>();
    TSlots out;
    many->Process(out.Slots);
    EXPECT_EQ(many->Log, Hooks);
    ASSERT_TRUE(out.First && out.Last);
    EXPECT_EQ(ValuesOf(out.Last.Get()), std::vector<double>{2});
    // Log grows from call to call, so it is emptied before a run that is compared on its own.
    many->Log.clear();
    many->Process({});
    EXPECT_TRUE(many->Log.empty()) << "no slots, no work";

    auto one = NewWorker<TConstantSourceWorker>();
    TComPtr<IJXData> result = Values({-1});
    one->Process(result);
    ASSERT_TRUE(result);
    EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{42});
}

// Each case sets Raise on a worker of another kind and lets the exception escape from Run. The
// slots are passed by reference because the loop inspects them after the throw: the stale -1 must
// be gone, so that a caller who catches the exception cannot take old data for a result.
TEST(DataWorkerKindsTest, ExceptionLeavesEveryWantedResultNil)
{
    const struct
    {
        const char *Kind;
        std::function<void(TSlots &)> Run;
    } cases[] = {
        {"SIMO",
         [](TSlots &out) {
             auto worker = NewWorker<TSplitWorker>();
             worker->Raise = true;
             worker->Process(Values({1}).Get(), out.Slots);
         }},
        {"MO",
         [](TSlots &out) {
             auto worker = NewWorker<TCounterSourceWorker>();
             worker->Raise = true;
             worker->Process(out.Slots);
         }},
        {"SO",
         [](TSlots &out) {
             auto worker = NewWorker<TConstantSourceWorker>();
             worker->Raise = true;
             // The loop expects Last to be nil too, but this worker is only given First, so the
             // stale value is dropped by hand.
             out.Last = nullptr; // one result only
             worker->Process(out.First);
         }},
        {"SISO",
         [](TSlots &out) {
             auto worker = NewWorker<TGainWorker>();
             worker->Raise = true;
             out.Last = nullptr;
             worker->Process(out.First, Values({1}).Get());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        TSlots out;
        EXPECT_THROW(c.Run(out), EJXDInvalidData);
        EXPECT_FALSE(out.First);
        EXPECT_FALSE(out.Last);
        EXPECT_FALSE(out.Unwanted);
    }
}

TEST(DataWorkerKindsTest, ManyOutputWorkerOffersAnEmptyResultOnlyWhenItSaysSo)
{
    auto worker = NewWorker<TSplitWorker>();
    EXPECT_FALSE(worker->HasEmptyResult());
    EXPECT_THROW(worker->GetEmptyResult(0), EAbstractError);
}

TEST(DataWorkerKindsTest, CreatorsMakeWorkersAnsweringTheirKindsInterfaces)
{
    // NewWorker with a second type argument fits the creator type of that base class, so its
    // address can serve as the creator without a wrapper.
    const TJXDataWorkerSISOClass makeSISO = &NewWorker<TGainWorker, TJXDataWorkerSISO>;
    const TJXDataWorkerSIMOClass makeSIMO = &NewWorker<TSplitWorker, TJXDataWorkerSIMO>;
    const TComPtr<IInterface> siso(makeSISO()->Self());
    const TComPtr<IInterface> simo(makeSIMO()->Self());
    const TComPtr<IInterface> so(NewWorker<TConstantSourceWorker>()->Self());
    const TComPtr<IInterface> mo(NewWorker<TCounterSourceWorker>()->Self());

    const struct
    {
        const char *Kind;
        // Borrowed pointer: siso, simo, so and mo above hold the references and must outlive the
        // table.
        IInterface *Worker;
        std::vector<TGUID> Answered;
        std::vector<TGUID> Refused;
    } cases[] = {
        {"SISO",
         siso.Get(),
         {IJXDataWorker::IID, IJXDataWorkerI::IID, IJXDataWorkerIO::IID, IJXDataWorkerSISO::IID},
         {IJXDataWorkerSIMO::IID, IJXDataWorkerSO::IID, IWorkerResamplingMethod::IID}},
        {"SIMO",
         simo.Get(),
         {IJXDataWorker::IID, IJXDataWorkerI::IID, IJXDataWorkerIO::IID, IJXDataWorkerSIMO::IID},
         {IJXDataWorkerSISO::IID, IJXDataWorkerMIMO::IID}},
        {"SO", so.Get(), {IJXDataWorker::IID, IJXDataWorkerSO::IID}, {IJXDataWorkerI::IID}},
        {"MO", mo.Get(), {IJXDataWorker::IID, IJXDataWorkerMO::IID}, {IJXDataWorkerIO::IID}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        for (const TGUID &iid : c.Answered) {
            void *obj = nullptr;
            EXPECT_EQ(c.Worker->QueryInterface(iid, &obj), S_OK) << iid.ToText();
            // A successful query hands over a reference. It is given back through the worker's own
            // interface because obj is only a void pointer; without this the workers would outlive
            // the test.
            if (obj) {
                c.Worker->_Release();
            }
        }
        for (const TGUID &iid : c.Refused) {
            void *obj = nullptr;
            EXPECT_NE(c.Worker->QueryInterface(iid, &obj), S_OK) << iid.ToText();
        }
    }

    TComPtr<IJXData> result;
    Query<IJXDataWorkerSISO>(siso)->Process(result, Values({4}).Get());
    ASSERT_TRUE(result) << "Process reached through the interface";
    EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{8});
}

// Holds an inner worker and passes its changes on as its own.
class TChainWorker : public TGainWorker
{
public:
    // Binds both events of Inner to this object's own Do methods, which raise the outer worker's
    // events in turn. Inner already exists here, because its member initializer runs before the
    // constructor body.
    TChainWorker()
    {
        Inner->FOnPropertyChanged = TOnPropertyChanged(static_cast<TJXDataWorker *>(this),
                                                       &TJXDataWorker::DoPropertyChanged);
        Inner->FOnPropertyAttributeChanged = TOnPropertyAttributeChanged(
            static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyAttributeChanged);
    }
    void SetGain() { PropertyChanged("Gain"); }

    // Raises notices on request without changing any property, so the test decides exactly what is
    // reported.
    class TInner : public TGainWorker
    {
    public:
        void SetOrder() { PropertyChanged("Order"); }
        void SetOrderRange() { PropertyAttributeChanged("Order", "Max"); }
    };
    TComPtr<TInner> Inner = NewWorker<TInner>();
};

// Writes both kinds of notice into one list, an attribute change as "Order.Max", so that their
// relative order is checked as well. Sender keeps only the latest sender.
struct TOwner
{
    std::vector<std::string> Heard;
    TObject *Sender = nullptr;

    void Changed(TObject *sender, std::string_view name)
    {
        Sender = sender;
        Heard.emplace_back(name);
    }
    void AttributeChanged(TObject *sender, std::string_view item, std::string_view attribute)
    {
        Sender = sender;
        Heard.push_back(std::string(item) + "." + std::string(attribute));
    }
};

TEST(DataWorkerKindsTest, ChangesOfInnerWorkersReachTheOwnerAsTheOutersOwn)
{
    auto worker = NewWorker<TChainWorker>();
    worker->SetGain();
    worker->Inner->SetOrder();
    worker->Inner->SetOrderRange(); // nobody listens yet: nothing happens

    TOwner owner;
    worker->FOnPropertyChanged = TOnPropertyChanged(&owner, &TOwner::Changed);
    worker->FOnPropertyAttributeChanged =
        TOnPropertyAttributeChanged(&owner, &TOwner::AttributeChanged);
    worker->SetGain();
    worker->Inner->SetOrder();
    worker->Inner->SetOrderRange();
    EXPECT_EQ(owner.Heard, (std::vector<std::string>{"Gain", "Order", "Order.Max"}));
    // The last notice began in Inner, so finding the outer worker here shows that the sender was
    // replaced on the way out.
    EXPECT_EQ(owner.Sender, static_cast<TObject *>(worker.Get()));
}

TEST(DataWorkerKindsTest, OverlappingCallsAreReportedInDebugBuilds)
{
#ifdef NDEBUG
    // The skip returns from the test, so in release builds the rest is compiled but not run.
    GTEST_SKIP() << "checked in debug builds only";
#endif
    class TReentrant : public TGainWorker
    {
    protected:
        void Produce() override
        {
            // Produce runs inside Process, so calling Process again on the same worker overlaps
            // with the call in progress. Inside stops the recursion after one level, which gives
            // the single message expected below. It is not reset, so a worker provokes this only
            // once.
            if (!Inside) {
                Inside = true;
                TComPtr<IJXData> inner;
                Process(inner, GetInput(0).Get());
            }
        }
        bool Inside = false;
    };
    test::TSoftCheckCapture capture;
    auto worker = NewWorker<TReentrant>();
    TComPtr<IJXData> result;
    worker->Process(result, Values({1}).Get());
    EXPECT_EQ(test::TSoftCheckCapture::Messages().size(), 1u);

    // Messages is shared static state; the message from the first half would otherwise fail the
    // check at the end.
    test::TSoftCheckCapture::Messages().clear();
    auto nested = NewWorker<TGainWorker>();
    nested->Process(result, Nested({Nested({Values({1})}), Values({2})}).Get());
    EXPECT_TRUE(test::TSoftCheckCapture::Messages().empty()) << "nesting is no overlap";
}

TEST(DataWorkerKindsTest, StartUpRegistersTheResampleModeTexts)
{
    RegisterSignals();
    const std::uint32_t ids[] = {0x100234, 0x10006B, 0x1000B0};
    // The mode is also the index into ids, so these three constants must stay within 0 to 2 and
    // the ids in the order of their values.
    for (std::uint32_t mode : {rmRatio, rmSampleFrequency, rmLinearBase}) {
        EXPECT_EQ(GetEnumItemStringIDInfo().GetID(&TypeInfoResampleMode, mode), ids[mode]);
    }
}

} // namespace
} // namespace kelvara::worker_test
