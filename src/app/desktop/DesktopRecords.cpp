/*
 * Turns the device forms of a desktop file into records and pairs those records with the open
 * devices. Reading goes from form to record: product IDs, number, channel count, a settings text
 * for a demonstration device and, for instruments, the highest enabled channel. The matchers take
 * these records with a list of open devices and run passes from the strictest rule to the loosest.
 * They share two lists: assignments indexed like the records and matched flags indexed like the
 * devices, so neither input may be reordered between matching and using the result.
 */
#include "app/desktop/DesktopRecords.h"

#include "app/desktop/DesktopFile.h"
#include "app/desktop/Desktop_p.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFPathSelect.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/rtl/TFileStream.h"

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

using desktop_files::FormInstrument;

constexpr TFourChars ChunkChannelCount = TFourChars::FromText("OCNT");
// Used at two levels: in a device form it is compared with the serial number, in an output form it
// is the channel number counted from 1.
constexpr TFourChars ChunkNumber = TFourChars::FromText("NUM ");
constexpr TFourChars ChunkDeviceID = TFourChars::FromText("DVID");
constexpr TFourChars ChunkDemoModelID = TFourChars::FromText("DMID");
constexpr TFourChars ChunkIni = TFourChars::FromText("INI ");
constexpr TFourChars ChunkShortName = TFourChars::FromText("NMSH");
constexpr TFourChars FormOutput = TFourChars::FromText("SRC ");
// Either chunk can show a channel as enabled; they are tried in this order.
constexpr std::array<TFourChars, 2> ChannelSettingsChunks{TFourChars::FromText("SACU"),
                                                          TFourChars::FromText("SANE")};
constexpr std::uint32_t MaxChannelCount = 256;
// Both bounds are inclusive and index ScopeProductIDs directly, so the table must reach index 16;
// entry 0 is never looked at.
constexpr int FirstModel = 1;
constexpr int LastModel = 16;

// Reads an 8-byte pair of 32-bit numbers; false when the chunk is missing or short.
bool ReadPair(
    TIFFStream *aIFF, PChunkItem aForm, TFourChars aID, std::uint32_t &a, std::uint32_t &b)
{
    PChunkItem chunk = aIFF->FindChunkIn(aForm, aID, 0);
    std::array<std::uint32_t, 2> pair{};
    // A longer chunk is accepted and only its first 8 bytes are read. On failure a and b keep the
    // caller's values, which is why the record is reset before it is filled.
    if (chunk == nullptr || aIFF->GetChunkSize(chunk) < sizeof pair
        || !aIFF->ReadChunkData(chunk, pair.data(), sizeof pair, 0)) {
        return false;
    }
    a = pair[0];
    b = pair[1];
    return true;
}

// Whether the product ID is one a record may hold: a demonstration device, a combined
// instrument or a model of the table.
bool IsKnownProductID(std::uint32_t productID)
{
    if (productID == kDemoProductID || productID == kCombiProductID) {
        return true;
    }
    for (int model = FirstModel; model <= LastModel; ++model) {
        if (static_cast<std::uint32_t>(ScopeProductIDs[static_cast<std::size_t>(model)].ProductID)
            == productID) {
            return true;
        }
    }
    return false;
}

// The short name of the first model with that product ID and sub-ID, else of the first with
// that product ID; empty when none.
AnsiString ModelShortName(std::uint32_t productID, std::uint32_t subID)
{
    // Two sweeps, so that an exact pair late in the table beats a mere product match early in it.
    // With models (10, 1) and (10, 2), asking for (10, 2) gives the second in the first sweep,
    // while (10, 3) gives the first in the second sweep.
    for (const bool bothMatch : {true, false}) {
        for (int model = FirstModel; model <= LastModel; ++model) {
            const TProductID &id = ScopeProductIDs[static_cast<std::size_t>(model)];
            if (static_cast<std::uint32_t>(id.ProductID) == productID
                && (!bothMatch || static_cast<std::uint32_t>(id.BrandCode) == subID)) {
                return WideToUtf8(ScopeTypeShortName(static_cast<TScopeType>(model)));
            }
        }
    }
    return {};
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The sizes must be compared first, because std::equal with three iterators would otherwise
    // read past a shorter b. Only A to Z are folded, so other letters must match exactly.
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
                  const auto lower = [](char16_t c) {
                      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
                  };
                  return lower(x) == lower(y);
              });
}

// A channel's settings read into a store of their own, to learn whether it is enabled.
class TSavedChannelSettings
{
public:
    bool Enabled(TIFFStream *aIFF, PChunkItem aChunk)
    {
        // One object serves several channels, so values left by the previous one must not show
        // through for settings that this chunk lacks.
        FValues.fill(0);
        // The settings object works on this store through the callbacks instead of on a device.
        // They are bound to this object, so it must not outlive the call.
        const TOwned<TChannelSettings> settings =
            CreateOwned<TChannelSettings>(FOwner.Get(),
                                          TPutFunction(this, &TSavedChannelSettings::Put),
                                          TGetFunction(this, &TSavedChannelSettings::Get),
                                          TGetSupports(this, &TSavedChannelSettings::Supports),
                                          TGetFunction{});
        (void)settings->LoadFromIFFStream(aIFF, aChunk, TSettingMask::All());
        return settings->GetEnabled();
    }

private:
    HRESULT Put(TSettingIndex setting, std::int64_t value)
    {
        FValues[static_cast<std::size_t>(setting)] = value;
        return S_OK;
    }
    HRESULT Get(TSettingIndex setting, std::int64_t &value)
    {
        value = FValues[static_cast<std::size_t>(setting)];
        return S_OK;
    }
    // Answers all settings whatever the argument, so that none is held back as unsupported.
    TSettingMask Supports(std::uint32_t) { return TSettingMask::All(); }

    // Indexed by the setting's number without a range check, so the size must stay above the
    // highest TSettingIndex passed in.
    std::array<std::int64_t, 64> FValues{};
    TComPtr<IInterface> FOwner{new TInterfacedObject<IInterface>()};
};

// Answers the zero-based index of the highest enabled channel, or -1 when none is enabled. With
// outputs 1, 2 and 4 in the form and 1 and 4 enabled, the result is max(0, 3) = 3, whatever their
// order in the file.
std::int32_t HighestActiveChannelIndex(TIFFStream *aIFF, PChunkItem aForm)
{
    std::int32_t highest = -1;
    TSavedChannelSettings saved;
    for (PChunkItem output = aForm->pDeeper; output != nullptr; output = output->pLower) {
        if (output->sID != kIFFRiffID || output->sTypeID != FormOutput) {
            continue;
        }
        const auto number =
            static_cast<std::int32_t>(TIFFHelper(aIFF, output).ReadDWORD(ChunkNumber, 0));
        for (const TFourChars id : ChannelSettingsChunks) {
            PChunkItem chunk = aIFF->FindChunkIn(output, id, 0);
            if (chunk != nullptr && saved.Enabled(aIFF, chunk)) {
                // Numbers count from 1 and the index from 0. An output whose number reads as 0
                // gives -1 and so does not raise the result.
                highest = std::max(highest, number - 1);
                break;
            }
        }
    }
    return highest;
}

// The visiting rule of every pass: unassigned records in order, for each the unmatched
// devices in order (only the first with bFirstOnly); the first fit wins.
template <class TFits>
void RunPass(std::vector<TDeviceAssignment> &aAssigned,
             std::vector<bool> &aMatched,
             bool bFirstOnly,
             TFits fits)
{
    for (std::size_t r = 0; r < aAssigned.size(); ++r) {
        // Results of earlier passes are final; a later, looser pass only fills gaps.
        if (aAssigned[r].Kind != TDeviceAssignment::akNone) {
            continue;
        }
        for (std::size_t o = 0; o < aMatched.size(); ++o) {
            if (aMatched[o]) {
                continue;
            }
            if (const TDeviceAssignment fit = fits(r, o); fit.Kind != TDeviceAssignment::akNone) {
                aAssigned[r] = fit;
                aMatched[o] = true;
                break;
            }
            // The device that did not fit stays unmatched and is offered to the next record, but
            // no later device is tried for this record.
            if (bFirstOnly) {
                break;
            }
        }
    }
}

TDeviceAssignment Open(std::size_t o, bool bFits)
{
    return bFits ? TDeviceAssignment{TDeviceAssignment::akOpen, static_cast<std::int32_t>(o)}
                 : TDeviceAssignment{};
}

// The index is -1 because no open device is involved. A record without settings text stays
// unassigned, as nothing could be made from it.
TDeviceAssignment DemoFor(const TDemoDeviceChunkInfo &aRecord)
{
    return aRecord.sSettings.empty() ? TDeviceAssignment{}
                                     : TDeviceAssignment{TDeviceAssignment::akDemo, -1};
}

void AssignRest(const TDemoDeviceChunkInfoArray &aRecords,
                std::vector<TDeviceAssignment> &aAssigned)
{
    for (std::size_t r = 0; r < aAssigned.size(); ++r) {
        if (aAssigned[r].Kind == TDeviceAssignment::akNone) {
            aAssigned[r] = DemoFor(aRecords[r]);
        }
    }
}

} // namespace

bool ReadDemoDeviceChunkInfo(TIFFStream *aIFF, PChunkItem aForm, TDemoDeviceChunkInfo &aInfo)
{
    // Clears what a reused record held, since the pairs below are written only when their chunks
    // can be read.
    aInfo = TDemoDeviceChunkInfo{};
    TIFFHelper helper(aIFF, aForm);
    // Caps a count from the file, so 70000 becomes 256, before it is compared with open devices or
    // written into the settings text.
    aInfo.dwChannelCount = std::min(helper.ReadDWORD(ChunkChannelCount, 2), MaxChannelCount);
    aInfo.dwNumber = helper.ReadDWORD(ChunkNumber, 0);
    bool found = false;
    if (ReadPair(aIFF, aForm, ChunkDeviceID, aInfo.dwKind, aInfo.dwSubKind)) {
        // A product this program does not know, or a demonstration of a model it does not
        // know, gives a device of no model: the load names the record as damaged.
        (void)NoteUnlessTaken(aIFF, IsKnownProductID(aInfo.dwKind));
        bool demoModel = false;
        if (aInfo.dwKind == kDemoProductID) {
            demoModel =
                ReadPair(aIFF, aForm, ChunkDemoModelID, aInfo.dwDemoKind, aInfo.dwDemoSubKind);
            (void)NoteUnlessTaken(
                aIFF, !demoModel || !ModelShortName(aInfo.dwDemoKind, aInfo.dwDemoSubKind).empty());
            // The settings text is consulted only when the demonstration names no model; a model
            // pair takes precedence.
            if (!demoModel) {
                aInfo.sSettings = helper.ReadAnsiString(ChunkIni, AnsiString());
                found = !aInfo.sSettings.empty();
            }
        }
        // Reached by real and combined devices, by demonstrations of a model and by demonstrations
        // with an empty settings text.
        if (!found) {
            aInfo.sSettings = demoModel ? ModelShortName(aInfo.dwDemoKind, aInfo.dwDemoSubKind)
                                        : ModelShortName(aInfo.dwKind, aInfo.dwSubKind);
            found = !aInfo.sSettings.empty();
        }
    } else {
        // Without a device ID the model is recognised by its short name, and the IDs are taken
        // from the table so that matching by product still works.
        const WideString name = helper.ReadWS(ChunkShortName, WideString());
        for (int model = FirstModel; model <= LastModel && !found; ++model) {
            if (SameTextIgnoringCase(name, ScopeTypeShortName(static_cast<TScopeType>(model)))) {
                const TProductID &id = ScopeProductIDs[static_cast<std::size_t>(model)];
                aInfo.sSettings = WideToUtf8(name);
                aInfo.dwKind = static_cast<std::uint32_t>(id.ProductID);
                aInfo.dwSubKind = static_cast<std::uint32_t>(id.BrandCode);
                found = true;
            }
        }
    }
    if (!found) {
        // The last resort describes a device by channel count alone: a count of 2 ends in
        // "ChannelCount=2". The record then has a settings text although the answer is false.
        aInfo.sSettings = "[Scope]\r\nChannelCount=" + std::to_string(aInfo.dwChannelCount);
    }
    // Other forms keep the field's default.
    if (aForm->sTypeID == FormInstrument) {
        aInfo.nHighestActiveChannelIndex = HighestActiveChannelIndex(aIFF, aForm);
    }
    return found;
}

// Gives one record for each direct child form of the type, in file order, including forms whose
// device was not recognised, so a record's index is also its form's position among them. A nil
// parent gives an empty list.
TDemoDeviceChunkInfoArray
ReadDeviceRecords(TIFFStream *aIFF, PChunkItem aParent, TFourChars aTypeID)
{
    TDemoDeviceChunkInfoArray records;
    if (aParent == nullptr) {
        return records;
    }
    for (PChunkItem form = aParent->pDeeper; form != nullptr; form = form->pLower) {
        if (form->sID != kIFFRiffID || form->sTypeID != aTypeID) {
            continue;
        }
        // The reference stays valid while members are added, because they go into the record's own
        // list and records grows only in the next round.
        TDemoDeviceChunkInfo &record = records.emplace_back();
        (void)ReadDemoDeviceChunkInfo(aIFF, form, record);
        // Members are read one level deep; a combined instrument inside a combined one gets no
        // members of its own.
        if (aTypeID == FormInstrument && record.dwKind == kCombiProductID) {
            for (PChunkItem member = form->pDeeper; member != nullptr; member = member->pLower) {
                if (member->sID == kIFFRiffID && member->sTypeID == FormInstrument) {
                    (void)ReadDemoDeviceChunkInfo(aIFF, member, record.Members.emplace_back());
                }
            }
        }
    }
    return records;
}

// Reads the generator records straight from a file, without loading the desktop. An empty list can
// mean no generators, no stream or a failed read.
TDemoDeviceChunkInfoArray ReadDesktopGeneratorInfo(const WideString &fileName)
{
    TDemoDeviceChunkInfoArray records;
    // Declared outside the try block so that the stream is also freed after an exception.
    TIFFStream *iff = nullptr;
    try {
        iff = OpenIFFFile(fileName, fmOpenRead | fmShareDenyWrite);
        if (iff != nullptr) {
            const std::array<PChunkItem, 1> root{iff->Root()};
            for (PChunkItem form : IFFPathSelect(iff, root, "/RIFFDESK/RIFFAWG ")) {
                (void)ReadDemoDeviceChunkInfo(iff, form, records.emplace_back());
            }
        }
    } catch (const Exception &) {
        // Drops records read before the failure, so the caller gets the complete list or nothing.
        records.clear();
    }
    if (iff != nullptr) {
        iff->Free();
    }
    return records;
}

// Runs five passes, then settles the leftovers one by one. Each pass covers all records before the
// next begins, so a serial number match of a later record takes its device before an earlier
// record can claim it by product alone. On return aMatched tells which open devices are used up.
std::vector<TDeviceAssignment> MatchInstruments(const TDemoDeviceChunkInfoArray &aRecords,
                                                const std::vector<TOpenDeviceInfo> &aOpen,
                                                const std::function<bool()> &aAskUseDemo,
                                                std::vector<bool> &aMatched)
{
    std::vector<TDeviceAssignment> assigned(aRecords.size());
    aMatched.assign(aOpen.size(), false);
    const auto real = [&](std::size_t r) {
        return aRecords[r].dwKind != kDemoProductID && aRecords[r].dwKind != kCombiProductID;
    };
    const auto demo = [&](std::size_t r) { return aRecords[r].dwKind == kDemoProductID; };
    // Only real devices are matched by serial number; demonstration and combined records are left
    // to later passes.
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        return Open(o, real(r) && aOpen[o].dwSerialNumber == aRecords[r].dwNumber);
    });
    // A demonstration record is compared by the model it demonstrates, so an open device of that
    // model can take its settings.
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        const TDemoDeviceChunkInfo &R = aRecords[r];
        const TOpenDeviceInfo &O = aOpen[o];
        return Open(
            o,
            (real(r) && O.dwProductID == R.dwKind && O.dwSubID == R.dwSubKind)
                || (demo(r) && O.dwProductID == R.dwDemoKind && O.dwSubID == R.dwDemoSubKind));
    });
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        const TDemoDeviceChunkInfo &R = aRecords[r];
        return Open(o,
                    (real(r) && aOpen[o].dwProductID == R.dwKind)
                        || (demo(r) && aOpen[o].dwProductID == R.dwDemoKind));
    });
    // From here the product no longer counts, so combined records can match too.
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        return Open(
            o, aOpen[o].nChannelCount == static_cast<std::int64_t>(aRecords[r].dwChannelCount));
    });
    // Enough channels for the enabled ones will do. A four-channel record using channels 1 and 2
    // has index 1 and fits a two-channel device, as 1 < 2; with channel 3 enabled, 2 < 2 fails. An
    // index of -1 fits a device with at least one channel.
    RunPass(assigned, aMatched, true, [&](std::size_t r, std::size_t o) {
        return Open(o, aRecords[r].nHighestActiveChannelIndex < aOpen[o].nChannelCount);
    });
    for (std::size_t r = 0; r < assigned.size(); ++r) {
        if (assigned[r].Kind != TDeviceAssignment::akNone) {
            continue;
        }
        const auto o = static_cast<std::size_t>(std::find(aMatched.begin(), aMatched.end(), false)
                                                - aMatched.begin());
        // With no open device left, the remaining records go to AssignRest and the user is not
        // asked.
        if (o == aMatched.size()) {
            break;
        }
        // The open device is used up in every case, also when no demonstration device can
        // be made for the record.
        aMatched[o] = true;
        // A four-channel record with all channels enabled and one open two-channel device of
        // another product gets here: 2 differs from 4 and 3 < 2 fails, so the device becomes part
        // of a combined instrument.
        if (aOpen[o].nChannelCount == 2 && aRecords[r].dwChannelCount == 4) {
            assigned[r] = {TDeviceAssignment::akCombi, static_cast<std::int32_t>(o)};
        } else if (aAskUseDemo && aAskUseDemo()) {
            assigned[r] = DemoFor(aRecords[r]);
        } else {
            assigned[r] = Open(o, true);
        }
    }
    AssignRest(aRecords, assigned);
    return assigned;
}

std::vector<TDeviceAssignment> MatchGenerators(const TDemoDeviceChunkInfoArray &aRecords,
                                               const std::vector<TOpenDeviceInfo> &aOpen,
                                               std::vector<bool> &aMatched)
{
    std::vector<TDeviceAssignment> assigned(aRecords.size());
    aMatched.assign(aOpen.size(), false);
    for (std::size_t o = 0; o < aOpen.size(); ++o) {
        // Generators that cannot load and save count as used from the start, so no pass assigns
        // them. A true flag on return therefore does not prove that a record took the device.
        aMatched[o] = !aOpen[o].bLoadSave;
    }
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        return Open(o, aOpen[o].dwSerialNumber == aRecords[r].dwNumber);
    });
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        return Open(o,
                    aOpen[o].dwProductID == aRecords[r].dwKind
                        && aOpen[o].dwSubID == aRecords[r].dwSubKind);
    });
    RunPass(assigned, aMatched, false, [&](std::size_t r, std::size_t o) {
        return Open(o, aOpen[o].dwProductID == aRecords[r].dwKind);
    });
    // Any generator still free is accepted for any record, without a question; only records beyond
    // the number of usable generators are left for a demonstration device.
    RunPass(assigned, aMatched, true, [&](std::size_t, std::size_t o) { return Open(o, true); });
    AssignRest(aRecords, assigned);
    return assigned;
}

} // namespace kelvara
