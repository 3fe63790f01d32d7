#pragma once
// Shared by the fuzz targets over note text: an input reader and makers of
// characters, attribute values and attributed text of the system's own names.
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <cstdlib>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace fuzzinput {

using namespace ondrix;

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_position >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_position++]; }
    int below(int bound) { return bound <= 0 ? 0 : byte() % bound; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
};

inline QString someText(Input &input) {
    // Carriage returns and lone surrogates too: editors and pasteboards hand
    // over whatever they hold.
    static const QString alphabet = QStringLiteral(
        "ab xyz019#@\\*_~`[]()-=:.,!?\n\r\t\u2028\u2029\uFFFC\u2014\u00e9\U0001F600"
        "ONDRIX-INSERTION-POINT date reminder remind star http://x.io ") + QChar(0xD83D) + QChar(0xDE00);
    QString text;
    const int length = input.below(24);
    for (int index = 0; index < length; ++index) {
        const int pick = input.below(int(alphabet.size()));
        text.append(alphabet.at(pick));
    }
    return text;
}

inline QVariant someValue(Input &input) {
    CalendarManagerReminder reminder;
    const InlineMetadata::AttachmentInfo info(QStringLiteral("A"), QStringLiteral("B"), someText(input), std::nullopt,
                                              Attachment::allDisplayStyles().at(input.below(4)),
                                              Attachment::DisplaySize::small, input.below(2), std::nullopt, 7);
    switch (input.below(14)) {
    case 0: return true;
    case 1: return qint64(input.byte()) - 100;
    case 2: return someText(input);
    case 3: return QVariantMap{{QStringLiteral("name"), someText(input)}, {QStringLiteral("identifier"), someText(input)}};
    case 4: return InlineMetadata::tag(someText(input), someText(input), QStringLiteral("T")).stringAttributeValue().value();
    case 5: return InlineMetadata::person(someText(input), QStringLiteral("P"), std::nullopt).stringAttributeValue().value();
    case 6: return InlineMetadata::attachment(info).stringAttributeValue().value();
    case 7: return InlineMetadata::reminder(reminder, QStringLiteral("R")).stringAttributeValue().value();
    case 8: return InlineMetadata::horizontalRule(QStringLiteral("H")).stringAttributeValue().value();
    case 9: return QVariantMap{{QStringLiteral("indentationLevel"), quint64(input.byte()) << (input.below(64))}};
    case 10: return QByteArray(someText(input).toUtf8());
    case 11: return platform::identityValue(std::make_shared<platform::TextAttachment>());
    case 12: return double(input.byte()) / 3.0;
    default: return QVariantList{someText(input), true};
    }
}

inline QString someKey(Input &input) {
    static const QList<QString> keys = [] {
        QList<QString> all = orvex::attributedStringKeys(InlineMetadata::allKeys());
        all += orvex::attributedStringKeys(ParagraphStyle::allAttributeKeys());
        all += InlineStyles::allAttributeNames();
        all << WidgetAttributeName::widgetType << WidgetAttributeName::widgetData
            << WidgetAttributeName::widgetIdentifier << platform::TextAttributeName::attachment
            << QStringLiteral("LinksNotUsedInGenericStyles");
        return all;
    }();
    return keys.at(input.below(int(keys.size())));
}

inline platform::AttributedString someAttributedText(Input &input) {
    platform::MutableAttributedString text;
    const int runs = input.below(8);
    for (int run = 0; run < runs; ++run) {
        platform::Attributes attributes;
        const int count = input.below(4);
        for (int index = 0; index < count; ++index) {
            const QString key = someKey(input);
            if (key == WidgetAttributeName::widgetType)
                attributes.insert(key, input.below(2) ? QStringLiteral("horizontalRule") : QStringLiteral("table"));
            else
                attributes.insert(key, someValue(input));
        }
        text.append(platform::AttributedString(someText(input), attributes));
    }
    return text;
}

inline void checkWellFormed(const platform::AttributedString &text) {
    // Every run lies inside the text and the runs cover it without gaps.
    qsizetype covered = 0;
    for (const platform::AttributeRun &run : text.runs()) {
        if (run.range.location != covered || run.range.length <= 0)
            std::abort();
        covered = run.range.end();
    }
    if (covered != text.length())
        std::abort();
}

} // namespace fuzzinput
