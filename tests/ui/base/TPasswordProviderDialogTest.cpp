/*
 * Checks how passwords for encrypted chunk files are asked for, remembered and used. OpenIFFFile
 * meets an enciphered container, asks through the password manager, which shows the installed
 * dialog, and on success hands out the deciphered content. The installed dialogs, the password
 * manager and the list of known file keys are global state, which the fixture sets up and clears
 * around each test. Scripted handlers play the user, and the captions they collect show how often
 * and for which file a password was requested.
 */
#include "ui/base/TPasswordProviderDialog.h"

#include "UiBaseFixture.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TPasswordManager.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "ui/base/DialogViews.h"
#include "ui/base/TEditFormDbl.h"

#include <QLineEdit>

#include <filesystem>
#include <string>
#include <thread>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;

class PasswordDialogTest : public test::TUiBaseTest
{
protected:
    PasswordDialogTest() { InstallPasswordDialogs(true); }
    ~PasswordDialogTest() override
    {
        // Each of these outlives a test. A key left behind would let a later test open its file
        // without a question.
        InstallPasswordDialogs(false);
        FreePasswordManager();
        SetIFFFileKeyTexts({});
    }

    // Each password dialog types the next text and presses OK; Cancel once none is left.
    void Type(std::vector<WideString> texts)
    {
        Dialogs.OnEditForm = [this, texts = std::move(texts)](TEditForm &form) {
            Captions.push_back(form.Caption);
            EXPECT_EQ(form.PasswordChar, u'*');
            // The number of captions also counts the dialogs. With two texts, the first dialog
            // makes it 1 and takes entry 0, the second takes entry 1 and the third is cancelled.
            // Captions therefore has to be empty when Type is called.
            if (Captions.size() > texts.size()) {
                return mrCancel;
            }
            form.EditText = texts[Captions.size() - 1];
            // OKClicked can refuse the entry, and then the dialog ends as cancelled.
            return form.OKClicked() ? mrOk : mrCancel;
        };
    }
    // An encrypted file whose "DATA" holds a generator's chunk file enciphered under `key`.
    WideString WriteEncrypted(const std::string &name, const std::string &key)
    {
        std::string content = Chunk("RIFF", "AWG "s + Chunk("NAME", "gen1"));
        // Enciphers the buffer in place and keeps its length, so the result can be wrapped in a
        // chunk directly.
        TDataCipher(key, TDataCipher::TDirection::Encipher).Process(content.data(), content.size());
        const std::filesystem::path path = Folder.Path() / name;
        testing::TTemporaryFolder::WriteFile(path, Chunk("RIFF", "ENCR"s + Chunk("DATA", content)));
        return Utf8ToWide(path.string());
    }

    std::vector<WideString> Captions;
};

TEST_F(PasswordDialogTest, CachedPasswordsNeedNoDialogAndCancelChangesNothing)
{
    // With no texts to type, any dialog that does appear is cancelled.
    Type({});
    PasswordManager().SetPassword(u"/x/a.jxs", u"known");
    WideString password;
    EXPECT_TRUE(PasswordManager().TryGetPassword(u"/x/a.jxs", password, u"a.jxs"));
    EXPECT_EQ(password, u"known");
    EXPECT_TRUE(Captions.empty());

    // Filled beforehand to show that a cancelled request clears the result instead of leaving the
    // old text.
    password = u"left over";
    EXPECT_FALSE(PasswordManager().TryGetPassword(u"/x/b.jxs", password, u"b%s 100%.jxs"));
    EXPECT_EQ(password, u"");
    EXPECT_FALSE(PasswordManager().HasPassword(u"/x/b.jxs"));
    EXPECT_FALSE(TPasswordProviderDialog::TryGetPassword(u"/x/b.jxs", u"", password));
    // The name stands in the caption as it is; without one the plain caption is shown.
    EXPECT_EQ(Captions, (std::vector<WideString>{u"Password of b%s 100%.jxs", u"Password"}));
}

TEST_F(PasswordDialogTest, TheNewPasswordMustBeTypedTwiceAlike)
{
    std::vector<std::pair<WideString, WideString>> labels;
    Dialogs.OnEditForm = [&](TEditForm &form) {
        auto &dbl = dynamic_cast<TEditFormDbl &>(form);
        labels.emplace_back(dbl.GetLabelText(0), dbl.GetLabelText(1));
        EXPECT_EQ(dbl.PasswordChar, u'*');
        EXPECT_EQ(dbl.PasswordChar2, u'*');
        EXPECT_EQ(dbl.Caption, u"Password of Setup");
        dbl.EditText = u"secret";
        // Differs from the first entry only in the case of the last letter, which is enough for OK
        // to be refused with one message. The dialog stays usable, so the handler corrects the
        // entry and tries again.
        dbl.EditText2 = u"secreT";
        EXPECT_FALSE(dbl.OKClicked());
        dbl.EditText2 = u"secret";
        return dbl.OKClicked() ? mrOk : mrCancel;
    };
    WideString password;
    EXPECT_TRUE(PasswordManager().TryGetNewPassword(password, u"Setup"));
    EXPECT_EQ(password, u"secret");
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    EXPECT_EQ(Dialogs.Messages[0].Text, UITexts.GetItem(0x1003AC));
    EXPECT_EQ(labels,
              (std::vector<std::pair<WideString, WideString>>{{u"Password:", u"Password:"}}));
    // Asking for a new password only returns it; nothing is stored under the name.
    EXPECT_FALSE(PasswordManager().HasPassword(u"Setup"));

    // The real dialog hides both entries.
    TEditFormDbl form;
    // Only the second mask is set, and only the second entry hides its text: each entry follows
    // its own mask.
    form.PasswordChar2 = u'*';
    TEditFormView view(form);
    EXPECT_EQ(view.Edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(view.Edit2()->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordDialogTest, AnEncryptedFileOpensOnceTheUserTypesItsPassword)
{
    const WideString first = WriteEncrypted("first.jxs", "sesame");
    const WideString second = WriteEncrypted("second.jxs", "sesame");
    Type({u"wrong", u"sesame"});
    TFourChars formType;
    // Reading the form type never opens a dialog; without a known key it simply fails.
    EXPECT_FALSE(GetIFFFileFormType(first, formType));
    EXPECT_TRUE(Captions.empty());

    // Opened from another thread, the file stays as it lies and nobody is asked.
    std::string fromThread;
    std::thread([&] {
        TIFFStream *iff = OpenIFFFile(first, fmOpenRead);
        // The first 13 characters cover the root chunk, which is enough to see that the container
        // was left enciphered.
        fromThread = chunk_test::DumpTree(*iff).substr(0, 13);
        // Freed by whoever opened it, here still inside the thread.
        iff->Free();
    }).join();
    EXPECT_EQ(fromThread, "1 0 RIFF.ENCR");
    EXPECT_TRUE(Captions.empty());

    // The wrong text leads to a second question for the same file and the right one opens it,
    // hence two equal captions.
    TIFFStream *iff = OpenIFFFile(first, fmOpenReadWrite);
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(chunk_test::DumpTree(*iff), "1 0 RIFF.AWG \n2 12 NAME\n");
    // The deciphered content lives in memory, even though the file was opened for writing, and
    // finalizing is turned off for it.
    EXPECT_NE(dynamic_cast<TMemoryStream *>(iff->Stream()), nullptr);
    EXPECT_FALSE(iff->FinalizingAllowed());
    iff->Free();
    EXPECT_EQ(Captions,
              (std::vector<WideString>{u"Password of first.jxs", u"Password of first.jxs"}));

    // Every file under the same key now opens without a question, also for the readers that
    // never ask.
    iff = OpenIFFFile(second, fmOpenRead);
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(chunk_test::DumpTree(*iff), "1 0 RIFF.AWG \n2 12 NAME\n");
    iff->Free();
    EXPECT_TRUE(GetIFFFileFormType(second, formType));
    EXPECT_EQ(formType, TFourChars::FromText("AWG "));
    EXPECT_EQ(Captions.size(), 2U);
}

} // namespace
} // namespace kelvara
