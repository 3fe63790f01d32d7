#pragma once
#include "OndrixMacEditorExport.h"
#include <QLabel>

namespace ondrix {

/// A label that never takes part in hit testing: clicks reach what lies beneath.
class ONDRIX_MAC_EDITOR_EXPORT ClickTransparentTextField : public QLabel {
    Q_OBJECT
public:
    explicit ClickTransparentTextField(QWidget *parent = nullptr) : QLabel(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace ondrix
