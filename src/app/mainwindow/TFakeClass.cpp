/*
 * Stamps chunk files with the program's version when their root is created and compares that stamp
 * when they are opened. Both handlers first look up the root form and do nothing if the sender is
 * no chunk stream or has no form yet.
 */
#include "app/mainwindow/TFakeClass.h"

#include "app/mainwindow/logic/MainWindowSettings.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StringConversionRoutines.h"
#include "common/SystemRoutines.h"
#include "ui/base/MessageDialogs.h"

#include <array>

namespace kelvara {

namespace {

constexpr TFourChars VersionChunk = TFourChars::FromText("SVER");

// The root form of a chunk stream: its first top-level chunk; nil when there is none.
PChunkItem RootForm(TObject *sender)
{
    auto *stream = dynamic_cast<TIFFStream *>(sender);
    if (stream == nullptr || stream->Root() == nullptr) {
        return nullptr;
    }
    return stream->Root()->pDeeper;
}

} // namespace

void TFakeClass::NewIFFRoot(TObject *sender)
{
    const PChunkItem form = RootForm(sender);
    if (form == nullptr) {
        return;
    }
    // A form was found, so the sender is known to be a TIFFStream and this cast cannot give null.
    TIFFHelper(dynamic_cast<TIFFStream *>(sender), form)
        .WriteInt64(VersionChunk,
                    static_cast<std::int64_t>(GetFileVersion64()),
                    /*replaceIfPresent=*/true);
}

void TFakeClass::IFFRootOpened(TObject *sender)
{
    const PChunkItem form = RootForm(sender);
    if (form == nullptr) {
        return;
    }
    // A file without the stamp reads as version 0.
    const auto fileVersion = static_cast<std::uint64_t>(
        TIFFHelper(dynamic_cast<TIFFStream *>(sender), form).ReadInt64(VersionChunk, 0));
    if (!IsNewerFileVersion(fileVersion, GetFileVersion64())) {
        return;
    }
    // The arguments follow the order file version, then program version; swapping them would turn
    // the warning round.
    const std::array<std::uint32_t, 2> ids{0x1001B7, 0x1001B8};
    const std::array<Variant, 2> args{Variant(VersionToStr(fileVersion)),
                                      Variant(GetFileVersionText())};
    MessageDlgRemembered(ids,
                         TMsgDlgType::mtWarning,
                         TMsgDlgButtons{TMsgDlgBtn::mbOK},
                         0,
                         args,
                         /*permanent=*/false,
                         /*temporary=*/true,
                         u"\r\n");
}

TFakeClass &FakeClass() noexcept
{
    // Built on the first call, then shared by every caller, so handlers bound to it refer to one
    // and the same object.
    static TFakeClass instance;
    return instance;
}

} // namespace kelvara
