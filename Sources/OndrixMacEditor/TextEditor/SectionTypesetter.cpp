/*
 * Keeps lines from breaking inside tokens, the runs of text that carry the token attribute. One
 * method answers whether a break is allowed at an index, another gives the layout engine a copy of
 * the text with no-break characters inside tokens, and the third relates such a character to the
 * one in the model. Each replacement swaps one UTF-16 unit for one, so an index means the same
 * place in both texts.
 */
#include "OndrixMacEditor/TextEditor/SectionTypesetter.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Tokens/TextToken.h"

namespace ondrix {

namespace {

constexpr char16_t sectionTypesetterNoBreakSpace = 0x00A0;
constexpr char16_t sectionTypesetterNoBreakHyphen = 0x2011;

bool sectionTypesetterIsToken(const platform::AttributedString &text, qsizetype index) {
    return text.attribute(TextToken::attributeName(), index).isValid();
}

} // namespace

bool SectionTypesetter::shouldBreakLineByWord(const platform::AttributedString &text, qsizetype beforeCharacterAt) {
    if (beforeCharacterAt <= 0)
        return true;
    // With a token on characters 3 to 6, a break before 3 or 7 is allowed and one before 4, 5 or 6
    // is refused. Only the attribute's presence is compared, so two tokens that touch are held
    // together as well.
    if (beforeCharacterAt < text.length() && sectionTypesetterIsToken(text, beforeCharacterAt) &&
        sectionTypesetterIsToken(text, beforeCharacterAt - 1))
        return false;
    return true;
}

QString SectionTypesetter::unbreakableTokenText(const platform::AttributedString &text) {
    QString result = text.string();
    text.enumerateAttribute(TextToken::attributeName(), text.wholeRange(), {},
                            [&](const QVariant &value, platform::Range run, bool &) {
                                if (!value.isValid())
                                    return;
                                // The first character may be broken before; only the
                                // characters after it are joined to their predecessor.
                                for (qsizetype index = run.location; index < run.end(); ++index) {
                                    QChar &character = result[index];
                                    if (character == QLatin1Char(' '))
                                        character = QChar(sectionTypesetterNoBreakSpace);
                                    else if (character == QLatin1Char('-'))
                                        character = QChar(sectionTypesetterNoBreakHyphen);
                                }
                            });
    return result;
}

bool SectionTypesetter::laidOutCharacterMatches(QChar laidOut, QChar modelCharacter) {
    if (laidOut == modelCharacter)
        return true;
    // Works one way only: a laid-out no-break space stands for a plain space, but not the reverse.
    return (laidOut.unicode() == sectionTypesetterNoBreakSpace && modelCharacter == QLatin1Char(' ')) ||
           (laidOut.unicode() == sectionTypesetterNoBreakHyphen && modelCharacter == QLatin1Char('-'));
}

} // namespace ondrix
