/*
 * Prepares message boxes and file prompts as request objects and passes them to the provider
 * returned by Dialogs(), which shows them and writes the user's choices back into the request. The
 * simpler functions fill a few fields; CheckBoxMessageRequest adds translated captions and the
 * check box. MessageDlgRemembered sits on top: it looks for an answer from this run, then for one
 * in the ini file, and asks only if neither exists. FileFilterToQtForm stands apart and rewrites
 * bar-separated file filters into Qt's notation.
 */
#include "ui/base/MessageDialogs.h"

#include "common/AppIni.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TextFormat.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TDialogProvider.h"

#include <array>
#include <vector>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_DoNotAskAgain = 0x1001B9;
constexpr std::u16string_view AnswersSection = u"Answers";
// The read default that tells that no answer is stored.
constexpr std::int32_t NoAnswer = -123;

// Ties a button to the result it closes the dialog with and to the text ID of its caption.
struct TButtonInfo
{
    TMsgDlgBtn Button;
    TModalResult Result;
    std::uint32_t TextID;
};

// In the order of the buttons' bits.
constexpr std::array<TButtonInfo, 12> ButtonInfos{{
    {TMsgDlgBtn::mbYes, mrYes, 0x100282},
    {TMsgDlgBtn::mbNo, mrNo, 0x100283},
    {TMsgDlgBtn::mbOK, mrOk, JXID_OK},
    {TMsgDlgBtn::mbCancel, mrCancel, JXID_Cancel},
    {TMsgDlgBtn::mbAbort, mrAbort, 0x100284},
    {TMsgDlgBtn::mbRetry, mrRetry, 0x100285},
    {TMsgDlgBtn::mbIgnore, mrIgnore, 0x10014A},
    {TMsgDlgBtn::mbAll, mrAll, 0x100286},
    {TMsgDlgBtn::mbNoToAll, mrNoToAll, 0x100288},
    {TMsgDlgBtn::mbYesToAll, mrYesToAll, 0x100287},
    {TMsgDlgBtn::mbHelp, mrHelp, 0x1000BD},
    {TMsgDlgBtn::mbClose, mrClose, 0x10009A},
}};

// Captions by message type; the custom type keeps the program's title.
constexpr std::array<std::uint32_t, 4> TypeCaptionIDs{0x1002D7, 0x1002D8, 0x1002DA, 0x1002D9};

// The answers kept for the run: (key, answer) in the order given, searched from the start.
std::vector<std::pair<WideString, TModalResult>> &RunAnswers()
{
    // Created on first use and kept until the program ends; callers change it through the
    // reference.
    static std::vector<std::pair<WideString, TModalResult>> answers;
    return answers;
}

} // namespace

TModalResult ModalResultOfButton(TMsgDlgBtn button) noexcept
{
    // The button's ordinal is the index, and the row's Button field is not compared. A new button
    // therefore needs a row at the matching place in the table.
    return ButtonInfos[static_cast<std::size_t>(button)].Result;
}

namespace {

// The patterns of a filter or of a caption's list, split at ";", "," and blanks.
std::vector<WideString> FilterPatternList(std::u16string_view text)
{
    std::vector<WideString> patterns;
    WideString pattern;
    for (const char16_t c : text) {
        if (c == u';' || c == u',' || c == u' ') {
            // Skips the empty pieces between neighbouring separators: "*.a; *.b" gives two
            // patterns, not three.
            if (!pattern.empty()) {
                patterns.push_back(std::move(pattern));
                // A moved-from string has no specified content, so it is emptied before the next
                // pattern is collected.
                pattern.clear();
            }
        } else {
            pattern += c;
        }
    }
    if (!pattern.empty()) {
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

WideString WithoutTrailingBlanks(WideString text)
{
    while (!text.empty() && text.back() == u' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

// Takes the filter as alternating names and pattern lists: "Text|*.txt;*.md|All|*.*" becomes "Text
// (*.txt *.md);;All (*.*)".
WideString FileFilterToQtForm(std::u16string_view filter)
{
    if (filter.empty()) {
        return u"*";
    }
    // Begins with one empty part so that parts.back() is valid from the first character; n bars
    // give n + 1 parts.
    std::vector<WideString> parts(1);
    for (char16_t c : filter) {
        if (c == u'|') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    WideString result;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        std::vector<WideString> patterns =
            i + 1 < parts.size() ? FilterPatternList(parts[i + 1]) : std::vector<WideString>{};
        // A filter that ends with a bar leaves an entry of neither name nor patterns: no
        // file type at all.
        if (patterns.empty() && parts[i].find_first_not_of(u' ') == WideString::npos) {
            continue;
        }
        // A name without patterns stands for all files: "Logs" becomes "Logs (*)".
        if (patterns.empty()) {
            patterns.emplace_back(u"*");
        }
        // A caption that lists its patterns already, "Setting files (*.jxs)", keeps them
        // once: Qt's dialog shows the caption as it stands and reads the last list.
        WideString caption = WithoutTrailingBlanks(parts[i]);
        // Searching from the end spares earlier parentheses in the name: "Data (old) (*.d)" with
        // pattern *.d is cut to "Data (old)". The split lists are compared, not the raw text, so
        // "(*.a;*.b)" also matches "*.a, *.b". A list that differs in content or order stays in
        // the caption.
        const std::size_t open = caption.rfind(u'(');
        if (!caption.empty() && caption.back() == u')' && open != WideString::npos
            && FilterPatternList(
                   std::u16string_view(caption).substr(open + 1, caption.size() - open - 2))
                   == patterns) {
            caption = WithoutTrailingBlanks(caption.substr(0, open));
        }
        const WideString list = JoinStrings(patterns, u" ");
        if (!result.empty()) {
            result += u";;";
        }
        result += caption + u" (" + list + u")";
    }
    // Nothing is collected when the filter holds just blank entries, such as "|"; that counts as
    // all files.
    return result.empty() ? WideString(u"*") : result;
}

TMessageBoxRequest
CreateMessageDialogW(const WideString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons)
{
    TMessageBoxRequest request;
    request.Text = msg;
    request.DlgType = dlgType;
    request.Buttons = buttons;
    return request;
}

TModalResult MessageDlgW(const WideString &msg,
                         TMsgDlgType dlgType,
                         TMsgDlgButtons buttons,
                         std::int32_t helpCtx)
{
    TMessageBoxRequest request = CreateMessageDialogW(msg, dlgType, buttons);
    request.HelpContext = helpCtx;
    return Dialogs().MessageBox(request);
}

void ShowMessageW(const WideString &msg)
{
    TMessageBoxRequest request =
        CreateMessageDialogW(msg, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
    Dialogs().MessageBox(request);
}

bool PromptForFileNameW(WideString &fileName,
                        const WideString &filter,
                        const WideString &defaultExt,
                        const WideString &title,
                        const WideString &initialDir,
                        bool saveDialog)
{
    TFileNameRequest request{fileName, filter, defaultExt, title, initialDir, saveDialog};
    // On cancel the function leaves before the assignment below, which is where an accepted name
    // reaches the caller.
    if (!Dialogs().PromptForFileName(request)) {
        return false;
    }
    fileName = request.FileName;
    return true;
}

TMessageBoxRequest CheckBoxMessageRequest(const WideString &msg,
                                          TMsgDlgType dlgType,
                                          TMsgDlgButtons buttons,
                                          std::int32_t helpCtx,
                                          bool checked)
{
    TMessageBoxRequest request = CreateMessageDialogW(msg, dlgType, buttons);
    request.HelpContext = helpCtx;
    // TypeCaptionIDs has no entry for the custom type, so this test also keeps the index within
    // the table.
    if (dlgType != TMsgDlgType::mtCustom) {
        request.Caption = UITexts.GetItem(TypeCaptionIDs[static_cast<std::size_t>(dlgType)]);
    }
    // Captions are gathered in table order, and just for buttons that the box will show.
    for (const TButtonInfo &info : ButtonInfos) {
        if (buttons.Contains(info.Button)) {
            request.ButtonCaptions.emplace_back(info.Button, UITexts.GetItem(info.TextID));
        }
    }
    // A box without buttons gets no check box, whatever `checked` says.
    if (!buttons.Empty()) {
        request.HasCheckBox = true;
        request.CheckBoxCaption = UITexts.GetItem(JXID_DoNotAskAgain);
        request.Checked = checked;
    }
    return request;
}

TModalResult MessageDlgPosHelpWithCheckBox(const WideString &msg,
                                           TMsgDlgType dlgType,
                                           TMsgDlgButtons buttons,
                                           std::int32_t helpCtx,
                                           std::int32_t x,
                                           std::int32_t y,
                                           const WideString &helpFileName,
                                           bool &checked)
{
    TMessageBoxRequest request = CheckBoxMessageRequest(msg, dlgType, buttons, helpCtx, checked);
    request.HelpFileName = helpFileName;
    request.X = x;
    request.Y = y;
    const TModalResult result = Dialogs().MessageBox(request);
    // Read after the dialog has closed, as the provider stores the final state in the request.
    // Without a check box the caller gets false, even if it passed true.
    checked = request.HasCheckBox && request.Checked;
    return result;
}

TModalResult MessageDlgWithCheckBox(const WideString &msg,
                                    TMsgDlgType dlgType,
                                    TMsgDlgButtons buttons,
                                    std::int32_t helpCtx,
                                    bool &checked)
{
    return MessageDlgPosHelpWithCheckBox(msg, dlgType, buttons, helpCtx, -1, -1, u"", checked);
}

// Joins the text IDs in the order given: 5 and 12 make "5,12", a different key from "12,5". Format
// arguments are not part of the key, so the same question about two different files shares one
// remembered answer.
WideString RememberedAnswerKey(std::span<const std::uint32_t> ids)
{
    WideString key;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            key += u',';
        }
        key += IntToStr(ids[i]);
    }
    return key;
}

TModalResult MessageDlgRemembered(std::span<const std::uint32_t> ids,
                                  TMsgDlgType dlgType,
                                  TMsgDlgButtons buttons,
                                  std::int32_t helpCtx,
                                  std::span<const Variant> args,
                                  bool permanent,
                                  bool temporary,
                                  const WideString &separator)
{
    // The first text is read without a further check below, so an empty list has to be refused
    // here.
    if (ids.empty()) {
        throw EArgumentException(std::string_view("A question needs at least one text"));
    }
    const WideString key = RememberedAnswerKey(ids);
    auto &answers = RunAnswers();
    // An answer from this run comes before one in the ini file, and is returned before any text is
    // built.
    if (temporary) {
        for (const auto &[storedKey, answer] : answers) {
            if (storedKey == key) {
                return answer;
            }
        }
    }
    WideString text = UITexts.GetItem(ids[0]);
    for (std::size_t i = 1; i < ids.size(); ++i) {
        text += separator + UITexts.GetItem(ids[i]);
    }
    // Formatting follows the joining, so the arguments are applied once to the whole text and not
    // afresh for each part.
    text = WideFormat(text, args);

    TModalResult result;
    if (permanent) {
        TAppIniUse use;
        result = use.Ini().ReadInteger(AnswersSection, key, NoAnswer);
        if (result == NoAnswer) {
            bool checked = false;
            result = MessageDlgWithCheckBox(text, dlgType, buttons, helpCtx, checked);
            // Whichever button closed the dialog is stored, Cancel included; without the tick the
            // question comes back next time unless `temporary` keeps the answer.
            if (checked) {
                use.Ini().WriteInteger(AnswersSection, key, result);
                use.Ini().UpdateFile();
            }
        }
    } else {
        result = MessageDlgW(text, dlgType, buttons, helpCtx);
    }
    // Reached only when the search above found no entry. An answer read from the ini file is kept
    // here too, so later calls with `temporary` need not read it again.
    if (temporary) {
        answers.emplace_back(key, result);
    }
    return result;
}

// Forgets the answers of this run only. Those in the ini file stay and still answer questions
// asked with `permanent`.
void ClearRememberedAnswers() noexcept
{
    RunAnswers().clear();
}

} // namespace kelvara
