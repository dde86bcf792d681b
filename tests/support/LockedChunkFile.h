#pragma once

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TPasswordManager.h"
#include "platform/rtl/WideString.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TPasswordProviderDialog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvara::testing {

// The chunk file `content` as an encrypted file that opens only with `password`.
inline std::string LockedChunkFile(std::string content, const AnsiString &password)
{
    TDataCipher(password, TDataCipher::TDirection::Encipher)
        .Process(content.data(), content.size());
    const auto chunk = [](const std::string &id, const std::string &data) {
        const auto size = static_cast<std::uint32_t>(data.size());
        const char length[] = {static_cast<char>(size),
                               static_cast<char>(size >> 8),
                               static_cast<char>(size >> 16),
                               static_cast<char>(size >> 24)};
        return id + std::string(length, 4) + data + (size % 2 ? std::string(1, '\0') : "");
    };
    return chunk("RIFF", "ENCR" + chunk("DATA", content));
}

// Password questions go to the dialog provider while the scope lasts; at its end, also when
// a test stops early, no password and no key text stays known to the tests after it.
class TPasswordDialogsScope
{
public:
    TPasswordDialogsScope() { InstallPasswordDialogs(true); }
    ~TPasswordDialogsScope()
    {
        InstallPasswordDialogs(false);
        FreePasswordManager();
        SetIFFFileKeyTexts({});
    }
    TPasswordDialogsScope(const TPasswordDialogsScope &) = delete;
    TPasswordDialogsScope &operator=(const TPasswordDialogsScope &) = delete;
};

// One way of answering the password questions of a locked file: what is typed, one entry a
// question (empty cancels), and whether the file then loads.
struct TPasswordAnswers
{
    const char *Name;
    std::vector<WideString> Typed;
    bool Loads;
};

// Cancelled, wrong and then cancelled, and `password`. The password that fits is known for
// the rest of the run: it comes last.
inline std::vector<TPasswordAnswers> PasswordAnswerCases(const WideString &password)
{
    return {
        {"cancelled", {u""}, false},
        {"wrong, then cancelled", {u"wrong", u""}, false},
        {"right", {password}, true},
    };
}

// Answers the password questions as `answers` types, keeping each question's caption.
inline std::function<TModalResult(TEditForm &)> TypePasswords(const TPasswordAnswers &answers,
                                                              std::vector<WideString> &captions)
{
    return [&answers, &captions](TEditForm &form) {
        const WideString typed = answers.Typed.at(captions.size());
        captions.push_back(form.Caption);
        form.EditText = typed;
        return typed.empty() ? mrCancel : mrOk;
    };
}

} // namespace kelvara::testing
