/*
 * Stands in for message boxes and file dialogs in tests: it logs what was asked and answers from
 * queues the test fills beforehand. Both message calls draw on the same answer queue, so answers
 * must be queued in the order the prompts will come, whichever kind they are. File names have a
 * queue of their own.
 */
#pragma once

#include "common/IUserPrompts.h"

#include <deque>
#include <vector>

namespace kelvara::disk_test {

// Prompts that note every message and answer from a script (PromptCancel when it is
// empty); installed for the object's life.
class TScriptedPrompts final : public IUserPrompts
{
public:
    // Keeps the prompts that were installed before, so nested objects must end in reverse order
    // for the right ones to come back.
    TScriptedPrompts() { FBefore = SetUserPrompts(this); }
    ~TScriptedPrompts() override { SetUserPrompts(FBefore); }
    TScriptedPrompts(const TScriptedPrompts &) = delete;
    TScriptedPrompts &operator=(const TScriptedPrompts &) = delete;

    TPromptResult Message(const WideString &text, TPromptType, TPromptButtons, std::int32_t) override
    {
        Texts.push_back(text);
        return Next();
    }
    TPromptResult RememberedMessage(std::span<const std::uint32_t> ids,
                                    TPromptType,
                                    TPromptButtons,
                                    std::int32_t,
                                    std::span<const Variant> args,
                                    bool,
                                    bool,
                                    const WideString &) override
    {
        // Logs one entry per call, 0 for a call without ids, so Remembered and RememberedArgs stay
        // in step index by index.
        Remembered.push_back(ids.empty() ? 0 : ids[0]);
        RememberedArgs.push_back(args.empty() ? WideString() : args[0].AsString());
        return Next();
    }
    bool PromptForFileName(WideString &fileName,
                           const WideString &,
                           const WideString &,
                           const WideString &,
                           const WideString &,
                           bool) override
    {
        // An empty queue acts as a cancelled dialog: false comes back and fileName is left as it
        // was.
        if (FileNames.empty()) {
            return false;
        }
        fileName = FileNames.front();
        FileNames.pop_front();
        return true;
    }

    std::vector<WideString> Texts;
    std::vector<std::uint32_t> Remembered;
    std::vector<WideString> RememberedArgs;
    std::deque<TPromptResult> Answers;
    std::deque<WideString> FileNames;

private:
    TPromptResult Next()
    {
        if (Answers.empty()) {
            return PromptCancel;
        }
        const TPromptResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    IUserPrompts *FBefore = nullptr;
};

} // namespace kelvara::disk_test
