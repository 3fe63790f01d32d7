#pragma once
#include "OndrixShareKitExport.h"
#include <QLabel>

namespace ondrix {

/// A one-line label for text of any length: it shows the start of the text
/// on one line, cut with "…" where it does not fit, and cuts again whenever
/// its width changes. Line breaks and tabs show as spaces; only the start of
/// a long text is ever measured.
class ONDRIX_SHARE_KIT_EXPORT ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    /// The text as given; `text()` is what is shown.
    [[nodiscard]] const QString &fullText() const { return m_fullText; }
    void setFullText(const QString &text);

    /// The one line shown for `text` before it is cut to a width: at most
    /// `maximumShownLength` characters, never half a character.
    [[nodiscard]] static QString oneLine(const QString &text);
    static constexpr qsizetype maximumShownLength = 512;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
    QString m_line;
};

} // namespace ondrix
