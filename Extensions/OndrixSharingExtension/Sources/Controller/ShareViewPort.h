#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <optional>
#include "NSItemProvider/DecodedItem.h"
#include "Sources/Controller/SharedItemsStatus.h"

namespace ondrix {

class ScreenSectionStyleSheet;

/// What the share controller shows outside the two editors: the header, the
/// footer, the buttons and the welcome overlay. The window implements it on
/// screen; tests record it.
class ONDRIX_SHARE_KIT_EXPORT ShareViewPort {
public:
    enum class DoneButton { save, done };

    virtual ~ShareViewPort();

    virtual void setHeaderText(const QString &text) = 0;
    virtual void showSharedItemsStatus(const SharedItemsStatus &status) = 0;
    /// The Save/Done button's title and whether the Insert action may run.
    virtual void updateHeaderButtons(DoneButton doneButton, bool doneEnabled) = 0;
    virtual void setInsertEnabled(bool enabled) = 0;
    /// Shows the welcome overlay, or updates it, naming what was shared.
    virtual void showSharingOverlay(const QList<DecodedItem::Category> &sharedCategories) = 0;
    virtual void hideSharingOverlay() = 0;
    [[nodiscard]] virtual bool dotButtonIsOn() const = 0;
    virtual void setDotButtonOn(bool on) = 0;
    /// Ends the editing in progress in the title or body (the window's first
    /// responder is cleared).
    virtual void endEditing() = 0;
    /// Puts the caret at the end of the body and gives the body the focus.
    virtual void moveInsertionPointToEndOfBody() = 0;
    virtual void makeBodyFirstResponder() = 0;
    virtual void makeTitleFirstResponder() {}
    virtual void scrollSelectionToVisible() = 0;
    /// Sets up the title editor for the body's text size: its font, the dot
    /// beside it and the room its first line leaves for the dot.
    virtual void setupTitleTextView(const ScreenSectionStyleSheet &styleSheet) { (void)styleSheet; }
    /// Lays the note's header out again and sets the body's insets from it.
    virtual void updateTextViewInsets() {}
    /// While a save is written: how far it is, from 0 to 1, and the editors
    /// and buttons other than Cancel take no input. None when it has ended.
    virtual void showSaveProgress(std::optional<double> fraction) { (void)fraction; }
    /// While the note the window reopens is read: the editors take no
    /// edits (keys typed into them wait), the body shows no text. On the end
    /// of it the editors take input again, the keys that waited first.
    virtual void showNoteLoading(bool loading) { (void)loading; }
};

} // namespace ondrix
