// Dropbox answers from arbitrary bytes: every reader either refuses them or
// gives a result that keeps the rules its callers rely on (a page has a
// cursor, sizes are not negative, a route error names its first tag).
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/Dropbox/DropboxResponseDecoder.h"

namespace {

// Aborting makes libFuzzer report a crash and keep the input that caused it.
[[noreturn]] void failure(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Applied to page entries and to single answers alike. Only a file needs a revision, and isNull
// lets an empty but present one pass; a size of 0 passes too.
void check(const platform::DropboxMetadata &metadata) {
    if (metadata.size < 0) {
        failure("negative size");
    }
    if (metadata.tag == platform::DropboxMetadata::Tag::file && metadata.rev.isNull()) {
        failure("a file without revision");
    }
}

} // namespace

// Each reader gets the same bytes whatever the others made of them, so a refusal by one never ends
// the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using Decoder = platform::DropboxResponseDecoder;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto page = Decoder::listFolderResult(bytes)) {
        if (page->cursor.isEmpty()) {
            failure("a page without cursor");
        }
        for (const platform::DropboxMetadata &entry : page->entries) {
            check(entry);
        }
    }
    // A missing back-off and one of 0 are both accepted.
    if (const auto poll = Decoder::longpollResult(bytes); poll && poll->backoff && *poll->backoff < 0) {
        failure("negative back-off");
    }
    // The braced list is built first, so all three readers have run before the first result is
    // checked.
    for (const auto &metadata : {Decoder::uploadResult(bytes), Decoder::deleteResult(bytes), Decoder::downloadResult(bytes)}) {
        if (metadata) {
            check(*metadata);
        }
    }
    if (const auto error = Decoder::routeError(bytes)) {
        if (error->routeTags().isEmpty()) {
            failure("a route error without tag");
        }
        (void)error->isReset();
        (void)error->isWriteConflict();
        (void)error->isLookupNotFoundOrNotFile();
        (void)error->description();
    }
    // The same body is read under each status; the description is built only to show that it does
    // not crash.
    for (const int status : {400, 401, 429, 503}) {
        (void)Decoder::statusError(status, bytes).description();
    }
    (void)Decoder::retryAfter(bytes, bytes);
    if (const auto answer = Decoder::tokenAnswer(bytes); answer && answer->accessToken.isEmpty()) {
        failure("a token answer without token");
    }
    (void)Decoder::oauthError(bytes);
    return 0;
}
