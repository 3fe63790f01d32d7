/*
 * Gives the transformer tests their common setup: plain style sheets, transform contexts, text
 * with metadata on it, and a one-call read-back from the editor's text to the note. readBack
 * attaches a context to the transformer before running it, and by default each call gets a new
 * one, so no results leak between calls. ScratchEnvironment replaces process-wide settings for as
 * long as it lives, so tests using it must not overlap within one process.
 */
#pragma once
#include <memory>
#include <ostream>
#include "Models/InlineMetadata.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"

// Lets failure messages name the case with `<< text`.
QT_BEGIN_NAMESPACE
inline std::ostream &operator<<(std::ostream &stream, const QString &text) {
    // Being in QString's own namespace, the overload is found by argument-dependent lookup from
    // inside gtest's templates.
    return stream << text.toStdString();
}
QT_END_NAMESPACE

namespace transformertest {

inline std::shared_ptr<ondrix::GenericSectionStyleSheet> genericSheet() {
    return std::make_shared<ondrix::GenericSectionStyleSheet>();
}

/// A fresh context with the flags a test asks for.
inline std::shared_ptr<ondrix::TransformContext> context(bool parseMarkdown = true, bool textWasDeleted = false) {
    auto context = std::make_shared<ondrix::TransformContext>();
    // The flags are changed on a copy and set back whole, so flags not named here keep their
    // defaults.
    ondrix::TransformContext::BehaviorFlags flags = context->behaviorFlags();
    flags.parseMarkdown = parseMarkdown;
    flags.textWasDeleted = textWasDeleted;
    context->setBehaviorFlags(flags);
    return context;
}

/// Preference values held in memory, for a context of its own.
class MemoryTransformPreferences final : public ondrix::TransformPreferences {
public:
    [[nodiscard]] QVariant value(const QString &key) const override { return values.value(key); }
    [[nodiscard]] std::optional<bool> boolValue(const QString &key) const override {
        const QVariant found = values.value(key);
        // Nothing is converted: a stored string "true" or number 1 gives nullopt, just like a
        // missing key.
        return found.typeId() == QMetaType::Bool ? std::optional<bool>(found.toBool()) : std::nullopt;
    }
    void setValue(const QVariant &value, const QString &key) override {
        // Storing an invalid QVariant removes the key, so a later lookup finds nothing.
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
    }
    QVariantMap values;
};

/// Runs one transformer back towards the note and returns the style it left.
inline ondrix::ParagraphStyle readBack(ondrix::ParagraphAttributeTransformer &transformer,
                                       platform::MutableAttributedString &text,
                                       const std::shared_ptr<ondrix::TransformContext> &pass = context(),
                                       ondrix::ParagraphStyle style = ondrix::ParagraphStyle::body(0)) {
    transformer.setTransformContext(pass);
    transformer.transformFromView(text, style);
    // style is this function's own copy, which the transformer may have changed; returning it is
    // how the caller sees that.
    return style;
}

/// One run of text carrying one metadata value.
inline platform::AttributedString withMetadata(const QString &text, const ondrix::InlineMetadata &metadata) {
    platform::MutableAttributedString string(text);
    // Empty text has no character to carry metadata, so the metadata is dropped.
    if (!text.isEmpty())
        ondrix::addInlineMetadata(string, metadata, string.wholeRange());
    return string;
}

} // namespace transformertest

#include <QUuid>
#include "LibraryManager/Preferences/Preferences.h"
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestSupport.h"

namespace transformertest {

/// The shared preferences in a scratch folder, and a fixed present moment,
/// zone and locale, for the length of a test.
class ScratchEnvironment {
public:
    explicit ScratchEnvironment(platform::Date now = platform::Date::withTimeIntervalSince1970(1797249600.0)) // 2026-12-14 12:00 UTC
        : m_containersRoot("ONDRIX_GROUP_CONTAINERS_ROOT", m_folder.path()),
          m_previousSuite(ondrix::Preferences::sharedSuiteName()) {
        // A new UUID for each object keeps preferences written by one test out of the next. The
        // earlier name was already saved in the initialiser list.
        ondrix::Preferences::setSharedSuiteName("group.org.ondrix.tests.richtext." +
                                                QUuid::createUuid().toString(QUuid::WithoutBraces));
        platform::Date::setNowProvider([now] { return now; });
        platform::TimeZone::setDefault(platform::TimeZone::gmt());
        platform::Locale::setCurrent(platform::Locale("en_US"));
    }
    ~ScratchEnvironment() {
        // Clock, zone and locale are cleared rather than returned to earlier overrides; only the
        // suite name is remembered. Nested objects would therefore lose the outer one's settings.
        platform::Date::setNowProvider({});
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
        ondrix::Preferences::setSharedSuiteName(m_previousSuite);
    }

private:
    // Must stay declared before the variable below, whose value is this folder's path: members are
    // built in this order and destroyed in reverse.
    testsupport::ScratchFolder m_folder;
    testsupport::ScopedEnvironmentVariable m_containersRoot;
    QString m_previousSuite;
};

} // namespace transformertest
