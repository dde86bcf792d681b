#pragma once

#include "platform/rtl/TEnumSet.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <utility>
#include <vector>

class QPrinter;

namespace kelvara {

struct TImageListInfo;

// Kinds of message boxes; the kind picks the icon and, for the check-box box, the caption.
enum class TMsgDlgType : std::uint8_t {
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

// Buttons of a message box, in the order of their bits in TMsgDlgButtons.
enum class TMsgDlgBtn : std::uint8_t {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn, 12>;

// How a modal window ended; stored as an integer in remembered answers, so the values are
// fixed.
using TModalResult = std::int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// The modal result a button gives.
TModalResult ModalResultOfButton(TMsgDlgBtn button) noexcept;

// A message box to show. Empty captions leave the window system's: the program's title for
// the window, the toolkit's wording for a button. X and Y of 0 or more place its left and top
// edges; with both below 0 it is centred on the screen.
// A check box is shown only when CheckBoxCaption is set; its state comes back in Checked.
struct TMessageBoxRequest
{
    WideString Text;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons;
    std::int32_t HelpContext = 0;
    WideString HelpFileName;
    WideString Caption;
    std::vector<std::pair<TMsgDlgBtn, WideString>> ButtonCaptions;
    std::int32_t X = -1;
    std::int32_t Y = -1;
    bool HasCheckBox = false;
    WideString CheckBoxCaption;
    bool Checked = false;
};

// A file-name prompt. Filter is the program's form "caption|patterns|caption|patterns"
// with patterns separated by ";"; empty offers every file. FileName is the initial name
// and receives the chosen one.
struct TFileNameRequest
{
    WideString FileName;
    WideString Filter;
    WideString DefaultExt;
    WideString Title;
    WideString InitialDir;
    bool SaveDialog = false;
    // The filter entry offered first and, after the dialog, the one chosen; from 1.
    std::int32_t FilterIndex = 1;
};

// A list of entries with check boxes under one column caption, OK and Cancel below; the
// entries' 16-pixel pictures come from the picture list Pictures (none when null). A
// sizeable list grows to 16 pixels per entry plus 100. On OK the boxes' states are in the
// entries' Checked.
struct TCheckListRequest
{
    struct TEntry
    {
        WideString Caption;
        std::int32_t ImageIndex = -1;
        bool Checked = false;
    };

    WideString Caption;
    WideString ColumnCaption;
    const TImageListInfo *Pictures = nullptr;
    bool Sizeable = false;
    std::vector<TEntry> Entries;
};

// A modal text editor: a memo holding Text, all of it selected as the editor opens, above a
// 40-pixel panel with OK (the default button) and Cancel, 2 pixels on either side of the
// panel's middle. The editor's top-left corner is at (X, Y) on the screen, moved onto the
// desktop. On OK, Text holds the edited text.
struct TTextEditRequest
{
    WideString Caption;
    WideString Text;
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The program's filter in the form of Qt's file dialogs: "caption (patterns);;...", the
// patterns separated by blanks. An entry of neither name nor patterns (the end of a filter
// that ends with a bar) is left out; a filter without entries gives "*".
WideString FileFilterToQtForm(std::u16string_view filter);

// The print dialog on `Printer` (a QPrinter): pages MinPage … MaxPage may be chosen; on OK
// FromPage … ToPage hold the pages to print (all of them when the user chose no range).
struct TPrintRequest
{
    QPrinter *Printer = nullptr;
    std::int32_t MinPage = 1;
    std::int32_t MaxPage = 1;
    std::int32_t FromPage = 1;
    std::int32_t ToPage = 1;
};

// The page-setup dialog on `Printer` in millimetres: the margins (hundredths of a
// millimetre) and the orientation go in and, on OK, come back as the user set them.
struct TPageSetupRequest
{
    QPrinter *Printer = nullptr;
    std::int32_t MarginLeft = 0;
    std::int32_t MarginTop = 0;
    std::int32_t MarginRight = 0;
    std::int32_t MarginBottom = 0;
    bool Landscape = false;
};

} // namespace kelvara
