/*
 * Feeds JSON bodies to the response decoder and checks what it makes of folder pages, long-poll
 * answers, route errors and retry delays. The decoder is used through static functions, so each
 * case stands alone and needs no server. What can't be read comes back as an empty optional, and
 * most cases are tables that pair a body with the expected value or with none. A refused body is
 * refused whole: one bad field in one entry loses the page.
 */
#include "Platform/Dropbox/DropboxResponseDecoder.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DropboxResponseDecoderTests, PagesAreReadWholeOrNotAtAll) {
    // The one complete file entry, reused by several bodies and by the field-by-field check at the
    // end.
    const char *const file = R"({".tag":"file","name":"a","path_display":"/S/a","path_lower":"/s/a","id":"id:1","rev":"0123456789","size":3})";
    const struct {
        std::string body;
        // An entry count of 0 is a readable page without entries, which differs from none, a
        // refused page. The second case shows why that matters: it is empty and still has more to
        // fetch.
        std::optional<int> entries;   // none: refused
    } cases[] = {
        {std::string(R"({"entries":[)") + file + R"(],"cursor":"c","has_more":false})", 1},
        {R"({"entries":[],"cursor":"c","has_more":true})", 0},
        // A kind this reader does not know is left out; the rest stands.
        {std::string(R"({"entries":[{".tag":"shortcut","name":"x"},)") + file + R"(],"cursor":"c","has_more":false})", 1},
        {R"({"entries":[{".tag":"folder","name":"S","path_display":"/S"}],"cursor":"c","has_more":false})", 1},
        {R"({"entries":[{".tag":"deleted","name":"S"}],"cursor":"c","has_more":false})", 1},
        {R"({"entries":[],"cursor":"","has_more":false})", std::nullopt},           // no cursor
        {R"({"entries":[],"cursor":"c"})", std::nullopt},                            // no has_more
        {R"({"entries":[],"cursor":"c","has_more":"false"})", std::nullopt},         // wrong type
        {R"({"entries":{},"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{"name":"untagged"}],"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{".tag":"file","name":"a","id":"id:1","rev":"r","size":-1}],"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{".tag":"file","name":"a","id":"id:1","rev":"r","size":1.5}],"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{".tag":"file","name":"a","id":"id:1","size":1}],"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{".tag":"file","name":"a","path_display":7,"id":"id:1","rev":"r","size":1}],"cursor":"c","has_more":false})", std::nullopt},
        {R"({"entries":[{".tag":"folder","path_display":"/S"}],"cursor":"c","has_more":false})", std::nullopt},
        {R"([1,2])", std::nullopt},
        {R"({"entries":[],"cursor":"c","has_more":false)", std::nullopt},            // cut short
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        // A folder or deleted entry counts with few fields: the deleted one has only a name, the
        // folder no id. A file entry without rev, or with size -1 or 1.5, takes the whole page
        // down.
        const auto page = DropboxResponseDecoder::listFolderResult(QByteArray::fromStdString(c.body));
        EXPECT_EQ(page ? std::optional(int(page->entries.size())) : std::nullopt, c.entries) << c.body;
    }
    // The count alone would not show a field read into the wrong place, so the entry is compared
    // as a whole here.
    const auto page = DropboxResponseDecoder::listFolderResult(
        QByteArray(R"({"entries":[)") + file + R"(],"cursor":"c","has_more":false})");
    ASSERT_TRUE(page);
    // The members are given in declaration order, so a member added to DropboxMetadata before the
    // last one shifts these values.
    const DropboxMetadata expected{DropboxMetadata::Tag::file, QStringLiteral("a"), QStringLiteral("/S/a"),
        QStringLiteral("/s/a"), QStringLiteral("id:1"), QStringLiteral("0123456789"), 3};
    EXPECT_EQ(page->entries.value(0), expected);
}

TEST(DropboxResponseDecoderTests, LongpollAnswersAndRouteErrors) {
    // A refused answer is written as none in both columns. A backoff of none beside a true or
    // false means the answer was read and named no wait.
    const struct {
        const char *body;
        std::optional<bool> changes;
        std::optional<int> backoff;
    } polls[] = {
        {R"({"changes":true})", true, std::nullopt},
        {R"({"changes":false,"backoff":60})", false, 60},
        {R"({"changes":false,"backoff":-1})", std::nullopt, std::nullopt},
        {R"({"changes":"yes"})", std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const auto &c : polls) {
        // The body with backoff -1 has a valid changes field, yet nothing of it is used.
        const auto poll = DropboxResponseDecoder::longpollResult(c.body);
        EXPECT_EQ(poll ? std::optional(poll->changes) : std::nullopt, c.changes) << c.body;
        EXPECT_EQ(poll ? poll->backoff : std::nullopt, c.backoff) << c.body;
    }

    // The three flags are what a caller may ask of a readable error. The tags are followed inward:
    // path then not_found for a missing file, path then reason then conflict for a write conflict,
    // which has no error_summary at all.
    const struct {
        const char *body;
        bool readable;
        bool reset, notFound, conflict;
    } errors[] = {
        {R"({"error_summary":"reset/..","error":{".tag":"reset"}})", true, true, false, false},
        {R"({"error_summary":"path/not_found/","error":{".tag":"path","path":{".tag":"not_found"}}})", true, false, true, false},
        {R"({"error":{".tag":"path","reason":{".tag":"conflict","conflict":{".tag":"folder"}},"upload_session_id":"u"}})", true, false, false, true},
        {R"({"error_summary":"other/","error":{".tag":"other"}})", true, false, false, false},
        {R"({"error_summary":"x","error":"reset"})", false, false, false, false},
        {R"({"error_summary":5,"error":{".tag":"reset"}})", false, false, false, false},
        {"<html>Conflict</html>", false, false, false, false},
    };
    for (const auto &c : errors) {
        const auto error = DropboxResponseDecoder::routeError(c.body);
        // Stops the test on a mismatch, because the flags below can only be compared when an error
        // was read.
        ASSERT_EQ(error.has_value(), c.readable) << c.body;
        if (error) {
            EXPECT_EQ(error->isReset(), c.reset) << c.body;
            EXPECT_EQ(error->isLookupNotFoundOrNotFile(), c.notFound) << c.body;
            EXPECT_EQ(error->isWriteConflict(), c.conflict) << c.body;
        }
    }
}

TEST(DropboxResponseDecoderTests, RetryAfterComesFromTheHeaderElseTheBody) {
    // The header holds whole seconds, and with it given the empty body does not matter.
    EXPECT_EQ(DropboxResponseDecoder::retryAfter("15", ""), std::chrono::seconds(15));
    // With an empty header the wait is taken from retry_after inside the error object.
    EXPECT_EQ(DropboxResponseDecoder::retryAfter("", R"({"error":{"retry_after":4}})"), std::chrono::seconds(4));
    // A header in the HTTP date form gives no wait, nor does a negative number; the body here
    // offers none to fall back on.
    EXPECT_EQ(DropboxResponseDecoder::retryAfter("Wed, 21 Oct 2015 07:28:00 GMT", "{}"), std::nullopt);
    EXPECT_EQ(DropboxResponseDecoder::retryAfter("-3", "{}"), std::nullopt);
}
