/*
 * Checks that an attachment's file name is cut down to its last component, with both slash and
 * backslash as separators, and refused when nothing usable remains.
 */
#include "Automation/AttachmentFilename.h"
#include "Support/TestSupport.h"

TEST(AttachmentFilenameTests, OnlyTheLastComponentOfAUsableNameIsKept) {
    // The row with a null character is joined from parts because a plain literal would end there.
    const struct { QString name; std::optional<QString> expected; } cases[] = {
        {"photo.jpg", QString("photo.jpg")},
        {"../../.config/autostart/x.desktop", QString("x.desktop")},
        {"/etc/passwd", QString("passwd")},
        {"..\\..\\evil.bat", QString("evil.bat")},
        {".hidden", QString(".hidden")},
        {"a..b", QString("a..b")},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"/", std::nullopt},
        {"dir/", std::nullopt},
        {"dir/..", std::nullopt},
        {QString("a") + QChar(u'\0') + "b", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ondrix::safeAttachmentFilename(c.name), c.expected) << c.name.toStdString();
}
