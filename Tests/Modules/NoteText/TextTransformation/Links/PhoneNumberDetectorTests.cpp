#include <gtest/gtest.h>
#include "Models/InlineStyle.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "TextTransformation/Links/PhoneNumberDetector.h"

using namespace ondrix;
using namespace transformertest;
using platform::MutableAttributedString;
using platform::Range;

TEST(PhoneNumberDetectorTests, FindsValidNumbersWhereTheyAreWritten) {
    const QString text = QStringLiteral("Ré \U0001F600 call 650-253-0000, or +1 (650) 253-0000; not 555-123-4567 or 12");
    const QList<DetectedLink> found = PhoneNumberDetector::phoneNumbers(text, "US");
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(text.mid(found.at(0).range.location, found.at(0).range.length), "650-253-0000");
    EXPECT_EQ(found.at(1).url, "+1 (650) 253-0000");
    EXPECT_EQ(text.mid(found.at(1).range.location, found.at(1).range.length), "+1 (650) 253-0000");
    // A lone surrogate before a number does not shift it.
    const QString broken = QString(QChar(0xD83D)) + " 650-253-0000";
    ASSERT_EQ(PhoneNumberDetector::phoneNumbers(broken, "US").size(), 1);
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers(broken, "US").at(0).range, Range(2, 12));
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers("030 12345678", "DE").size(), 1);
}

TEST(PhoneNumberDetectorTests, NumbersBecomeTelephoneLinksUnlessWrittenWithSpaces) {
    ScratchEnvironment environment; // en_US
    EXPECT_EQ(PhoneNumberDetector::currentRegion(), "US");
    MutableAttributedString text("Call 650-253-0000 or +1 650 253 0000 or `650-253-0000`");
    text.addAttribute(rawValue(InlineStyle::fixedWidth), true, Range(text.length() - 13, 13));
    const QList<Range> marked = detectPhoneNumbers(text);
    ASSERT_EQ(marked, QList<Range>{Range(5, 12)});
    EXPECT_EQ(text.attribute(platform::TextAttributeName::link, 5), "tel:650-253-0000");
    EXPECT_FALSE(text.attribute(platform::TextAttributeName::link, 25).isValid());
    EXPECT_FALSE(text.attribute(platform::TextAttributeName::link, text.length() - 5).isValid());
    MutableAttributedString none("no numbers here");
    EXPECT_TRUE(detectPhoneNumbers(none).isEmpty());
}
