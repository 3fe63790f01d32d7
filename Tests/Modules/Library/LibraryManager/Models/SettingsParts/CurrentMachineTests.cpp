/*
 * Checks how facts about the running computer are obtained. The parser for shell-style assignments
 * is tested on a fixed text, while the live values differ between machines and are held only to
 * general rules.
 */
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(CurrentMachineTests, ReadsShellStyleAssignments) {
    // The raw string needs a delimiter of its own, because the closing parenthesis and quote after
    // bookworm would end a plain one.
    const QByteArray osRelease = R"text(# comment
NAME="Debian GNU/Linux"
VERSION_ID=12
PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
QUOTED='single "quoted" text'
ESCAPED="say \"hi\" \\ \$HOME"
UNCLOSED="no end
EMPTY=
BLANKED=first second
  INDENTED="yes"
=orphan
REPEATED=one
REPEATED=two
)text";
    // Quotes are removed, and backslash escapes within double quotes are resolved. An unquoted
    // value ends at the first blank, indentation is ignored, and the last of several assignments
    // wins. EMPTY is present but empty, whereas an unclosed quote counts as no value. An empty key
    // doesn't find the line that starts with an equals sign.
    const struct {
        const char *key;
        std::optional<QString> expected;
    } cases[] = {
        {"PRETTY_NAME", QStringLiteral("Debian GNU/Linux 12 (bookworm)")},
        {"VERSION_ID", QStringLiteral("12")},
        {"QUOTED", QStringLiteral("single \"quoted\" text")},
        {"ESCAPED", QStringLiteral("say \"hi\" \\ $HOME")},
        {"UNCLOSED", std::nullopt},
        {"EMPTY", QString()},
        {"BLANKED", QStringLiteral("first")},
        {"INDENTED", QStringLiteral("yes")},
        {"REPEATED", QStringLiteral("two")},
        {"NAME", QStringLiteral("Debian GNU/Linux")},
        {"name", std::nullopt},
        {"MISSING", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CurrentMachine::assignedValue(osRelease, QString::fromUtf8(c.key)), c.expected) << c.key;
}

TEST(CurrentMachineTests, ThisMachineDescribesItself) {
    EXPECT_FALSE(CurrentMachine::model().isEmpty());
    EXPECT_FALSE(CurrentMachine::operatingSystemVersionString().isEmpty());
    // A machine may report no computer name, which is accepted; a name that is present must hold
    // text.
    if (const std::optional<QString> name = CurrentMachine::computerName()) {
        EXPECT_FALSE(name->isEmpty());
    }
    // Trimming must change nothing, so a full name comes without blanks at either end. It may be
    // absent too.
    if (const std::optional<QString> fullName = CurrentMachine::fullUserName()) {
        EXPECT_EQ(*fullName, fullName->trimmed());
    }
}
