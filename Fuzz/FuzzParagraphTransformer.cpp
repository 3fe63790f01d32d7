// Arbitrary attributed text through the paragraph transformer chain, both
// ways. The input picks the characters (markup characters over-represented),
// the runs, and for each run attributes of the system's own names (inline
// metadata, paragraph and inline styles, widget attributes) with values
// that are well-formed or not. The text is read back into a paragraph, that
// paragraph is shown and read back again, and the result shown once more:
// nothing may crash, and every step must leave well-formed text.
#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Models/CalendarManagerReminder.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

using namespace ondrix;

namespace {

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

QString someText(Input &input) {
    static const QString alphabet = QStringLiteral(
        "ab xyz019#@\\*_~`[]()-=:.,!?\n\t\u2028\u2029\uFFFC\u2014\u00e9\U0001F600"
        "ONDRIX-INSERTION-POINT date reminder remind star http://x.io ");
    QString text;
    const int length = input.below(24);
    for (int index = 0; index < length; ++index) {
        const int pick = input.below(int(alphabet.size()));
        text.append(alphabet.at(pick));
    }
    return text;
}

QVariant someValue(Input &input) {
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

QString someKey(Input &input) {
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

platform::AttributedString someAttributedText(Input &input) {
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

void checkWellFormed(const platform::AttributedString &text) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input input(data, size);
    const auto sheet = std::make_shared<GenericSectionStyleSheet>();
    const auto context = std::make_shared<TransformContext>();
    TransformContext::BehaviorFlags flags = context->behaviorFlags();
    flags.parseMarkdown = input.below(4) != 0;
    flags.textWasDeleted = input.below(4) == 0;
    flags.scheduleMarkdownReminders = input.below(2);
    context->setBehaviorFlags(flags);

    const platform::AttributedString typed = someAttributedText(input);
    ParagraphTransformer reader(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    reader.setTransformContext(context);
    const Paragraph paragraph = reader.transformFromView(typed);
    checkWellFormed(paragraph.contentText());

    const QList<Paragraph> preceding{paragraph, paragraph};
    ParagraphTransformer writer(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    const platform::MutableAttributedString view =
        writer.transformToView(paragraph, std::span<const Paragraph>(preceding.constData(), preceding.size()));
    checkWellFormed(view);
    ParagraphTransformer again(sheet, ParagraphTransformer::defaultAttributeTransformers(sheet));
    const Paragraph back = again.transformFromView(view);
    checkWellFormed(back.contentText());
    checkWellFormed(writer.transformToView(back, {}));
    return 0;
}
