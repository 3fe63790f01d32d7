#include "Sources/Window/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace ondrix {

ElidingLabel::ElidingLabel(QWidget *parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidingLabel::oneLine(const QString &text) {
    qsizetype length = std::min(text.size(), maximumShownLength);
    // A character outside the basic plane is two code units: keep both or neither.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    QString line = text.left(length);
    for (QChar &character : line)
        if (character == u'\n' || character == u'\r' || character == u'\t' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    line = line.simplified();
    // What was cut off before measuring still shows as cut.
    if (length < text.size())
        line += QChar(0x2026);
    return line;
}

void ElidingLabel::setFullText(const QString &text) {
    m_fullText = text;
    m_line = oneLine(text);
    elide();
}

QSize ElidingLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(std::min(metrics.horizontalAdvance(m_line), 400), metrics.height());
}

QSize ElidingLabel::minimumSizeHint() const { return QSize(0, QFontMetrics(font()).height()); }

void ElidingLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidingLabel::elide() {
    const int width = contentsRect().width();
    const QString shown = width > 0 ? fontMetrics().elidedText(m_line, Qt::ElideRight, width) : m_line;
    if (shown != text())
        setText(shown);
}

} // namespace ondrix
