/*
 * Turns a word into one option-set member and splits a combined set back into its single members.
 */
#include "Models/DocumentParts.h"

namespace ondrix {

std::optional<DocumentParts> DocumentParts::fromStringValue(const QString &stringValue) {
    const QString word = stringValue.toLower();
    // The word is already lower case here, so "Section" and "SECTION" both reach this chain.
    if (word == QLatin1String("document"))
        return document;
    if (word == QLatin1String("section"))
        return sections;
    if (word == QLatin1String("paragraph"))
        return paragraphs;
    if (word == QLatin1String("person"))
        return people;
    if (word == QLatin1String("tag"))
        return tags;
    if (word == QLatin1String("attachment"))
        return attachments;
    return std::nullopt;
}

QList<DocumentParts> DocumentParts::individualParts() const {
    QList<DocumentParts> parts;
    // Raw value 12 gives paragraphs (4), then people (8); bits above 32 match nothing and are
    // dropped.
    for (const DocumentParts member : {document, sections, paragraphs, tags, people, attachments}) {
        if (contains(member))
            parts.append(member);
    }
    return parts;
}

} // namespace ondrix
