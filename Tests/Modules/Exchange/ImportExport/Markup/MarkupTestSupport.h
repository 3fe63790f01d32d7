/*
 * Turns parse events, log output and links into plain strings that tests can compare.
 * RecordingClient takes an adaptor's place as receiver and keeps the events in the order they
 * arrive, with running counts beside them. The two functions stand alone: one points the shared
 * logger at a temporary file while a callback runs, the other walks the attributes of a
 * paragraph's text.
 */
#pragma once
#include <QFile>
#include <QStringList>
#include <functional>
#include "ImportExport/Markup/ParserAdaptor.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Values/AttributedString.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Support/TestSupport.h"

namespace markuptests {

/// Writes every event as one line: "<name k=v>", "text:…", "data:…", "</name>".
class RecordingClient : public ondrix::ParserAdaptorClient {
public:
    void start(const QString &elementName, const ondrix::MarkupAttributes &attributes) override {
        QString line = QLatin1Char('<') + elementName;
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value();
        events.append(line + QLatin1Char('>'));
        ++starts;
    }
    void add(const QByteArray &data) override { events.append(QStringLiteral("data:") + QString::fromUtf8(data)); }
    void add(const QString &text) override {
        events.append(QStringLiteral("text:") + text);
        textLength += text.size();
    }
    void end(const QString &elementName) override {
        events.append(QStringLiteral("</") + elementName + QLatin1Char('>'));
        ++ends;
    }

    QStringList events;
    // Sum of the text sizes in UTF-16 code units; data blocks do not add to it.
    qsizetype textLength = 0;
    int starts = 0;
    int ends = 0;
};

/// The text of what the shared logger writes while `work` runs.
inline QString loggedWhile(const std::function<void()> &work) {
    // Declared before the QFile, so the folder is destroyed after the file is closed.
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    orvex::Log().setLogFilePath(path);
    work();
    // Takes the logger off the file before it is read. The path is cleared, not put back to an
    // earlier value.
    orvex::Log().setLogFilePath(std::nullopt);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// The link target over each stretch of a paragraph's text, "" where none.
inline QStringList linkRuns(const ondrix::Paragraph &paragraph) {
    using ondrix::InlineMetadata;
    const QString key = rawValue(InlineMetadata::AttributeKey::link);   // found through its type
    const platform::AttributedString text = paragraph.contentText();
    QStringList runs;
    // Stretches without a link are visited too, with an invalid value. For "see here" linked on
    // "here", the runs are "see =" and "here=" plus the target; a link without a payload shows
    // "?".
    text.enumerateAttribute(key, text.wholeRange(), {}, [&](const QVariant &value, platform::Range range, bool &) {
        const std::optional<InlineMetadata> link =
            value.isValid() ? InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)) : std::nullopt;
        runs.append(text.string().mid(range.location, range.length) + QStringLiteral("=") +
                    (link ? link->linkPayload().value_or(QStringLiteral("?")) : QString()));
    });
    return runs;
}

} // namespace markuptests
