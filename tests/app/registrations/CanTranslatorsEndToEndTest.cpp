/*
 * Decodes a synthetic CAN signal and compares the text of each record, column by column, with a
 * fixed table. Registering the catalogue fills the translator registry, which then picks the
 * columns by the element type of the decoder's result. Each column reads the raw record bytes
 * through a small info structure, so the decoder, the registry and the translators are tested as
 * one chain. The CRC column is also checked against the value computed from the frames that made
 * the signal.
 */
#include "app/registrations/ObjectCatalogue.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXArrayRoutines.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TAvailableSignals.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara::test {
namespace {

using TRow = std::vector<WideString>;

// The decoder's records of the reference signal, shown by the columns the program registers
// for CAN messages, as the data grid shows them.
TEST(CanTranslatorsEndToEndTest, TheReferenceFramesShowInAllEighteenColumns)
{
    // Empties the registries even when an ASSERT leaves the test early. Being declared first, it
    // is destroyed last, after the columns and records below have been released.
    struct TFree
    {
        ~TFree()
        {
            FreeAvailableSignals();
            FreeElementTranslatorClasses();
            TWorkerResample::FreeAvailableMethods();
        }
    } free;
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());

    const TComPtr<TWorkerCANDecoder> decoder = NewWorker<TWorkerCANDecoder>();
    decoder->SetBitRate(500000);
    TComPtr<IJXData> result;
    decoder->Process(result, Float64Record(ReferenceVolts(), SampleRate, 5).Get());
    // The worker is finished here; the result is held by its own reference and is read from now on
    // without it.
    decoder->Free();
    ASSERT_TRUE(result);
    const TComPtr<IArrayNew> records = result->GetArray();

    std::vector<std::unique_ptr<TCustomElementTranslator>> columns;
    TRow captions;
    // The registry is asked with the array itself, so the record type decides which translators
    // come back. Their order is the order of the captions and of the cells in each row.
    for (const TElementTranslatorClass &c :
         ElementTranslatorClasses().GetTranslatorClasses(records.Get())) {
        columns.push_back(c.Create());
        captions.push_back(columns.back()->Caption());
    }
    EXPECT_EQ(captions,
              (TRow{u"ID",
                    u"RTR",
                    u"IDE",
                    u"R1",
                    u"R0",
                    u"DLC",
                    u"Data",
                    u"CRC",
                    u"CRCDelimiter",
                    u"Ack",
                    u"Flags",
                    u"Priority",
                    u"PGN",
                    u"SourceAddress",
                    u"Reserved",
                    u"DataPage",
                    u"PDU Format",
                    u"PDU Specific"}));

    // clang-format off
    const TRow expected[] = {
        {u"0x00000123", u"0", u"0", u"0", u"0", u"2", u"11 22", u"0x04B7", u"1", u"1", u"",
         u"", u"", u"", u"", u"", u"", u""},
        {u"0x0CF00400", u"0", u"1", u"0", u"0", u"8", u"F0 FF 7D 40 1F 00 F0 FF", u"0x7997",
         u"1", u"1", u"",
         u"3", u"61444", u"0x00", u"0", u"0", u"0xF0", u"0x04"},
        // A remote frame shows its DLC as sent and no data.
        {u"0x000007EF", u"1", u"0", u"0", u"0", u"8", u"", u"0x5912",
         u"1", u"1", u"",
         u"", u"", u"", u"", u"", u"", u""},
        {u"0x00000000", u"0", u"0", u"0", u"0", u"1", u"00", u"0x4426", u"1", u"1", u"",
         u"", u"", u"", u"", u"", u"", u""},
        {u"0x00000123", u"0", u"0", u"0", u"0", u"2", u"11 22", u"0x04B7", u"1", u"0", u"ACK",
         u"", u"", u"", u"", u"", u"", u""},
        // The PGN holds all 18 bits, the PDU-specific byte included.
        {u"0x18EAFF00", u"0", u"1", u"0", u"0", u"3", u"00 EE 00", u"0x4D08", u"1", u"1", u"",
         u"6", u"60159", u"0x00", u"0", u"0", u"0xEA", u"0xFF"},
    };
    // clang-format on
    ASSERT_EQ(records->GetLength(), std::ssize(expected));
    TArrayDataPointer data(records.Get());
    // Frame i made record i, so this list and the expected table run in step.
    const std::vector<TCanFrameFields> frames = ReferenceFrames();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // The info points straight into the locked array data, one TCANMessage further for each
        // row. It is valid just as long as the data pointer above lives.
        const TElementInfo info{data.Bytes() + i * sizeof(TCANMessage), vtRecord};
        TRow row;
        for (const auto &column : columns) {
            row.push_back(column->GetString(&info));
        }
        // The CRC the transmitter sent, as the encoder computes it.
        char crc[8];
        // The text takes six characters and a terminator, which fits in the eight bytes. A 15-bit
        // CRC is at most 0x7FFF, so four digits suffice.
        std::snprintf(crc, sizeof crc, "0x%04X", CanCrc15(CanFrameHead(frames[i])));
        // Column 7 is the CRC. The range ends at crc + 6 and so leaves the terminator out.
        EXPECT_EQ(WideString(crc, crc + 6), row[7]);
        // For the identifier 0x0CF00400 the priority is 0x0C >> 2 = 3 and the PGN is 0xF004 =
        // 61444, with source address 0x00. Frames with 11-bit identifiers leave the last seven
        // columns empty. The fifth frame repeats the first without an acknowledge: its CRC stays
        // 0x04B7, while Ack turns 0 and Flags shows ACK.
        EXPECT_EQ(row, expected[i]);
    }
}

} // namespace
} // namespace kelvara::test
