/*
 * Turns a note's property dictionary into plain storable values and back. Writing walks maps and
 * lists to any depth and swaps attributed texts for archive bytes; reading restores only the
 * `content` of each entry under `paragraphs`, and checks the shape on the way. Building a
 * `Section` goes through the same reading step first. Standard exceptions on either path end in an
 * empty optional.
 */
#include "OndrixMacEditor/TextEditor/SectionTextPasteboardPayload.h"

#include "Models/Section.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix::SectionTextPasteboardPayload {

namespace {

const QString payloadParagraphsKey = QStringLiteral("paragraphs");
const QString payloadContentKey = QStringLiteral("content");

/// Attributed texts anywhere in the value become their archives.
QVariant payloadStorableValue(const QVariant &value) {
    // Tested before the switch, whose default branch would pass an attributed text through
    // unchanged.
    if (const std::optional<platform::AttributedString> text = platform::attributedStringValue(value))
        return platform::KeyedArchive::archivedData(QVariant::fromValue(*text));
    switch (value.metaType().id()) {
    case QMetaType::QVariantMap: {
        QVariantMap result;
        const QVariantMap map = value.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            result.insert(entry.key(), payloadStorableValue(entry.value()));
        return result;
    }
    case QMetaType::QVariantList: {
        QVariantList result;
        for (const QVariant &element : value.toList())
            result.append(payloadStorableValue(element));
        return result;
    }
    default: return value;
    }
}

} // namespace

std::optional<QVariant> propertyList(const QVariantMap &sectionDictionary) {
    // One text that cannot be archived fails the whole dictionary, not just its own entry.
    try {
        return payloadStorableValue(sectionDictionary);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QVariantMap> sectionDictionary(const QVariant &propertyList) {
    // The exact type is required: a hash, which `toMap` could convert, is refused.
    if (propertyList.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap dictionary = propertyList.toMap();
    const auto paragraphs = dictionary.constFind(payloadParagraphsKey);
    // A note without paragraphs is valid and comes back as it is.
    if (paragraphs == dictionary.cend())
        return dictionary;
    if (paragraphs->metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    // The list is rebuilt aside and put back only when each entry has passed. With three
    // paragraphs and an unreadable second one the answer is none, not the other two.
    QVariantList read;
    for (const QVariant &element : paragraphs->toList()) {
        if (element.metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
        QVariantMap paragraph = element.toMap();
        const auto content = paragraph.constFind(payloadContentKey);
        // A paragraph without `content` is kept as it stands.
        if (content != paragraph.cend()) {
            if (content->metaType().id() != QMetaType::QByteArray)
                return std::nullopt;
            QVariant text;
            try {
                text = platform::KeyedArchive::unarchivedObject(content->toByteArray());
            } catch (const std::exception &) {
                return std::nullopt;
            }
            // Bytes can be a readable archive and still hold something other than an attributed
            // text.
            if (!platform::attributedStringValue(text))
                return std::nullopt;
            paragraph.insert(payloadContentKey, text);
        }
        read.append(paragraph);
    }
    dictionary.insert(payloadParagraphsKey, read);
    return dictionary;
}

std::optional<Section> section(const QVariant &propertyList) {
    const std::optional<QVariantMap> dictionary = sectionDictionary(propertyList);
    if (!dictionary)
        return std::nullopt;
    // A dictionary of the right shape can still be refused when the note is made from it.
    try {
        return Section::withPropertyDictionary(*dictionary);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace ondrix::SectionTextPasteboardPayload
