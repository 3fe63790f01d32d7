/*
 * Checks that the reported model is the product name the firmware exposes through sysfs, with its
 * whitespace simplified, or the machine field of uname when that file cannot be opened or holds
 * only blanks.
 */
#include "OrvexFoundation/Core/Sysctl.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include "Support/TestSupport.h"

TEST(SysctlTests, ModelIsTheFirmwareProductNameElseTheArchitecture) {
    QFile productName(QStringLiteral("/sys/class/dmi/id/product_name"));
    QString expected;
    if (productName.open(QIODevice::ReadOnly))
        expected = QString::fromUtf8(productName.readAll()).simplified();
    if (expected.isEmpty()) {
        utsname names{};
        ASSERT_EQ(uname(&names), 0);
        expected = QString::fromUtf8(names.machine);
    }
    EXPECT_FALSE(orvex::Sysctl::model().isEmpty());
    EXPECT_EQ(orvex::Sysctl::model(), expected);
    EXPECT_FALSE(orvex::Sysctl::model().contains(QLatin1Char('\n')));
}
