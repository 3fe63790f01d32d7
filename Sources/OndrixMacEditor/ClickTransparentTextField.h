#pragma once
#include <QLabel>

namespace ondrix {

/// A label that never takes part in hit testing: clicks reach what lies beneath.
class ClickTransparentTextField : public QLabel {
    Q_OBJECT
public:
    explicit ClickTransparentTextField(QWidget *parent = nullptr) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace ondrix
