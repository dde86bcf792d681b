/*
 * Checks how a persistent object saves itself to a RIFF chunk tree, loads back, and publishes its
 * properties and commands as interface items. A small source class logs its hooks, so the tests
 * can compare their order and the options and result handed from one to the next. Saved files are
 * compared byte for byte with chunks built by hand, then loaded into a second object. The last
 * tests free and hide objects to pin down the order in which holders are told.
 */
#include "ChunkTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TJxObjectEx.h"
#include "foundation/AttributeNames.h"
#include "foundation/IJxAction.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxCustomAttribute.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TObjectRef.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/Variant.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::TOpenIFF;

// A small source: three settings saved as fields (left out while at their defaults), one
// command, and hooks that log their order.
class TExampleSource : public TJxObjectEx
{
public:
    KELVARA_PUBLISHED_CLASS

    double GetRange() const { return FRange; }
    // The field is set before the change is announced, so a listener that reads the property gets
    // the new value. The name must match the one registered in CreateSubObjects.
    void SetRange(double value)
    {
        FRange = value;
        InterfaceItems().Changed("Range");
    }
    void Reset() { ++Resets; }

    TFourChars GetChunkTypeID() const override { return ID("SRC "); }
    // Reads the default recorded as an attribute of the property's item, so loading and saving
    // share one source of defaults. The name must belong to a property item, because the result of
    // the cast is used directly.
    Variant DefaultOf(std::string_view name)
    {
        auto *item =
            dynamic_cast<TJxPropertyObject *>(InterfaceItems().InterfaceItemObjectOf(name));
        return item->Attributes().AttributeObjectOf(AttrDefault)->GetValue();
    }

    double FRange = 0;
    std::int32_t FCount = 0;
    WideString FLabel;
    int Resets = 0;
    std::vector<std::string> Log;
    bool FailData = false;
    // Zero leaves the result of LoadData as it is; another value makes AfterLoad replace it.
    std::uint32_t AfterResult = 0;

protected:
    void CreateSubObjects() override
    {
        TJxObjectEx::CreateSubObjects();
        // The order of registration fixes the positions the tests use: Range 0, Count 1, Label 2
        // and Reset 3.
        InterfaceItems().RegisterInterfaceItem(this, "Range", u"Range", 0);
        InterfaceItems().RegisterInterfaceItem(this, "Count", u"Count", 0);
        InterfaceItems().RegisterInterfaceItem(this, "Label", u"Label", 0);
        InterfaceItems().RegisterInterfaceItem(this, "Reset", u"Reset", 0);
    }
    void InitSubObjects() override
    {
        TJxObjectEx::InitSubObjects();
        // The values set here are the ones recorded as defaults, not the zeros of the member
        // initialisers. They are assigned directly, so no change is announced.
        FRange = 2;
        FCount = 8;
        FLabel = u"Probe";
    }

    void BeforeLoad(TIFFStream *, PChunkItem, std::uint32_t &dwOptions) override
    {
        Log.push_back("BeforeLoad " + std::to_string(dwOptions));
        // The options are passed by reference, and the added bit reaches the later hooks: 2
        // becomes 18 in LoadData and AfterLoad.
        dwOptions |= 0x10;
    }
    std::uint32_t LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override
    {
        Log.push_back("LoadData " + std::to_string(dwOptions) + (IsLoading() ? " loading" : ""));
        if (FailData) {
            throw EInvalidOp();
        }
        TIFFHelper fields(aIFF, aChunk);
        // A field missing from the chunk takes its default instead of keeping its present value,
        // so the state after loading depends on the file alone.
        FRange = fields.ReadDouble(ID("RANG"), DefaultOf("Range").AsDouble());
        FCount = fields.ReadLongInt(ID("CNT "), DefaultOf("Count").AsInteger());
        FLabel = fields.ReadWS(ID("LABL"), DefaultOf("Label").AsString());
        return 7;
    }
    void
    AfterLoad(TIFFStream *, PChunkItem, std::uint32_t dwOptions, std::uint32_t &result) override
    {
        Log.push_back("AfterLoad " + std::to_string(dwOptions) + " " + std::to_string(result));
        if (AfterResult != 0) {
            result = AfterResult;
        }
    }
    void BeforeSave(TIFFStream *, PChunkItem, std::uint32_t &dwOptions) override
    {
        Log.push_back("BeforeSave " + std::to_string(dwOptions));
        // A bit different from the one for loading shows which hook changed the options: 1 becomes
        // 33.
        dwOptions |= 0x20;
    }
    std::uint32_t SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override
    {
        Log.push_back("SaveData " + std::to_string(dwOptions));
        if (FailData) {
            throw EInvalidOp();
        }
        TIFFHelper fields(aIFF, aChunk);
        // A field equal to its default is not written. Loading fills the gap with the same
        // default, so nothing is lost.
        fields.WriteDoubleDef(ID("RANG"), FRange, DefaultOf("Range").AsDouble());
        fields.WriteLongIntDef(ID("CNT "), FCount, DefaultOf("Count").AsInteger());
        fields.WriteWSDef(ID("LABL"), FLabel, DefaultOf("Label").AsString());
        return 3;
    }
    void
    AfterSave(TIFFStream *, PChunkItem, std::uint32_t dwOptions, std::uint32_t &result) override
    {
        Log.push_back("AfterSave " + std::to_string(dwOptions) + " " + std::to_string(result));
    }
};

// Range goes through its setter and so announces changes, while Count and Label are read and
// written directly as fields. The names are those used for registration.
constexpr TPublishedProperty ExampleSourceProperties[] = {
    PublishedProperty<&TExampleSource::GetRange, &TExampleSource::SetRange>("Range",
                                                                            TypeInfoDouble),
    PublishedProperty<&TExampleSource::FCount, &TExampleSource::FCount>("Count", TypeInfoInteger),
    PublishedProperty<&TExampleSource::FLabel, &TExampleSource::FLabel>("Label",
                                                                        TypeInfoWideString),
};
constexpr TPublishedMethod ExampleSourceMethods[] = {
    PublishedMethod<&TExampleSource::Reset>("Reset")};
constinit const TPublishedClass TExampleSource::Published{
    &TObject::Published, ExampleSourceProperties, ExampleSourceMethods};

// Copies the bytes in the machine's own order, which matches the little-endian file on a
// little-endian machine.
std::string DoubleBytes(double value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// An object together with the reference that keeps it while items come and go.
struct TExample
{
    // Object must be declared before Hold, since members are initialised in order and Hold is made
    // from it.
    TExampleSource *Object = CreateObject<TExampleSource>();
    TComPtr<IInterface> Hold{Object->Self()};
    TExampleSource *operator->() const noexcept { return Object; }
    ~TExample()
    {
        // Free runs while Hold still counts, so the object outlives its own teardown; the
        // reference is dropped afterwards.
        Object->Free();
        Hold = nullptr;
    }
};

TEST(PersistentObjectTest, SetUpRecordsDefaultsAndRegistersItems)
{
    TExample source;
    EXPECT_EQ(source->GetCount(), 4);
    EXPECT_EQ(source->DefaultOf("Range").AsDouble(), 2);
    EXPECT_EQ(source->DefaultOf("Count").AsInteger(), 8);
    EXPECT_EQ(source->DefaultOf("Label").AsString(), u"Probe");

    TComPtr<IJxAction> reset;
    ASSERT_TRUE(Supports(source->GetInterfaceItem(3).Get(), reset));
    reset->Execute();
    EXPECT_EQ(source->Resets, 1);

    // The object answers its item list; the items count on it.
    TComPtr<IJxInterfaceItemList> list;
    ASSERT_TRUE(Supports(source->Self(), list));
    EXPECT_EQ(list->GetInterfaceItem(0)->GetItemName(), "Range");
    EXPECT_EQ(source->RefCount(), 3);
}

TEST(PersistentObjectTest, SavesIntoItsOwnContainerAndLoadsBackEqual)
{
    TExample source;
    source->SetRange(5);
    source->FLabel = u"Hi"; // the count stays at its default and is left out
    TOpenIFF iff;
    // The chunk and the flag are both input and output. The call starts with the root as parent,
    // and comes back with the new container in chunk and the flag false.
    PChunkItem chunk = iff.IFF->Root();
    bool parent = true;
    EXPECT_EQ(source->SaveToIFFStream(iff.IFF, chunk, parent, 1), 3u);
    EXPECT_FALSE(parent);
    EXPECT_EQ(chunk, iff.IFF->Root()->pDeeper);
    EXPECT_EQ(source->Log,
              std::vector<std::string>({"BeforeSave 1", "SaveData 33", "AfterSave 33 3"}));

    // The label is stored as two bytes per character without a terminator. The explicit length 4
    // is needed because the text contains zero bytes.
    const std::string fields =
        Chunk("RANG", DoubleBytes(5)) + Chunk("LABL", std::string("H\0i\0", 4));
    // The size counts the four-byte type and the fields: 16 bytes for the range chunk and 12 for
    // the label give 4 + 28, which is 32.
    const std::string expected =
        "RIFF" + LE(static_cast<std::uint32_t>(4 + fields.size())) + "SRC " + fields;
    EXPECT_EQ(iff.Bytes(), expected);

    // Saving again with the returned chunk writes into the same container.
    source->FCount = 9;
    source->Log.clear();
    EXPECT_EQ(source->SaveToIFFStream(iff.IFF, chunk, parent, 0), 3u);
    EXPECT_EQ(iff.IFF->GetChildCount(iff.IFF->Root(), 1), 1);
    // The count now differs from its default of 8, so it is written for the first time. It follows
    // the two existing fields, which keep their places.
    const std::string resaved = Chunk("RANG", DoubleBytes(5))
                                + Chunk("LABL", std::string("H\0i\0", 4)) + Chunk("CNT ", LE(9));
    EXPECT_EQ(iff.Bytes(),
              "RIFF" + LE(static_cast<std::uint32_t>(4 + resaved.size())) + "SRC " + resaved);

    TExample loaded;
    TOpenIFF reopened(iff.Bytes());
    EXPECT_FALSE(loaded->IsLoading());
    EXPECT_EQ(loaded->LoadFromIFFStream(reopened.IFF, reopened.IFF->Root()->pDeeper, 2), 7u);
    EXPECT_FALSE(loaded->IsLoading());
    EXPECT_EQ(loaded->Log,
              std::vector<std::string>({"BeforeLoad 2", "LoadData 18 loading", "AfterLoad 18 7"}));
    EXPECT_EQ(loaded->FRange, 5);
    EXPECT_EQ(loaded->FCount, 9);
    EXPECT_EQ(loaded->FLabel, u"Hi");
}

TEST(PersistentObjectTest, FieldsMissingFromTheFileLoadAsDefaults)
{
    TExample loaded;
    // Values other than the defaults show that loading really resets the fields.
    loaded->FRange = 1;
    loaded->FCount = 1;
    TOpenIFF iff(Chunk("RIFF", "SRC "));
    EXPECT_EQ(loaded->LoadFromIFFStream(iff.IFF, iff.IFF->Root()->pDeeper, 0), 7u);
    EXPECT_EQ(loaded->FRange, 2);
    EXPECT_EQ(loaded->FCount, 8);
    EXPECT_EQ(loaded->FLabel, u"Probe");
}

TEST(PersistentObjectTest, HooksRunAroundFailuresAndMayReplaceTheResult)
{
    TExample source;
    TOpenIFF iff(Chunk("RIFF", "SRC "));
    PChunkItem nil = nullptr;
    bool parent = true;
    // Nothing is saved for a nil chunk: the result is 0 and the flag keeps its value.
    EXPECT_EQ(source->SaveToIFFStream(iff.IFF, nil, parent, 0), 0u);
    EXPECT_TRUE(parent);
    EXPECT_TRUE(source->Log.empty()) << "a nil chunk runs no hook";

    source->AfterResult = 0x1000;
    // LoadData returned 7, but AfterLoad has the last word on the result.
    EXPECT_EQ(source->LoadFromIFFStream(iff.IFF, iff.IFF->Root()->pDeeper, 0), 0x1000u);

    source->FailData = true;
    source->Log.clear();
    EXPECT_THROW((void)source->LoadFromIFFStream(iff.IFF, iff.IFF->Root()->pDeeper, 0), EInvalidOp);
    // The loading state has to end even when LoadData throws, otherwise the object would count as
    // loading from then on.
    EXPECT_FALSE(source->IsLoading());
    PChunkItem chunk = iff.IFF->Root()->pDeeper;
    parent = false;
    EXPECT_THROW((void)source->SaveToIFFStream(iff.IFF, chunk, parent, 0), EInvalidOp);
    // The after hooks run although the data hooks threw, and they see the result 0 because no
    // value was returned. The exception still reaches the caller.
    EXPECT_EQ(source->Log,
              std::vector<std::string>({"BeforeLoad 0",
                                        "LoadData 16 loading",
                                        "AfterLoad 16 0",
                                        "BeforeSave 0",
                                        "SaveData 32",
                                        "AfterSave 32 0"}));
}

TEST(PersistentObjectTest, FreeingFreesItemsThenTellsHoldersThenHidesTheList)
{
    auto *source = CreateObject<TExampleSource>();
    TComPtr<IInterface> hold(source->Self());
    TExample worker;
    // The source's list now also offers the worker's Count item, at position 4, while the worker
    // remains its owner.
    source->InterfaceItems().RegisterForwardInterfaceItem(worker->GetInterfaceItem(1).Get());

    std::vector<std::string> hidden;
    // Turns each hidden interface into a readable name. The object and its list are recognised by
    // address, and what remains is asked for its item name.
    struct THideLog
    {
        std::vector<std::string> *Names;
        IInterface *Object;
        IInterface *List;
        void Hiding(TObject *, IInterface *object)
        {
            TComPtr<IJxInterfaceItem> item;
            Names->push_back(object == Object         ? "object"
                             : object == List         ? "list"
                             : Supports(object, item) ? item->GetItemName()
                                                      : "?");
        }
    } hideLog{&hidden, source->Self(), source->InterfaceItems().Self()};
    std::unique_ptr<TObjectReferences, TFreeDeleter> watch(new TObjectReferences());
    watch->OnObjectHiding = TNotifyIUnknown(&hideLog, &THideLog::Hiding);
    watch->Add(source->Self());
    watch->Add(source->InterfaceItems().Self());
    watch->Add(source->GetInterfaceItem(0).Get());
    watch->Add(source->GetInterfaceItem(4).Get()); // the forwarded item: not hidden

    source->Free();
    // The holders were registered in the order object, list, item, so this sequence comes from the
    // teardown itself.
    EXPECT_EQ(hidden, std::vector<std::string>({"Range", "object", "list"}));
    // What is left is the forwarded item, which belongs to the worker and outlives the source.
    EXPECT_EQ(watch->Count(), 1);
    // A connected list is deleted only once its sources let it go.
    watch->Clear();
    watch.reset();
    hold = nullptr;
    // Freeing the source took nothing from the worker's own list.
    EXPECT_EQ(worker->GetCount(), 4);
}

TEST(PersistentObjectTest, HidingTellsHoldersBeforeTheItems)
{
    TExample source;
    std::vector<std::string> hidden;
    struct THideLog
    {
        std::vector<std::string> *Names;
        IInterface *Object;
        void Hiding(TObject *, IInterface *object)
        {
            Names->push_back(object == Object ? "object" : "item");
        }
    } hideLog{&hidden, source->Self()};
    std::unique_ptr<TObjectReferences, TFreeDeleter> watch(new TObjectReferences());
    watch->OnObjectHiding = TNotifyIUnknown(&hideLog, &THideLog::Hiding);
    // The item is watched before the object, so the reverse order expected below cannot come from
    // the order of registration.
    watch->Add(source->GetInterfaceItem(2).Get());
    watch->Add(source->Self());
    TComPtr<IHide>(Query<IHide>(source->Self()))->Hide();
    EXPECT_EQ(hidden, std::vector<std::string>({"object", "item"}));
    EXPECT_EQ(source->GetCount(), 4) << "hiding frees nothing";
}

} // namespace
} // namespace kelvara
