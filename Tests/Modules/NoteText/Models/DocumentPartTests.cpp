/*
 * Checks what the record types have in common: the concepts they satisfy, the identifiers they are
 * given, the quoting of text lists and equality when a priority is NaN. Identifiers get the most
 * attention, because records are told apart by them. They are drawn in a loop, in a forked child
 * and on several threads, and must differ every time.
 */
#include "Models/DocumentPart.h"

#include <QRegularExpression>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Models/Section.h"
#include "OrvexFoundation/Merging/ListMerge.h"
#include "OrvexFoundation/Merging/Obsoletable.h"
#include "Support/TestSupport.h"

using namespace ondrix;

// These are checked at compile time, so a type that loses a required operation stops the build
// here and not deep inside a merge template.
static_assert(DocumentPart<Section> && DocumentPart<Paragraph> && DocumentPart<Tag> && DocumentPart<Person> &&
              DocumentPart<Attachment>);
static_assert(orvex::ListMergeable<Paragraph> && orvex::ListMergeable<Tag> && orvex::ListMergeable<Person> &&
              orvex::ListMergeable<Attachment>);
static_assert(orvex::Obsoletable<Section> && orvex::Mergable<Section>);
static_assert(orvex::Prioritizable<Section> && orvex::Prioritizable<Paragraph>);

TEST(DocumentPartTests, NewIdentifiersAreUpperCaseUUIDTexts) {
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString identifier = newRecordIdentifier();
        EXPECT_TRUE(form.match(identifier).hasMatch()) << identifier.toStdString();
        seen.insert(identifier);
    }
    EXPECT_EQ(seen.size(), 100);
}

// Identifiers come from random bytes drawn a few kilobytes at a time: many
// of them, beyond one draw, must still be distinct random UUIDs.
TEST(DocumentPartTests, ManyNewIdentifiersAreDistinctRandomUUIDs) {
    QSet<QString> seen;
    // 2000 UUIDs of 16 bytes need about 32,000 random bytes, far more than one draw supplies, so
    // the refill is crossed several times.
    for (int i = 0; i < 2000; ++i) {
        const QString identifier = newRecordIdentifier();
        const QUuid uuid(identifier);
        ASSERT_EQ(uuid.version(), QUuid::Random) << identifier.toStdString();
        ASSERT_EQ(uuid.variant(), QUuid::DCE) << identifier.toStdString();
        // QUuid writes lower case, so the text is raised before comparing. A match shows that the
        // identifier is the plain form without braces.
        ASSERT_EQ(uuid.toString(QUuid::WithoutBraces).toUpper(), identifier);
        seen.insert(identifier);
    }
    EXPECT_EQ(seen.size(), 2000);
}

// A child process starts with a copy of its parent's unused random bytes;
// it must not hand out the identifiers the parent hands out next.
TEST(DocumentPartTests, AForkedProcessDrawsIdentifiersOfItsOwn) {
    (void)newRecordIdentifier();   // the parent has bytes left over
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    // From here both processes hold the same memory, including the random bytes that are left
    // over.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QByteArray identifier = newRecordIdentifier().toLatin1();
        const ssize_t written = write(channel[1], identifier.constData(), size_t(identifier.size()));
        // _exit() ends the child at once. Returning would let it carry on with the remaining tests
        // and report results a second time.
        _exit(written == identifier.size() ? 0 : 1);
    }
    // The parent must close its own writing end. Otherwise read() would wait forever if the child
    // ended without writing.
    close(channel[1]);
    char buffer[64] = {};
    const ssize_t read = ::read(channel[0], buffer, sizeof buffer - 1);
    close(channel[0]);
    int status = 0;
    // Waiting also clears the ended child from the process table.
    waitpid(child, &status, 0);
    ASSERT_EQ(read, 36);
    // This is the parent's first draw after the fork, the very one a child with copied bytes would
    // have repeated.
    EXPECT_NE(QString::fromLatin1(buffer, 36), newRecordIdentifier());
}

// Threads draw from bytes of their own: none hands out another's identifier.
TEST(RecordIdentifierThreadTests, IdentifiersDrawnOnSeveralThreadsAreDistinct) {
    constexpr int threads = 4, each = 1500;
    // The vector gets its full size before the threads start, and each thread appends to its own
    // list, so no lock is needed. The lists are read only after every join.
    std::vector<QStringList> drawn(threads);
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread)
        workers.emplace_back([&drawn, thread] {
            for (int i = 0; i < each; ++i)
                drawn[size_t(thread)].append(newRecordIdentifier());
        });
    for (std::thread &worker : workers)
        worker.join();
    QSet<QString> seen;
    for (const QStringList &list : drawn)
        seen.unite(QSet<QString>(list.cbegin(), list.cend()));
    // 4 threads with 1500 each make 6000. A set drops duplicates, so one repeated identifier would
    // lower the count.
    EXPECT_EQ(seen.size(), threads * each);
}

TEST(DocumentPartTests, TextListsAreQuotedAndEscaped) {
    EXPECT_EQ(describedTextList({}), "[]");
    EXPECT_EQ(describedTextList({"a", "b"}), "[\"a\", \"b\"]");
    // Quotes and backslashes each get a backslash in front, so the end of an entry stays
    // unambiguous.
    EXPECT_EQ(describedTextList({"say \"hi\"", "back\\slash"}), "[\"say \\\"hi\\\"\", \"back\\\\slash\"]");
}

TEST(DocumentPartTests, RecordsWithNaNPrioritiesEqualTheirCopies) {
    Paragraph paragraph;
    // NaN is unequal to itself under the plain float comparison, so a record holding one would
    // differ from its own copy unless equality treats it specially.
    paragraph.setPriority(std::nanf(""));
    Section section;
    section.setPriority(std::nanf(""));
    section.setParagraphs({paragraph});
    // Going through the dictionary gives separate storage, so the equality below has to compare
    // the priorities themselves, in the section and in its nested paragraph.
    const Section copy = Section::withPropertyDictionary(section.propertyDictionary());
    EXPECT_FALSE(copy.sharesStorage(section));
    EXPECT_EQ(copy, section);
    EXPECT_FALSE(copy < section);
    EXPECT_FALSE(section < copy);
}
