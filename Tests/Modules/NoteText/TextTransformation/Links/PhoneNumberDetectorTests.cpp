/*
 * Checks phone number detection in two layers. PhoneNumberDetector finds valid numbers for a given
 * region and reports their ranges, and detectPhoneNumbers uses the current region to mark them in
 * an attributed string as "tel:" links. The actual search is done by an installed platform
 * matcher, which is shared state: the last test swaps it for a recording one and must put the
 * former one back before it ends.
 */
#include <gtest/gtest.h>
#include <QStringList>
#include <memory>
#include "Models/InlineStyle.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Platform/Text/PhoneNumberMatcher.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "TextTransformation/Links/LinkTransformer.h"
#include "TextTransformation/Links/PhoneNumberDetector.h"

using namespace ondrix;
using namespace transformertest;
using platform::MutableAttributedString;
using platform::Range;

// Ranges count UTF-16 units, so the emoji before the numbers takes two places and an offset
// counted in characters or bytes would cut out the wrong text. The region decides how numbers
// without a country code are read.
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
    // The lone surrogate is at 0 and the space at 1, so the number starts at 2 and has 12 units.
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers(broken, "US").at(0).range, Range(2, 12));
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers("030 12345678", "DE").size(), 1);
}

// Of three written numbers only the first becomes a link: the second is separated by spaces, the
// third is in fixed width.
TEST(PhoneNumberDetectorTests, NumbersBecomeTelephoneLinksUnlessWrittenWithSpaces) {
    ScratchEnvironment environment; // en_US
    EXPECT_EQ(PhoneNumberDetector::currentRegion(), "US");
    MutableAttributedString text("Call 650-253-0000 or +1 650 253 0000 or `650-253-0000`");
    // The last 13 units are the 12 of the number and the closing backquote, so the number itself
    // lies wholly in fixed width.
    text.addAttribute(rawValue(InlineStyle::fixedWidth), true, Range(text.length() - 13, 13));
    const QList<Range> marked = detectPhoneNumbers(text);
    // "Call " takes places 0 to 4, hence a start of 5.
    ASSERT_EQ(marked, QList<Range>{Range(5, 12)});
    EXPECT_EQ(text.attribute(platform::TextAttributeName::link, 5), "tel:650-253-0000");
    // Place 25 lies inside the number written with spaces, which begins at 21.
    EXPECT_FALSE(text.attribute(platform::TextAttributeName::link, 25).isValid());
    EXPECT_FALSE(text.attribute(platform::TextAttributeName::link, text.length() - 5).isValid());
    MutableAttributedString none("no numbers here");
    EXPECT_TRUE(detectPhoneNumbers(none).isEmpty());
}

namespace {

/// Records the texts it is asked to search and finds nothing in them.
class PhoneNumberDetectorTestsMatcher final : public platform::PhoneNumberMatcher {
public:
    [[nodiscard]] QList<Match> validNumbers(const QString &text, const QString &) const override {
        searched.append(text);
        return {};
    }
    // Mutable because the search is a const method and still has to record its text.
    mutable QStringList searched;
};

} // namespace

// The matcher (and the libraries it loads) is asked only about text that has
// digits, in whatever script; numbers in other digits are still found.
TEST(PhoneNumberDetectorTests, OnlyTextWithDigitsReachesTheMatcher) {
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers(QStringLiteral("Tel. ６５０-２５３-００００"), "US").size(), 1)
        << "full-width digits";
    const auto matcher = std::make_shared<PhoneNumberDetectorTestsMatcher>();
    // Installing returns the matcher that was in place; it is kept here to be restored at the end.
    const std::shared_ptr<const platform::PhoneNumberMatcher> replaced = platform::PhoneNumberMatcher::install(matcher);
    const struct {
        QString text;
        bool searched;
    } cases[] = {
        {QStringLiteral("milk and bread"), false},
        {QString(), false},
        {QStringLiteral("call 650"), true},
        {QStringLiteral("٦٥٠"), true},                  // Arabic-Indic digits
        {QStringLiteral("\U0001D7CE\U0001D7CF"), true},   // digits beyond the basic plane
    };
    // The result is empty in each case because this matcher finds nothing, so the recorded texts
    // tell whether it was asked. The last case is made of surrogate pairs, which a digit check on
    // single UTF-16 units would miss.
    for (const auto &c : cases) {
        matcher->searched.clear();
        EXPECT_TRUE(PhoneNumberDetector::phoneNumbers(c.text, "US").isEmpty());
        EXPECT_EQ(!matcher->searched.isEmpty(), c.searched) << c.text.toStdString();
    }
    platform::PhoneNumberMatcher::install(nullptr);
    EXPECT_TRUE(PhoneNumberDetector::phoneNumbers(QStringLiteral("650-253-0000"), "US").isEmpty())
        << "without a matcher, text holds no numbers";
    // Without this, later tests in the same process would find no numbers; the line after it
    // confirms that detection works again.
    platform::PhoneNumberMatcher::install(replaced);
    EXPECT_EQ(PhoneNumberDetector::phoneNumbers(QStringLiteral("650-253-0000"), "US").size(), 1);
}
