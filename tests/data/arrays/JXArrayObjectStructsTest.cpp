/*
 * Checks arrays whose elements are records, interface references or booleans: what they report
 * about their type, how slices share the root's storage, and who owns the references inside the
 * elements. The ownership tests store counted objects, then overwrite, shrink, slice and free the
 * arrays, reading after these steps how many references are held besides the test's own. A slice
 * works on its root's elements without references of its own until the root is freed, when it
 * takes a copy that has them. One test writes from a second thread with a time limit, so that a
 * deadlock shows as a failure.
 */
#include "data/arrays/IJXData.h"

#include "ArrayTestSupport.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TArrayShift.h"
#include "platform/com/TInterfacedObject.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace kelvara {
namespace {

using array_test::Counted;
using array_test::Extra;
using array_test::NewCounted;
using array_test::TCountedObject;


// Creates two elements and compares the type data the array reports with what the caller expects;
// withRecordInfo tells whether the element type must also have a record description.
template <class T>
void ExpectMember(TJXVarType type, std::int32_t size, bool withRecordInfo)
{
    auto array = TArrayNew<T>::Create(2, 0);
    EXPECT_EQ(array->GetElementType(), type);
    EXPECT_EQ(array->GetElementSize(), size);
    EXPECT_EQ(array->GetElementTypeInfo(), ElementTypeInfoOf<T>);
    EXPECT_EQ(array->GetRecordInfo().Get(),
              withRecordInfo ? TypeInfoToRecordInfo(ElementTypeInfoOf<T>) : nullptr);
    // Without this check the comparison above would also pass if the lookup and the array both
    // answered null.
    if (withRecordInfo) {
        EXPECT_NE(array->GetRecordInfo(), nullptr);
    }
    // New elements are all zero bytes.
    auto accessor = array->GetAccessor();
    const auto *bytes = static_cast<const unsigned char *>(accessor->GetDataPointer());
    for (std::int32_t i = 0; i < 2 * size; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
}

TEST(RecordArraysTest, MembersReportTypeSizeAndRecordInfo)
{
    ExpectMember<TSection32>(vtSection32, 8, false);
    ExpectMember<TSection64>(vtSection64, 16, false);
    ExpectMember<TSectionFloat32>(vtSectionFloat32, 8, false);
    ExpectMember<TSectionFloat64>(vtSectionFloat64, 16, false);
    ExpectMember<TIndex32>(vtIndex32, 4, false);
    ExpectMember<TIndex64>(vtIndex64, 8, false);
    ExpectMember<TIndexFloat64>(vtIndexFloat64, 8, false);
    // These sizes are those of packed records, without padding: TSPIMessage is a 4-byte word and
    // one byte, 5 in all.
    ExpectMember<TCANMessage>(vtRecord, 32, true);
    ExpectMember<TI2CMessage>(vtRecord, 34, true);
    ExpectMember<TSerialMessage>(vtRecord, 2, true);
    ExpectMember<TProfibusMessage>(vtRecord, 22, true);
    ExpectMember<TSPIMessage>(vtRecord, 5, true);
    ExpectMember<ByteBool>(vtBool8, 1, false);
    ExpectMember<WordBool>(vtBool16, 2, false);
    // Interface elements are stored as plain pointers, so the 8 holds for builds with 64-bit
    // pointers.
    ExpectMember<TComPtr<IJXData>>(vtIJXData, 8, false);
    ExpectMember<TComPtr<IArrayNew>>(vtIJXArray, 8, false);
    ExpectMember<TComPtr<IInterface>>(vtIUnknown, 8, false);
}

TEST(RecordArraysTest, TypedQueryAnswersOnlyTheOwnRecordType)
{
    TComPtr<IArrayNew> spi = TJXArraySPIMessage::Create(1, 0);
    EXPECT_TRUE(Query<IArrayNewOf<TSPIMessage>>(spi.Get()));
    EXPECT_FALSE(Query<IArrayNewOf<TCANMessage>>(spi.Get()));
    EXPECT_FALSE(Query<IArrayNewOf<TSerialMessage>>(spi.Get()));
    TComPtr<IArrayNew> words = TArrayNew<WordBool>::Create(1, 0);
    // WordBool is as wide as uint16, yet the query fails: the element type decides, not its size.
    EXPECT_FALSE(Query<IArrayNewOf<std::uint16_t>>(words.Get()));
}

TEST(RecordArraysTest, NamedClassesCarryOverToSlicesAndShareTheRootsElements)
{
    // Four elements from low index 10, so the valid indices are 10 to 13 and the slice below
    // covers the middle two.
    auto can = TJXArrayCanMessage::Create(4, 10);
    EXPECT_EQ(dynamic_cast<TJXArrayCanMessage *>(can.Get())->ClassName(), "TJXArrayCanMessage");
    TCANMessage message{};
    message.dwID = 0x123;
    message.wDLC = 2;
    static_cast<TJXArrayCanMessage *>(can.Get())->SetItem(11, message);
    auto slice = can->SliceFromToTyped(11, 12);
    EXPECT_NE(dynamic_cast<TJXArrayCanMessage *>(slice.Get()), nullptr);
    EXPECT_EQ(slice->GetFirst().dwID, 0x123u);
    // Slices keep the named class, but a shift gives the general shift class. An array made by
    // plain TArrayNew is not of the named class either, although its elements are the same.
    EXPECT_NE(dynamic_cast<TArrayShift<TCANMessage> *>(can->ShiftTyped(1).Get()), nullptr);
    EXPECT_EQ(dynamic_cast<TJXArrayCanMessage *>(TArrayNew<TCANMessage>::Create(1, 0).Get()),
              nullptr);

    // Packed records: element low + 1 starts one element size further.
    auto spi = TJXArraySPIMessage::Create(3, 0);
    static_cast<TJXArraySPIMessage *>(spi.Get())->SetItem(1, TSPIMessage{0xA1B2C3D4u, 32});
    auto accessor = spi->GetAccessor();
    const auto *bytes = static_cast<const unsigned char *>(accessor->GetDataPointer());
    // Element 1 takes bytes 5 to 9. The low byte of its word comes first, as on little-endian
    // machines, and the single-byte field is the last of the five.
    EXPECT_EQ(bytes[5], 0xD4);
    EXPECT_EQ(bytes[9], 32);
}

TEST(RecordArraysTest, RecordArrayClassLookup)
{
    // The lookup gives a function that creates an array from length and low index, or null.
    // TSection32 is a struct too but has an element type of its own and no record info, so it has
    // no class here.
    EXPECT_EQ(GetRecordArrayClass(nullptr), nullptr);
    EXPECT_EQ(GetRecordArrayClass(ElementTypeInfoOf<TSection32>), nullptr);
    TComPtr<IArrayNew> can = GetRecordArrayClass(ElementTypeInfoOf<TCANMessage>)(2, 0);
    EXPECT_NE(dynamic_cast<TJXArrayCanMessage *>(can.Get()), nullptr);
    TComPtr<IArrayNew> spi = GetRecordArrayClass(ElementTypeInfoOf<TSPIMessage>)(2, 0);
    EXPECT_NE(dynamic_cast<TJXArraySPIMessage *>(spi.Get()), nullptr);
}

TEST(RecordArraysTest, InterfaceFieldsOwnOneReferenceThroughStoreOverwriteShrinkAndFree)
{
    Counted data = NewCounted();
    Counted ack = NewCounted();
    Counted other = NewCounted();
    {
        auto array = TJXArrayI2CMessage::Create(4, 0);
        auto *stored = static_cast<TJXArrayI2CMessage *>(array.Get());
        // The message's fields are plain pointers: filling them adds no reference, so the counts
        // below come from the array alone and the message itself needs no release.
        TI2CMessage message{};
        message.Data = data.Get();
        message.Ack = ack.Get();
        stored->SetItem(3, message);
        stored->SetItem(1, message);
        EXPECT_EQ(Extra(data), 2);
        // Storing the same value has to add and release one reference per field, which leaves the
        // counts as they were.
        stored->SetItem(1, message); // the value it already holds
        EXPECT_EQ(Extra(data), 2);

        // GetItem hands out a record with references of its own, here the third to data. Nothing
        // gives them up automatically, so the copy must go through ReleaseInterfaces.
        TI2CMessage copy = array->GetItem(3);
        EXPECT_EQ(Extra(data), 3);
        ReleaseInterfaces(copy);

        message.Data = other.Get();
        message.Ack = nullptr;
        stored->SetItem(1, message); // overwrite: data and ack given up, other taken
        EXPECT_EQ(Extra(data), 1);
        EXPECT_EQ(Extra(ack), 1);
        EXPECT_EQ(Extra(other), 1);

        {
            // A slice holds no references; when the root goes first, its copy holds its own.
            auto slice = array->SliceFromToTyped(3, 3);
            EXPECT_EQ(Extra(data), 1);
            stored->SetLength(2); // drops element 3 of the root
            EXPECT_EQ(Extra(data), 0);
        }
        // Growing again must give zeroed elements, not the old bytes of element 3, whose
        // references are already released.
        stored->SetLength(4);
        IInterface *emptied = array->GetItem(3).Data; // packed field: read by value
        EXPECT_EQ(emptied, nullptr);

        stored->SetItem(0, message);
        auto slice = array->SliceFromToTyped(0, 1);
        // After this the raw pointer in stored is dangling, since the slice does not keep the root
        // alive.
        array = nullptr; // the slice takes its range with references of its own
        // Elements 0 and 1 both hold other, so the root gave up two references and the slice's
        // copy took two. GetFirst then adds a third until it is released.
        EXPECT_EQ(Extra(other), 2);
        TI2CMessage read = slice->GetFirst();
        IInterface *readData = read.Data;
        EXPECT_EQ(readData, other.Get());
        EXPECT_EQ(Extra(other), 3);
        ReleaseInterfaces(read);
        EXPECT_EQ(Extra(other), 2);
    }
    EXPECT_EQ(Extra(other), 0);
    EXPECT_EQ(Extra(ack), 0);
}

TEST(RecordArraysTest, GetItemRawAssignsWithCounting)
{
    Counted du = NewCounted();
    Counted old = NewCounted();
    auto array = TJXArrayProfibusMessage::Create(2, 5);
    TProfibusMessage message{};
    message.DU = du.Get();
    message.byFCS = 7;
    static_cast<TJXArrayProfibusMessage *>(array.Get())->SetItem(6, message);

    TProfibusMessage buffer{};
    // Assigning the plain pointer field adds no reference, so the one that GetItemRaw will release
    // has to be added by hand.
    old->_AddRef(); // the reference the buffer holds
    buffer.DU = old.Get();
    // The buffer must hold a valid record before the call: its old reference is released and one
    // to the element is added. Du then has two, one in the array and one in the buffer.
    array->GetItemRaw(6, &buffer);
    IInterface *held = buffer.DU;
    EXPECT_EQ(held, du.Get());
    EXPECT_EQ(buffer.byFCS, 7);
    EXPECT_EQ(Extra(old), 0);
    EXPECT_EQ(Extra(du), 2);
    ReleaseInterfaces(buffer);
}

TEST(RecordArraysTest, SharedStorageIsCopiedWithReferencesBeforeResize)
{
    Counted data = NewCounted();
    TI2CMessage message{};
    message.Data = data.Get();
    AddRefInterfaces(message); // the storage takes this reference over
    // The storage now has two owners in turn, this variable and the array. Sharing it adds no
    // reference to data, so the count stays 1.
    auto storage = NewDynArray<TI2CMessage>({message, TI2CMessage{}});
    auto array = TArrayNew<TI2CMessage>::Create(storage, 0);
    EXPECT_EQ(Extra(data), 1);
    // Resizing in place would change the storage under its other owner, so the array moves to a
    // copy. Data is then held twice, once by each storage, until the variable lets go of the old
    // one.
    static_cast<TArrayNew<TI2CMessage> *>(array.Get())->SetLength(3);
    EXPECT_EQ(Extra(data), 2);
    storage = nullptr;
    EXPECT_EQ(Extra(data), 1);
    array = nullptr;
    EXPECT_EQ(Extra(data), 0);
}

TEST(InterfaceArraysTest, SlotsOwnOneReference)
{
    Counted x = NewCounted();
    Counted y = NewCounted();
    auto array = TArrayNew<TComPtr<IInterface>>::Create(5, 0);
    auto *stored = static_cast<TArrayNew<TComPtr<IInterface>> *>(array.Get());
    EXPECT_EQ(array->GetItem(1), nullptr);
    stored->SetItem(2, x);
    EXPECT_EQ(Extra(x), 1);
    // The temporary from GetItem holds a reference only until the end of the statement, so the
    // count is back to 1 when it is read.
    stored->SetItem(2, array->GetItem(2)); // the value it already holds
    EXPECT_EQ(Extra(x), 1);
    stored->SetItem(2, nullptr);
    EXPECT_EQ(Extra(x), 0);

    for (std::int64_t i = 0; i < 5; ++i) {
        // Elements 0 and 1 hold y and 2 to 4 hold x, so shrinking to two elements must release all
        // three references to x.
        stored->SetItem(i, i < 2 ? y : x);
    }
    EXPECT_EQ(Extra(x), 3);
    stored->SetLength(2);
    EXPECT_EQ(Extra(x), 0);
    stored->SetLength(5);
    EXPECT_EQ(array->GetItem(4), nullptr);

    // Slicing, shifting and appending leave every count unchanged.
    auto a = array->SliceFromTo(0, 0);
    auto b = array->SliceFromTo(1, 1);
    auto joined = a->Append(b.Get());
    auto shifted = array->Shift(3);
    EXPECT_EQ(Extra(y), 2);

    // A buffer holding a reference gives it up and takes a new one to the element.
    TComPtr<IInterface> buffer = x;
    array->GetItemRaw(0, &buffer);
    EXPECT_EQ(buffer.Get(), static_cast<IInterface *>(y.Get()));
    EXPECT_EQ(Extra(x), 0);
    // Two elements and the buffer hold y now.
    EXPECT_EQ(Extra(y), 3);
}

TEST(InterfaceArraysTest, SliceOutlivesRootAndInitialValuesAreTakenWithoutReference)
{
    Counted x = NewCounted();
    Counted y = NewCounted();
    auto values = NewDynArray<TComPtr<IInterface>>({nullptr, nullptr, x, y});
    auto array = TArrayNew<TComPtr<IInterface>>::Create(values, 0);
    EXPECT_EQ(Extra(x), 1);
    // The array shares the storage made above, so dropping this variable leaves it as sole owner
    // and the count of x does not move.
    values = nullptr;
    EXPECT_EQ(Extra(x), 1);
    auto slice = array->SliceFromToTyped(2, 3);
    // The slice over elements 2 and 3 has to take its own references before the root releases the
    // storage, or x and y would be lost to it.
    array = nullptr;
    EXPECT_EQ(slice->GetFirst().Get(), static_cast<IInterface *>(x.Get()));
    EXPECT_EQ(slice->GetLast().Get(), static_cast<IInterface *>(y.Get()));
    slice = nullptr;
    EXPECT_EQ(Extra(x), 0);
    EXPECT_EQ(Extra(y), 0);
}

// An array of arrays may hold slices of itself (slices do not keep their root alive). Writing
// through a slice releases the old element, here the last reference to a slice of the same
// tree, which takes the tree's write lock: that must not happen under the slice's read lock.
TEST(InterfaceArraysTest, WriteThroughSliceReleasingASliceOfTheSameTree)
{
    auto array = TArrayNew<TComPtr<IArrayNew>>::Create(4, 0);
    auto *stored = static_cast<TArrayNew<TComPtr<IArrayNew>> *>(array.Get());
    // The temporary slice is gone after this statement, so element 0 holds the sole reference to
    // it and overwriting the element destroys it.
    stored->SetItem(0, array->SliceFromTo(2, 3));
    auto slice = array->SliceFromToTyped(0, 1);
    // Shared with the writer, which may outlive the test if it blocks.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    std::thread writer([&, written] {
        static_cast<TArrayNew<TComPtr<IArrayNew>> *>(slice.Get())->SetItem(0, nullptr);
        written->set_value();
    });
    // Waiting with a limit turns a deadlock into a failure. The thread must be detached or joined
    // on both paths, because destroying a joinable std::thread ends the program.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        writer.detach(); // blocked for good; the objects it uses are left alive
        (void)array.Detach();
        (void)slice.Detach();
        FAIL() << "the write waits for itself";
    }
    // Joined before the array is read again, so the checks below do not run beside the write.
    writer.join();
    EXPECT_EQ(array->GetItem(0), nullptr);
    // The slice over 2 and 3 has left the tree, which makes the remaining slice the first child.
    EXPECT_EQ(dynamic_cast<TJxSliceTreeItem *>(array.Get())->NodeFirstChild(),
              dynamic_cast<TJxSliceTreeItem *>(slice.Get()));
}

TEST(BooleanArraysTest, StoredValuesAreKeptUnchanged)
{
    auto words = TArrayNew<WordBool>::Create(8, 10);
    auto *stored = static_cast<TArrayNew<WordBool> *>(words.Get());
    // 1 counts as true but must be read back as 1, not turned into another true value. The same
    // goes for 0x80 in a ByteBool.
    stored->SetItem(11, WordBool(1));
    EXPECT_EQ(words->GetItem(11), WordBool(1));
    EXPECT_TRUE(IsTrue(words->GetItem(11)));
    EXPECT_FALSE(IsTrue(words->GetItem(12)));
    auto bytes = TArrayNew<ByteBool>::Create(1, 0);
    static_cast<TArrayNew<ByteBool> *>(bytes.Get())->SetItem(0, ByteBool(0x80));
    EXPECT_EQ(bytes->GetFirst(), ByteBool(0x80));

    // Index 13 is three elements past low index 10, so the slice's data starts 3 * 2 = 6 bytes
    // into the root's memory: nothing is copied.
    auto slice = words->SliceFromTo(13, 14);
    auto root = words->GetAccessor();
    auto sliced = slice->GetAccessor();
    EXPECT_EQ(static_cast<char *>(sliced->GetDataPointer())
                  - static_cast<char *>(root->GetDataPointer()),
              6);
}

} // namespace
} // namespace kelvara
