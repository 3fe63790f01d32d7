#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace ondrix {

/// For logs: the texts in quotes, in brackets: ["a", "b"].
inline QString quotedList(const QStringList &texts) {
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &text : texts)
        quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

/// For logs: each item's description, quoted as `quotedList` does.
template <typename Item>
QString quotedDescriptions(const QList<Item> &items) {
    QStringList texts;
    texts.reserve(items.size());
    for (const Item &item : items)
        texts.append(item.description());
    return quotedList(texts);
}

} // namespace ondrix
