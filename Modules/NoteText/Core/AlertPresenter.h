#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace ondrix {

/// One modal warning: a message, an informative text and its buttons, the
/// first meaning yes.
struct ONDRIX_NOTE_TEXT_EXPORT AlertRequest {
    QString message;
    QString information;
    QStringList buttons;
};

/// Shows application-modal alerts for the library and the programs: message
/// boxes on screen, a script in tests. The framework draws no windows; the
/// program hands it a presenter.
class ONDRIX_NOTE_TEXT_EXPORT AlertPresenter {
public:
    virtual ~AlertPresenter();
    /// Shows the alert and waits for the answer: the index of the button
    /// the user chose. Anything else (the alert was closed another way)
    /// counts as the second button, the cautious answer.
    virtual int runModal(const AlertRequest &alert) = 0;
    /// Shows the alert and calls `completionHandler` with the answer once
    /// the user has chosen. Callers invoke it on the main queue; a presenter
    /// with windows answers on it too. By default it runs the alert modally.
    virtual void present(const AlertRequest &alert, std::function<void(int chosenButton)> completionHandler);
};

} // namespace ondrix
