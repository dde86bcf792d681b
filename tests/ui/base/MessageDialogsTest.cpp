/*
 * Tests the message boxes, the answers they remember, the file filter conversion and the file name
 * prompt. Most tests queue replies in the scripted dialogs and then inspect the recorded requests,
 * so the number of messages tells whether a question was really asked. Two tests build the Qt view
 * itself from a request. Remembered answers live in the settings file or in a store for the run,
 * and the fixture clears them around each test.
 */
#include "ui/base/MessageDialogs.h"

#include "UiBaseFixture.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "ui/base/DialogViews.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QScreen>

#include <array>

namespace kelvara {
namespace {

using test::TUiBaseTest;
using Answer = testing::TScriptedDialogs::TAnswer;

constexpr TMsgDlgButtons YesNo{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
// Identifiers the catalogue does not word, so that the test's own texts are the ones shown.
constexpr std::uint32_t Question[] = {1114096, 1114097};

class MessageDialogsTest : public TUiBaseTest
{
protected:
    MessageDialogsTest()
    {
        // The two texts are joined into one question, and the arguments are used up across both:
        // %s takes the first and %d the second.
        UITexts.AddItem(1114096, u"Delete %s?");
        UITexts.AddItem(1114097, u"It has %d lines.");
        // Remembered answers outlive a fixture object, so they are cleared before and after;
        // otherwise one test could answer another's question without a box.
        ClearRememberedAnswers();
    }
    ~MessageDialogsTest() override { ClearRememberedAnswers(); }

    TModalResult Ask(std::span<const std::uint32_t> ids,
                     bool permanent,
                     bool temporary,
                     std::span<const Variant> args = DefaultArgs)
    {
        return MessageDlgRemembered(
            ids, TMsgDlgType::mtConfirmation, YesNo, 0, args, permanent, temporary, u" ");
    }
    // The order follows Question: the text for "Delete %s?", then the number for "It has %d
    // lines."
    static inline const Variant DefaultArgs[] = {Variant(u"Graph 1"), Variant(3)};
};

TEST_F(MessageDialogsTest, CheckBoxBoxTakesCaptionsFromTheTextTable)
{
    bool checked = true;
    // A scripted answer is the button's result followed by the state in which the check box is
    // left.
    Dialogs.Answers.push_back({mrNo, false});
    const TModalResult result =
        MessageDlgPosHelpWithCheckBox(u"Text",
                                      TMsgDlgType::mtWarning,
                                      {TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYesToAll},
                                      7,
                                      10,
                                      -1,
                                      u"",
                                      checked);
    EXPECT_EQ(result, mrNo);
    // The flag goes both ways: it went in as true, which the request shows, and came back as the
    // answer's false.
    EXPECT_FALSE(checked);
    const TMessageBoxRequest &shown = Dialogs.Messages.at(0);
    EXPECT_EQ(shown.Caption, UITexts.GetItem(0x1002D7));
    ASSERT_EQ(shown.ButtonCaptions.size(), 2u);
    EXPECT_EQ(shown.ButtonCaptions[0].second, UITexts.GetItem(0x100283));
    EXPECT_EQ(shown.ButtonCaptions[1].second, UITexts.GetItem(0x100287));
    EXPECT_TRUE(shown.HasCheckBox);
    EXPECT_TRUE(shown.Checked); // the box starts with the caller's state
    EXPECT_EQ(shown.CheckBoxCaption, UITexts.GetItem(0x1001B9));
    EXPECT_EQ(shown.HelpContext, 7);
    EXPECT_EQ(shown.X, 10);

    // The custom type keeps the program's title; no buttons, no check box.
    checked = true;
    MessageDlgWithCheckBox(u"Text", TMsgDlgType::mtCustom, {}, 0, checked);
    EXPECT_TRUE(Dialogs.Messages.at(1).Caption.empty());
    EXPECT_FALSE(Dialogs.Messages.at(1).HasCheckBox);
    // Without a check box the flag still gets written: true went in and false comes out.
    EXPECT_FALSE(checked);
}

TEST_F(MessageDialogsTest, QtBoxShowsTheRequestAndAnswersThePressedButton)
{
    const TMessageBoxRequest request = CheckBoxMessageRequest(
        u"Text", TMsgDlgType::mtError, {TMsgDlgBtn::mbAll, TMsgDlgBtn::mbNo}, 0, false);
    TMessageBoxView box(request);
    EXPECT_EQ(box.windowTitle(), "Error");
    QStringList captions;
    for (QAbstractButton *button : box.buttons()) {
        captions << button->text();
    }
    // Qt arranges buttons by the platform's style, so the captions are sorted to compare them
    // without regard to order.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"All", "No"}));
    EXPECT_EQ(box.Result(), mrCancel); // closed without a button
    box.show();
    box.checkBox()->setChecked(true);
    for (QAbstractButton *button : box.buttons()) {
        if (button->text() == "All") {
            button->click();
        }
    }
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.Result(), mrAll);
    EXPECT_TRUE(box.Checked());

    // A box without a caption of its own carries the program's name.
    const TMessageBoxView plain(
        CreateMessageDialogW(u"Text", TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK}));
    EXPECT_EQ(plain.windowTitle(), "Kelvara");
}

TEST_F(MessageDialogsTest, QtBoxIsCentredOnTheScreenUnlessPlaced)
{
    // A small parent in the screen's corner, with its centre near (100, 60). A box centred on its
    // parent instead of the screen would miss the check below by far.
    QWidget corner;
    corner.setGeometry(0, 0, 200, 120);
    corner.show();
    TMessageBoxRequest request =
        CreateMessageDialogW(u"Text", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    TMessageBoxView centred(request, &corner);
    centred.show();
    const QPoint offset =
        centred.geometry().center() - centred.screen()->availableGeometry().center();
    // A few pixels are allowed for rounding and frames: an offset of (2, -3) counts as 5 and
    // passes.
    EXPECT_LE(offset.manhattanLength(), 6) << offset.x() << ", " << offset.y();

    request.X = 30;
    request.Y = 40;
    TMessageBoxView placed(request, &corner);
    placed.show();
    EXPECT_EQ(placed.pos(), QPoint(30, 40));
}

TEST_F(MessageDialogsTest, KeysJoinIdentifiersInOrder)
{
    // The key is the decimal identifiers with commas between them, unsorted, so the same texts in
    // another order make a different key.
    EXPECT_EQ(RememberedAnswerKey(Question), u"1114096,1114097");
    const std::uint32_t reversed[] = {1049124, 1049123};
    EXPECT_EQ(RememberedAnswerKey(reversed), u"1049124,1049123");
}

TEST_F(MessageDialogsTest, PermanentAnswerIsStoredOnlyWhenTheBoxIsTicked)
{
    Dialogs.Answers = {Answer{mrNo, false}, Answer{mrYes, true}};
    EXPECT_EQ(Ask(Question, true, false), mrNo);
    // The stored value is absent here, and -1 stands for that: the answer was given with the box
    // unticked.
    EXPECT_EQ(StoredInteger(u"Answers", u"1114096,1114097"), -1);
    EXPECT_EQ(Dialogs.Messages.at(0).Text, u"Delete Graph 1? It has 3 lines.");

    EXPECT_EQ(Ask(Question, true, false), mrYes);
    EXPECT_EQ(StoredInteger(u"Answers", u"1114096,1114097"), mrYes); // written at once
    // Answered from the settings file from now on, even with a result no button gives.
    EXPECT_EQ(Ask(Question, true, false), mrYes);
    // Three questions but two boxes: the third was answered from the file.
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
    {
        TAppIniUse use;
        // Replaces the stored mrYes behind the dialogs' back. Getting mrAbort afterwards shows
        // that the file is consulted at each question rather than a copy of the earlier answer.
        use.Ini().WriteInteger(u"Answers", u"1114096,1114097", mrAbort);
        use.Ini().UpdateFile();
    }
    EXPECT_EQ(Ask(Question, true, false), mrAbort);
    EXPECT_EQ(Dialogs.Messages.size(), 2u);
}

TEST_F(MessageDialogsTest, TemporaryAnswersLastForTheRun)
{
    // Plain box once per run.
    Dialogs.Answers = {Answer{mrNo}};
    EXPECT_EQ(Ask(Question, false, true), mrNo);
    // One answer is queued and one box is shown, so this second reply comes from the run's store.
    EXPECT_EQ(Ask(Question, false, true), mrNo);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_FALSE(Dialogs.Messages[0].HasCheckBox);
    // Another order is another question.
    const std::uint32_t reversed[] = {1114097, 1114096};
    // The arguments turn round with the texts, as %d now comes before %s.
    const Variant reversedArgs[] = {Variant(3), Variant(u"Graph 1")};
    Ask(reversed, false, true, reversedArgs);
    EXPECT_EQ(Dialogs.Messages.size(), 2u);

    // Both stores: the run store answers even after the permanent answer is removed.
    ClearRememberedAnswers();
    Dialogs.Answers = {Answer{mrYes, true}};
    EXPECT_EQ(Ask(Question, true, true), mrYes);
    {
        TAppIniUse use;
        use.Ini().EraseSection(u"Answers");
        use.Ini().UpdateFile();
    }
    EXPECT_EQ(Ask(Question, true, true), mrYes);
    // Two boxes were counted before this part and its first question added one, so the last
    // question showed none.
    EXPECT_EQ(Dialogs.Messages.size(), 3u);
}

TEST_F(MessageDialogsTest, QuestionWithoutTextsIsRefused)
{
    // With no identifiers there is neither a text nor a key to remember an answer under.
    EXPECT_THROW(Ask({}, true, true), EArgumentException);
    const Variant textForNumber[] = {Variant(u"Graph 1"), Variant(u"three")};
    EXPECT_THROW(Ask(Question, false, false, textForNumber), EConvertError);
    // A span of one argument feeds %s and leaves %d without a value.
    EXPECT_THROW(Ask(Question, false, false, std::span<const Variant>(DefaultArgs, 1)),
                 EConvertError);
    // The failures come before anything is shown, so the user never sees a half-filled question.
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(MessageDialogsTest, FileFiltersTakeQtsForm)
{
    struct TCase
    {
        std::u16string_view Filter;
        std::u16string_view Expected;
    };
    // A filter alternates captions and patterns between bars. Semicolons between patterns become
    // spaces and entries are joined by ";;", so "Data|*.jxd;*.mat" becomes "Data (*.jxd *.mat)".
    // Patterns already in a caption are dropped when they match the real ones, whatever their
    // separators; "Other (*.a)|*.b" differs and keeps both. A caption without patterns gets "*",
    // and a filter without entries becomes "*" alone.
    const TCase cases[] = {
        {u"", u"*"},
        {u"Setting files|*.jxs", u"Setting files (*.jxs)"},
        {u"Data|*.jxd;*.mat|All files|*.*", u"Data (*.jxd *.mat);;All files (*.*)"},
        {u"Odd", u"Odd (*)"},
        // The program's own filters name their patterns in the caption too: once is enough.
        {u"Kelvara setting files (*.jxs) | *.jxs", u"Kelvara setting files (*.jxs)"},
        {u"All files (*.jxs, *.jxo)| *.jxs;*.jxo;", u"All files (*.jxs *.jxo)"},
        {u"Pictures (*.png)|*.png|Series (*.jxidx) | *.jxidx",
         u"Pictures (*.png);;Series (*.jxidx)"},
        {u"Other (*.a)|*.b", u"Other (*.a) (*.b)"},
        // The data grid's export list ends with a bar: no unnamed entry after it.
        {u"CSV (*.csv)|*.csv|Plain text (*.txt)|*.txt|", u"CSV (*.csv);;Plain text (*.txt)"},
        {u"|", u"*"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(FileFilterToQtForm(c.Filter), c.Expected) << WideToUtf8(c.Filter);
    }
}

TEST_F(MessageDialogsTest, FilePromptReturnsTheChosenName)
{
    WideString name = u"old.jxs";
    // No file name has been scripted yet, so the prompt counts as cancelled and must leave the
    // name untouched.
    EXPECT_FALSE(PromptForFileNameW(name, u"", u"jxs", u"Save", u"/tmp", true));
    EXPECT_EQ(name, u"old.jxs");
    Dialogs.ChosenFileName = u"/tmp/new.jxs";
    EXPECT_TRUE(PromptForFileNameW(name, u"", u"jxs", u"Save", u"/tmp", true));
    EXPECT_EQ(name, u"/tmp/new.jxs");
    EXPECT_TRUE(Dialogs.FilePrompts.at(1).SaveDialog);
    // The prompt was opened with the name passed in, while the same variable returned the choice.
    EXPECT_EQ(Dialogs.FilePrompts.at(1).FileName, u"old.jxs");
}

} // namespace
} // namespace kelvara
