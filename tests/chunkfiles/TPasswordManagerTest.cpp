/*
 * Tests a manager that looks for a password in its cache first and then asks through an event. A
 * scripted asker stands behind both events, one for existing passwords and one for new ones, and
 * records the questions, so the tests can tell a cached answer from an asked one. Answers from the
 * events are handed to the caller but not stored; SetPassword is what fills the cache. On a thread
 * other than the one running the test, the events are not raised at all.
 */
#include "chunkfiles/TPasswordManager.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Answers the manager's questions with a fixed text (or none) and records them.
struct TAsker
{
    WideString Answer;
    // When false, the asker refuses but still writes Answer, which lets a test see whether the
    // manager discards that text.
    bool Gives = true;
    std::vector<WideString> Asked;

    bool Password(const WideString &id, const WideString &description, WideString &password)
    {
        Asked.push_back(id + u"|" + description);
        password = Answer;
        return Gives;
    }
    bool NewPassword(const WideString &description, WideString &password)
    {
        Asked.push_back(description);
        password = Answer;
        return Gives;
    }
};

class TPasswordManagerTest : public ::testing::Test
{
protected:
    void Install()
    {
        // Tests that skip this call run the manager without events. Both events point to FAsker,
        // which lives in the same fixture as the manager.
        FManager.SetEvents(TOnPasswordRequired(&FAsker, &TAsker::Password),
                           TOnNewPasswordRequired(&FAsker, &TAsker::NewPassword));
    }

    TPasswordManager FManager;
    TAsker FAsker;
};

TEST_F(TPasswordManagerTest, WithoutEventsOnlyTheCacheAnswers)
{
    // The old content shows that a failed request empties the output rather than leaving it
    // untouched.
    WideString password = u"left over";
    EXPECT_FALSE(FManager.TryGetPassword(u"/a.jxs", password, u"a.jxs"));
    EXPECT_EQ(password, u"");
    password = u"left over";
    EXPECT_FALSE(FManager.TryGetNewPassword(password, u"new"));
    EXPECT_EQ(password, u"");

    FManager.SetPassword(u"/a.jxs", u"one");
    // A second password for the same id replaces the first; ids are compared with regard to case.
    FManager.SetPassword(u"/a.jxs", u"two");
    EXPECT_TRUE(FManager.HasPassword(u"/a.jxs"));
    EXPECT_FALSE(FManager.HasPassword(u"/A.jxs"));
    EXPECT_TRUE(FManager.TryGetPassword(u"/a.jxs", password, u"a.jxs"));
    EXPECT_EQ(password, u"two");
}

TEST_F(TPasswordManagerTest, TheEventAnswersWhatTheCacheLacksWithoutCachingIt)
{
    Install();
    FManager.SetPassword(u"/known.jxs", u"cached");
    WideString password;
    EXPECT_TRUE(FManager.TryGetPassword(u"/known.jxs", password, u"known.jxs"));
    EXPECT_EQ(password, u"cached");
    EXPECT_TRUE(FAsker.Asked.empty());

    FAsker.Answer = u"typed";
    EXPECT_TRUE(FManager.TryGetPassword(u"/new.jxs", password, u"new.jxs"));
    EXPECT_EQ(password, u"typed");
    EXPECT_FALSE(FManager.HasPassword(u"/new.jxs"));
    EXPECT_TRUE(FManager.TryGetNewPassword(password, u"Protect"));
    EXPECT_EQ(password, u"typed");
    // Two questions for three successful requests: the one for /known.jxs was met by the cache and
    // left no record.
    EXPECT_EQ(FAsker.Asked, (std::vector<WideString>{u"/new.jxs|new.jxs", u"Protect"}));

    // A refusal gives no password, even when the event wrote one.
    FAsker.Gives = false;
    EXPECT_FALSE(FManager.TryGetPassword(u"/new.jxs", password, u"new.jxs"));
    EXPECT_EQ(password, u"");
    EXPECT_FALSE(FManager.TryGetNewPassword(password, u"Protect"));
    EXPECT_EQ(password, u"");
}

TEST_F(TPasswordManagerTest, OtherThreadsAreAnsweredFromTheCacheAlone)
{
    Install();
    FAsker.Answer = u"typed";
    FManager.SetPassword(u"/known.jxs", u"cached");
    // Each flag starts as the opposite of what is expected, so a result the thread failed to store
    // would show up as a failure.
    bool unknownFound = true;
    bool knownFound = false;
    bool newGiven = true;
    WideString known;
    // Joining at once makes the captured locals readable without a lock, and keeps the checks on
    // the main thread.
    std::thread([&] {
        WideString password;
        unknownFound = FManager.TryGetPassword(u"/other.jxs", password, u"other.jxs");
        knownFound = FManager.TryGetPassword(u"/known.jxs", known, u"known.jxs");
        newGiven = FManager.TryGetNewPassword(password, u"Protect");
    }).join();
    EXPECT_FALSE(unknownFound);
    EXPECT_TRUE(knownFound);
    EXPECT_EQ(known, u"cached");
    EXPECT_FALSE(newGiven);
    EXPECT_TRUE(FAsker.Asked.empty());
}

} // namespace
} // namespace kelvara
