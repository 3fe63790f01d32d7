/*
 * Checks which messages a logger writes, what an entry looks like, and how its level and file are
 * chosen. The fixture's tests log into a scratch file and read it back as lines, with standard
 * error captured meanwhile. The tests outside the fixture use no file: they look up level names,
 * build loggers under different environment values, or go through the shared logger, whose level
 * has to be put back afterwards.
 */
#include "OrvexFoundation/Logging/Logger.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"

using orvex::Logger;
using Level = orvex::Logger::Level;

namespace {

// A logger writing into a scratch file; standard error is captured so the
// test output stays readable.
class LoggerTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(logger.setLogFilePath(scratch.filePath(QStringLiteral("log.txt"))));
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override { ::testing::internal::GetCapturedStderr(); }

    // Reads the file while the logger is still alive, so it counts on entries reaching the file as
    // they are logged and not at closing.
    QStringList lines() const {
        QFile file(scratch.filePath(QStringLiteral("log.txt")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // A file that ends in a line break splits into one empty piece too many: "a\nb\n" gives
        // "a", "b" and "". Dropping it makes the size equal the number of lines, and gives an
        // empty list for an empty file.
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    // Declared before the logger because members are destroyed in reverse order: the folder
    // outlives the logger that writes into it.
    testsupport::ScratchFolder scratch;
    Logger logger;
};

} // namespace

TEST_F(LoggerTests, MessagesBelowTheLevelAreNeverBuilt) {
    const Level levels[] = {Level::trace, Level::verbose, Level::info, Level::warning, Level::error};
    for (const Level threshold : levels) {
        logger.setLevel(threshold);
        for (const Level level : levels) {
            int built = 0;
            // The text is passed as a callable, so the logger can test the level first and skip
            // the work of building it. The counter shows whether the callable ran.
            logger.log(level, [&] { ++built; return QStringLiteral("text"); }, std::nullopt,
                       orvex::SourceLocation::current());
            // Relies on the levels being ordered from trace up to error. The threshold itself is
            // logged: at warning, both warning and error are built.
            EXPECT_EQ(built, level >= threshold ? 1 : 0)
                << Logger::name(level).toStdString() << " at threshold " << Logger::name(threshold).toStdString();
        }
    }
    // 5 + 4 + 3 + 2 + 1 entries reached the file.
    EXPECT_EQ(lines().size(), 15);
}

TEST_F(LoggerTests, EachLevelFunctionLogsAtItsOwnLevel) {
    // Warning as the threshold splits the five functions into three that must stay silent and two
    // that must write.
    logger.setLevel(Level::warning);
    int built = 0;
    const auto message = [&] { ++built; return QStringLiteral("m"); };
    logger.trace(message);
    logger.verbose(message);
    logger.info(message);
    EXPECT_EQ(built, 0);
    logger.warning(message);
    logger.error(message);
    EXPECT_EQ(built, 2);
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].contains(QLatin1String(" WARNING m ")));
    EXPECT_TRUE(written[1].contains(QLatin1String(" ERROR m ")));
}

TEST_F(LoggerTests, EntryNamesTheCallersFileLineFunctionAndChannel) {
    logger.error(QStringLiteral("Could not open"), Logger::Channel(QStringLiteral("uiDatabase")));
    // Gives the line of the call just above, so the two lines have to stay next to each other.
    const int line = __LINE__ - 1;
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].contains(QLatin1String(" ERROR [uiDatabase] Could not open ("))) << written[0].toStdString();
    EXPECT_TRUE(written[0].contains(QStringLiteral("LoggerTests.cpp:%1 ").arg(line))) << written[0].toStdString();
    // GoogleTest turns the body of a test into a method called TestBody, which is thus the calling
    // function's name.
    EXPECT_TRUE(written[0].contains(QLatin1String("TestBody"))) << written[0].toStdString();
}

TEST_F(LoggerTests, EntriesGoToStandardErrorToo) {
    logger.warning("to both");
    // Fetching the captured text also ends the capture. It is started again straight away because
    // TearDown expects one to end.
    const QString captured = QString::fromStdString(::testing::internal::GetCapturedStderr());
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(captured.contains(QLatin1String("WARNING to both"))) << captured.toStdString();
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(LoggerTests, MessageLinesCannotForgeEntries) {
    logger.error(QStringLiteral("title\n2030-01-01T00:00:00.000Z ERROR forged\r\nend"));
    const QStringList written = lines();
    // The message holds "\n" and "\r\n", and the latter counts as a single break, so one entry
    // makes three lines and not four.
    ASSERT_EQ(written.size(), 3);
    // Lines after the first are indented by four spaces. An entry's own first line isn't, so text
    // that looks like a timestamp can't pass for a new entry.
    EXPECT_TRUE(written[1].startsWith(QLatin1String("    2030-01-01")));
    EXPECT_TRUE(written[2].startsWith(QLatin1String("    end")));
}

// A message that took in a whole note or store change once made a log line
// of 40 MB. Whatever the level, an entry keeps the start of the message and
// says how much it left out; a character is never cut in half.
TEST_F(LoggerTests, AnOverlongMessageIsCutAndSaysHowMuchWasLeftOut) {
    logger.setLevel(Level::trace);
    const qsizetype limit = Logger::maximumMessageLength;
    // One character for the reader but two UTF-16 units, and lengths here are counted in units.
    const QString emoji = QStringLiteral("\U0001F600");
    // In the last case the emoji's first unit is number limit and its second is limit + 1. Cutting
    // at the limit would split it, so the whole emoji goes: 2 units plus the 4 of "tail" make 6
    // left out.
    const struct {
        const char *name;
        QString message;
        qsizetype leftOut;
    } cases[] = {
        {"at the limit", QString(limit, u'a'), 0},
        {"one over", QString(limit + 1, u'b'), 1},
        {"a note's worth", QString(4'000'000, u'c'), 4'000'000 - limit},
        {"a pair across the limit", QString(limit - 1, u'd') + emoji + QStringLiteral("tail"), 6},
    };
    for (const Level level : {Level::trace, Level::error}) {
        for (const auto &c : cases)
            logger.log(level, c.message, std::nullopt, orvex::SourceLocation::current());
    }
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2 * qsizetype(std::size(cases)));
    for (qsizetype index = 0; index < written.size(); ++index) {
        // Lines come in the order logged, the cases at trace and then again at error. With four
        // cases, index 5 is 5 % 4 = 1, "one over" at the error level.
        const auto &c = cases[index % qsizetype(std::size(cases))];
        SCOPED_TRACE(c.name);
        const QString &line = written.at(index);
        // The 200 leaves room for what surrounds the message: time, level, the note on what was
        // left out, and the source location.
        EXPECT_LT(line.size(), limit + 200);
        if (c.leftOut == 0) {
            EXPECT_TRUE(line.contains(c.message));
            EXPECT_FALSE(line.contains(QLatin1String("left out")));
        } else {
            // Tests limit - 1 characters because that holds for both kinds of cut: a plain one
            // keeps limit units, one that spares a pair keeps one fewer.
            EXPECT_TRUE(line.contains(c.message.left(limit - 1)));
            EXPECT_TRUE(line.contains(QStringLiteral("… (%1 more characters left out)").arg(c.leftOut))) << line.right(120).toStdString();
            // Half a surrogate pair can't be written as UTF-8; it would come back as the
            // replacement character U+FFFD.
            EXPECT_FALSE(line.contains(QChar(0xFFFD))) << "no half character";
        }
    }
}

TEST_F(LoggerTests, ConcurrentEntriesStayWhole) {
    logger.setLevel(Level::trace);
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    // Each worker logs 200 entries through the same logger while the others do so too, so 800
    // lines are expected. Lost or merged entries change that number.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i)
                logger.info([&] { return QStringLiteral("worker %1 entry %2 end").arg(t).arg(i); });
        });
    // The workers have to finish before the file is read, and a std::thread destroyed while still
    // joinable ends the program.
    for (auto &worker : workers)
        worker.join();
    const QStringList written = lines();
    ASSERT_EQ(written.size(), threads * perThread);
    // The message's last word and the source location must follow each other directly, which fails
    // if another thread's text got in between.
    for (const QString &line : written)
        EXPECT_TRUE(line.contains(QLatin1String(" end (LoggerTests.cpp:"))) << line.toStdString();
}

TEST_F(LoggerTests, UnopenableLogFileIsRefusedAndTheOldOneKept) {
    // The folders on this path don't exist and aren't created for the log. The failed call must
    // leave the earlier path in use, whereas nullopt switches the file off and counts as success.
    EXPECT_FALSE(logger.setLogFilePath(scratch.filePath(QStringLiteral("missing/folder/log.txt"))));
    EXPECT_EQ(logger.logFilePath(), scratch.filePath(QStringLiteral("log.txt")));
    EXPECT_TRUE(logger.setLogFilePath(std::nullopt));
    EXPECT_EQ(logger.logFilePath(), std::nullopt);
}

TEST(LoggerLevelTests, LevelsAreNamedCaseInsensitively) {
    // Only letter case is forgiven: the short form "warn", an empty text and the number "3" name
    // no level.
    const struct { const char *text; std::optional<Level> level; } cases[] = {
        {"trace", Level::trace}, {"Verbose", Level::verbose}, {"INFO", Level::info},
        {"warning", Level::warning}, {"error", Level::error}, {"warn", std::nullopt},
        {"", std::nullopt}, {"3", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Logger::levelNamed(QString::fromUtf8(c.text)), c.level) << c.text;
}

TEST(LoggerLevelTests, EnvironmentSetsTheStartingLevel) {
    testsupport::ScopedEnvironmentVariable variable("ONDRIX_LOG_LEVEL", QString());
    const struct { const char *value; Level level; } cases[] = {
        {"verbose", Level::verbose}, {" error ", Level::error}, {"nonsense", Level::info}, {"", Level::info},
    };
    ::testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        variable.set(QString::fromUtf8(c.value));
        // The constructor reads the variable, so the logger is built after the value is set.
        // Spaces around a name are ignored, and an unknown or empty value gives info.
        const Logger logger;
        EXPECT_EQ(logger.level(), c.level) << c.value;
    }
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(complaints.find("nonsense"), std::string::npos);
}

TEST(LoggerMacroTests, MacroArgumentIsEvaluatedOnlyWhenLogged) {
    Logger &log = orvex::Log();
    // The shared logger lives on after this test, so its level is kept here and put back before
    // the expectations are checked.
    const Level saved = log.level();
    int evaluated = 0;
    // Counts how often a macro's argument is evaluated. If the macros evaluated it regardless of
    // level, the count would end at 3 and not 1.
    const auto describe = [&] { ++evaluated; return QStringLiteral("state"); };

    ::testing::internal::CaptureStderr();
    log.setLevel(Level::info);
    ORVEX_LOG_TRACE(QStringLiteral("trace: ") + describe());
    ORVEX_LOG_VERBOSE(QStringLiteral("verbose: ") + describe());
    EXPECT_EQ(evaluated, 0);
    ORVEX_LOG_WARNING(QStringLiteral("warning: %1 %2").arg(describe(), QStringLiteral("two")));
    const int line = __LINE__ - 1;
    const std::string output = ::testing::internal::GetCapturedStderr();
    log.setLevel(saved);

    EXPECT_EQ(evaluated, 1);
    EXPECT_NE(output.find("WARNING warning: state two"), std::string::npos) << output;
    EXPECT_NE(output.find("LoggerTests.cpp:" + std::to_string(line)), std::string::npos) << output;
}
