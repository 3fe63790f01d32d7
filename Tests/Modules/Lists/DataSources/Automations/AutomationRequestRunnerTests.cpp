/*
 * Checks the way of an automation URL from text to outcome. admitAutomationURL asks the
 * authorization and yields either a request or a refusal, runAdmittedAutomation carries out an
 * admitted request, and runAutomationURL takes a URL all the way. The outcome says whether the
 * automation succeeded, why not, which callback is to be opened and which one was refused. The
 * fixture's stack has no library, so "today" can succeed while opening a project fails, which
 * gives both kinds of outcome without any stored data.
 */
#include "DataSources/Automations/AutomationRequestRunner.h"
#include <gtest/gtest.h>
#include "DataSources/Automations/AutomationAuthorization.h"
#include "DataSources/Automations/Automator.h"
#include "FakeDataSourceStack.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using automationtests::FakeDataSourceStack;

namespace {

using testsupport::s;

/// Refuses every automation, and callbacks as the standard one does.
class RefusingAuthorization final : public AutomationAuthorization {
public:
    bool mayAutomate(const AutomationRequest &) const override { return false; }
    // Callbacks keep the standard rule so that a refused automation can still report its reason to
    // the x-error URL.
    bool mayOpenCallback(const QString &url) const override { return StandardAutomationAuthorization().mayOpenCallback(url); }
};

class AutomationRequestRunnerTests : public ::testing::Test {
protected:
    // The sources the stack recorded include the stack itself.
    void TearDown() override { stack->sources.clear(); }

    // A window without a library: the sidebar overviews still open, every
    // lookup fails.
    std::shared_ptr<FakeDataSourceStack> stack = std::make_shared<FakeDataSourceStack>(nullptr);
    // Members are initialised in the order of their declaration, so the stack has to stand above
    // the automator that is built from it.
    std::shared_ptr<Automator> automator = std::make_shared<Automator>(stack);
    StandardAutomationAuthorization standard;
};

} // namespace

TEST_F(AutomationRequestRunnerTests, OnlyWebAndOwnSchemesMayBeOpenedAsCallbacks) {
    // The scheme is compared as a whole and without regard to letter case: "HTTP" and "OndrixDev"
    // pass, while "ondrixx" fails although it begins with an allowed scheme. Slashes after the
    // colon are not needed, as "ondrix-notes:note" shows. Text without a scheme is refused.
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://example.com/done?a=1", true},
        {"HTTP://example.com/", true},
        {"ondrix://x-callback-url/today", true},
        {"OndrixDev://anything", true},
        {"ondrix-notes:note", true},
        {"file:///home/user/.bashrc", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"ondrixx://x", false},
        {"", false},
        {"no scheme at all", false},
        {"/absolute/path", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(standard.mayOpenCallback(s(c.url)), c.allowed) << c.url;
}

TEST_F(AutomationRequestRunnerTests, EachOutcomeNamesTheCallbackToOpen) {
    const struct {
        const char *url;
        bool succeeded;
        const char *callback;   // "" for none
        const char *refused;    // "" for none
    } cases[] = {
        {"ondrix://x-callback-url/today?x-success=https%3A%2F%2Fa.example%2Fok%3Fa%3D1", true, "https://a.example/ok?a=1", ""},
        {"ondrix://x-callback-url/today", true, "", ""},
        {"ondrix://x-callback-url/nothing?x-error=https%3A%2F%2Fa.example%2Ferr%3Fold%3D1", false,
         "https://a.example/err?reason=Unrecognized%20action", ""},
        {"ondrix://x-callback-url/open-project?identifier=P&x-error=ondrix%3A%2F%2Fback", false,
         "ondrix://back?reason=Target%20was%20not%20found", ""},
        // The work is done, but its report may not go to a file URL.
        {"ondrix://x-callback-url/today?x-success=file%3A%2F%2F%2Ftmp%2Fx&x-error=https%3A%2F%2Fa.example%2Ferr", false,
         "https://a.example/err?reason=The%20x-success%20URL%20may%20be%20for%20another%20device.%20Not%20authorized.",
         "file:///tmp/x"},
        {"ondrix://x-callback-url/nothing?x-error=javascript%3Aalert(1)", false, "", "javascript:alert(1)?reason=Unrecognized%20action"},
    };
    for (const auto &c : cases) {
        const AutomationOutcome outcome = runAutomationURL(s(c.url), *automator, standard);
        EXPECT_EQ(outcome.succeeded, c.succeeded) << c.url;
        // A missing callback is turned into an empty string, which is how the table writes "none".
        EXPECT_EQ(outcome.callbackURL.value_or(QString()), s(c.callback)) << c.url;
        EXPECT_EQ(outcome.refusedCallbackURL.value_or(QString()), s(c.refused)) << c.url;
    }
}

TEST_F(AutomationRequestRunnerTests, ARefusedAutomationDoesNothingAndSaysWhy) {
    // With the standard authorization "today" succeeds on this stack, so the failure here can come
    // only from the refusing one.
    const AutomationOutcome outcome =
        runAutomationURL(s("ondrix://x-callback-url/today?x-error=https%3A%2F%2Fa.example%2Ferr"), *automator,
                         RefusingAuthorization());
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.reason, s("The automation was not authorized."));
    EXPECT_EQ(outcome.callbackURL, s("https://a.example/err?reason=The%20automation%20was%20not%20authorized."));
    // The stack records what it is asked to do; an empty record means the refusal came before the
    // automator touched it.
    EXPECT_TRUE(stack->steps.isEmpty());
}

// Before: the action ran and only then was its report refused, so a caller
// that tried again made the note twice.
TEST_F(AutomationRequestRunnerTests, ALinkWhoseCallbackIsRefusedIsRefusedBeforeItsActionRuns) {
    // In the first case x-success is refused and the valid x-error is told so. In the second the
    // x-error URL is itself not allowed, so there is nothing to open, and it is handed back as
    // refused with the reason already attached.
    const struct {
        const char *url;
        const char *callback;   // "" for none
        const char *refused;
    } cases[] = {
        {"ondrix://x-callback-url/today?x-success=file%3A%2F%2F%2Ftmp%2Fx&x-error=https%3A%2F%2Fa.example%2Ferr",
         "https://a.example/err?reason=The%20x-success%20URL%20may%20be%20for%20another%20device.%20Not%20authorized.",
         "file:///tmp/x"},
        {"ondrix://x-callback-url/today?x-error=javascript%3Aalert(1)", "",
         "javascript:alert(1)?reason=The%20x-success%20URL%20may%20be%20for%20another%20device.%20Not%20authorized."},
    };
    for (const auto &c : cases) {
        // Admission takes no automator, so it cannot run the action; it only decides.
        const AutomationAdmission admission = admitAutomationURL(s(c.url), standard);
        EXPECT_FALSE(admission.request.has_value()) << c.url;
        EXPECT_FALSE(admission.refusal.succeeded) << c.url;
        EXPECT_EQ(admission.refusal.callbackURL.value_or(QString()), s(c.callback)) << c.url;
        EXPECT_EQ(admission.refusal.refusedCallbackURL.value_or(QString()), s(c.refused)) << c.url;
        const AutomationOutcome outcome = runAutomationURL(s(c.url), *automator, standard);
        EXPECT_FALSE(outcome.succeeded) << c.url;
        // The stack is shared by all cases and its record is not cleared in between, so a step run
        // by an earlier link would show here too.
        EXPECT_TRUE(stack->steps.isEmpty()) << c.url;
    }
    // An admitted link runs.
    const AutomationAdmission admitted =
        admitAutomationURL(s("ondrix://x-callback-url/today?x-success=https%3A%2F%2Fa.example%2Fok"), standard);
    // Has to stop the test on failure, because the request is dereferenced next.
    ASSERT_TRUE(admitted.request.has_value());
    EXPECT_TRUE(runAdmittedAutomation(*admitted.request, *automator, standard).succeeded);
}
