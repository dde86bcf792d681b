/*
 * Checks a dialog provider that answers without a user: a request becomes one line of text passed
 * to a callback, and the answer comes back at once. The first test calls the provider directly
 * with a table of message boxes; the second installs it as the global provider, so that a helper
 * function reaches it, and then calls its other dialogs directly. Both collect the lines in a
 * local vector that the callback captures by reference, so the vector is declared before the
 * provider and outlives it.
 */
#include "ui/base/TConsoleDialogProvider.h"

#include "ui/base/MessageDialogs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

TEST(TConsoleDialogProviderTest, MessageBoxesBecomeOneLineWithTheSafeAnswer)
{
    using B = TMsgDlgBtn;
    struct TCase
    {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        const char16_t *Text;
        TModalResult Answer;
        std::string Line;
    };
    // A lone OK adds nothing to the line, while a choice appends the answer in brackets. No wins
    // over Yes, Cancel over both, Abort over Retry and Ignore, Retry over Ignore. In the last row
    // \r\n gives one space, not two.
    const TCase cases[] = {
        {TMsgDlgType::mtError, {B::mbOK}, u"No file", mrOk, "error: No file\n"},
        {TMsgDlgType::mtConfirmation,
         {B::mbYes, B::mbNo},
         u"Go on?",
         mrNo,
         "confirmation: Go on? [No]\n"},
        {TMsgDlgType::mtWarning,
         {B::mbYes, B::mbNo, B::mbCancel},
         u"Save?",
         mrCancel,
         "warning: Save? [Cancel]\n"},
        {TMsgDlgType::mtError,
         {B::mbAbort, B::mbRetry, B::mbIgnore},
         u"Lost",
         mrAbort,
         "error: Lost [Abort]\n"},
        {TMsgDlgType::mtInformation,
         {B::mbRetry, B::mbIgnore},
         u"Busy",
         mrRetry,
         "information: Busy [Retry]\n"},
        {TMsgDlgType::mtInformation,
         {B::mbOK},
         u"two\r\nlines\nand\rmore",
         mrOk,
         "information: two lines and more\n"},
    };
    for (const TCase &c : cases) {
        std::vector<std::string> lines;
        TConsoleDialogProvider provider([&](const std::string &line) { lines.push_back(line); });
        TMessageBoxRequest request;
        request.Text = c.Text;
        request.DlgType = c.Type;
        request.Buttons = c.Buttons;
        EXPECT_EQ(provider.MessageBox(request), c.Answer) << c.Line;
        EXPECT_EQ(lines, std::vector<std::string>{c.Line});
    }
}

TEST(TConsoleDialogProviderTest, NothingIsRememberedAndOtherDialogsAnswerCancel)
{
    std::vector<std::string> lines;
    TConsoleDialogProvider provider([&](const std::string &line) { lines.push_back(line); });
    TDialogProvider *previous = SetDialogProvider(&provider);
    // Starts as true, so the false expected below shows that the call wrote it.
    bool dontAskAgain = true;
    EXPECT_EQ(MessageDlgWithCheckBox(u"Replace?",
                                     TMsgDlgType::mtConfirmation,
                                     {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                     0,
                                     dontAskAgain),
              mrNo);
    EXPECT_FALSE(dontAskAgain);
    // Put back before the local provider is destroyed, or the global pointer would dangle.
    SetDialogProvider(previous);

    TFileNameRequest prompt;
    prompt.FileName = u"old.jxs";
    EXPECT_FALSE(provider.PromptForFileName(prompt));
    EXPECT_EQ(prompt.FileName, u"old.jxs");
    TColor color{};
    EXPECT_FALSE(provider.SelectColor(color));
    // The message box above wrote lines[0], so the two cancelled dialogs follow at 1 and 2.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1], "cancelled: file prompt\n");
    EXPECT_EQ(lines[2], "cancelled: colour dialog\n");
}

} // namespace
} // namespace kelvara
