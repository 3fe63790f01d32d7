#pragma once
#include <QString>
#include <QStringList>

namespace ondrix {

/// One modal warning: a message, an informative text and its buttons, the
/// first meaning yes.
struct AlertRequest {
    QString message;
    QString information;
    QStringList buttons;
};

/// Runs modal alerts for the share controller: message boxes on screen, a
/// script in tests.
class AlertPresenter {
public:
    virtual ~AlertPresenter();
    /// The index of the button the user chose; anything else (the alert was
    /// closed another way) counts as the second button, the cautious answer.
    virtual int runModal(const AlertRequest &alert) = 0;
};

} // namespace ondrix
