#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarItems.h"

#include <QHash>
#include "LibraryManager/Preferences/TextStylePreferences.h"

namespace ondrix::TouchBarItems {

namespace {

struct TouchBarButtonRow {
    const char *identifier;
    const char *titleKey;
    const char *imageName;  // null: a title button
    const char *action;
    int width;
    int tag;  // -1: none
    TouchBarButtonGroup group;
};

using enum TouchBarButtonGroup;

// The bullet-list button's title and image depend on the preference and are
// filled in by `buttonDescription`.
const TouchBarButtonRow touchBarButtonRows[] = {
    {"decreaseIndentation", "textEditor.touchBarOutdentButton", "touchbarOutdent", "decreaseIndentation:", 45, -1, none},
    {"increaseIndentation", "textEditor.touchBarIndentButton", "touchbarIndent", "increaseIndentation:", 45, -1, none},
    {"changeToBody", "textEditor.touchBarBodyButton", "touchbarBody", "changeToBodyStyleInSelection:", 45, 0, paragraph},
    {"toggleHeading1", "textEditor.touchBarHeadingButton", "touchbarHeading", "toggleHeading1StyleInSelection:", 45, 1,
     paragraph},
    {"toggleHeading2", "textEditor.touchBarSubHeadingButton", "touchbarSubheading", "toggleHeading2StyleInSelection:",
     45, 2, paragraph},
    {"toggleHeading3", "textEditor.touchBarMinorHeadingButton", "touchbarMinorHeading",
     "toggleHeading3StyleInSelection:", 45, 3, paragraph},
    {"toggleHeading4", "textEditor.touchBarMinorSubHeadingButton", "touchbarMinorSubheading",
     "toggleHeading4StyleInSelection:", 45, 4, paragraph},
    {"togglePreformatted", "textEditor.touchBarPreformattedButton", "touchbarPreformatted",
     "togglePreformattedStyleInSelection:", 45, 5, paragraph},
    {"toggleBulletList", nullptr, nullptr, "toggleBulletListInSelection:", 45, 0, list},
    {"toggleNumberList", "textEditor.touchBarNumberListButton", "touchbarNumberList", "toggleNumberedListInSelection:",
     45, 1, list},
    {"toggleChecklist", "textEditor.touchBarChecklistButton", "touchbarChecklist", "toggleChecklistInSelection:", 45, 2,
     list},
    {"toggleBold", "textEditor.touchBarBoldButton", "touchbarBold", "toggleBoldInSelection:", 45, 0, inline_},
    {"toggleItalic", "textEditor.touchBarItalicButton", "touchbarItalic", "toggleItalicInSelection:", 45, 1, inline_},
    {"toggleUnderline", "textEditor.touchBarUnderlineButton", "touchbarUnderline", "toggleUnderlineInSelection:", 45, 2,
     inline_},
    {"toggleFixedWidth", "textEditor.touchBarFixedWidthButton", "touchbarFixedWidth", "toggleFixedWidthInSelection:",
     45, 3, inline_},
    {"toggleStrikethrough", "textEditor.touchBarStrikethroughButton", "touchbarStrikethrough",
     "toggleStrikethroughInSelection:", 45, 4, inline_},
    {"toggleSubscript", "textEditor.touchBarSubscriptButton", "touchbarSubscript", "toggleSubscriptInSelection:", 45, 5,
     inline_},
    {"toggleSuperscript", "textEditor.touchBarSuperscriptButton", "touchbarSuperscript",
     "toggleSuperscriptInSelection:", 45, 6, inline_},
    {"link", "textEditor.touchBarLinkButton", "touchbarLink", "orderFrontLinkPanel:", 45, 100, inline_},
    {"addReminder", "textEditor.touchBarReminderButton", "touchbarReminder", "makeSelectionIntoReminder:", 45, 200,
     inline_},
    {"addTable", "textEditor.touchBarTableButton", "touchbarTable", "makeSelectionIntoTable:", 45, 300, inline_},
    // Both "new" buttons carry the same title key.
    {"newTag", "textEditor.touchBarNewTagButton", nullptr, "makeSelectionIntoTag:", 55, -1, none},
    {"newPerson", "textEditor.touchBarNewTagButton", nullptr, "makeSelectionIntoPerson:", 55, -1, none},
};

} // namespace

const QStringList &allowedIdentifiers() {
    static const QStringList identifiers{
        QStringLiteral("decreaseIndentation"), QStringLiteral("increaseIndentation"), QStringLiteral("changeToBody"),
        QStringLiteral("toggleHeading1"),      QStringLiteral("toggleHeading2"),      QStringLiteral("toggleHeading3"),
        QStringLiteral("toggleHeading4"),      QStringLiteral("togglePreformatted"),  QStringLiteral("toggleBold"),
        QStringLiteral("toggleItalic"),        QStringLiteral("toggleUnderline"),     QStringLiteral("toggleFixedWidth"),
        QStringLiteral("toggleStrikethrough"), QStringLiteral("toggleSubscript"),     QStringLiteral("toggleSuperscript"),
        QStringLiteral("link"),                QStringLiteral("toggleBulletList"),    QStringLiteral("toggleNumberList"),
        QStringLiteral("toggleChecklist"),     QStringLiteral("tagsPopover"),         QStringLiteral("peoplePopover"),
        QStringLiteral("addTable"),            QStringLiteral("addReminder"),         QString::fromLatin1(systemCharacterPicker),
        QString::fromLatin1(systemCandidateList), QString::fromLatin1(systemFlexibleSpace),
    };
    return identifiers;
}

const QStringList &defaultIdentifiers() {
    const QString space = QString::fromLatin1(systemFlexibleSpace);
    static const QStringList identifiers{
        QString::fromLatin1(systemOtherItemsProxy), space, QStringLiteral("toggleHeading1"),
        QStringLiteral("toggleChecklist"), QStringLiteral("toggleNumberList"), QStringLiteral("toggleBulletList"),
        space, QStringLiteral("toggleBold"), QStringLiteral("toggleItalic"),
        space, QStringLiteral("decreaseIndentation"), QStringLiteral("increaseIndentation"),
        space, QStringLiteral("tagsPopover"), QStringLiteral("peoplePopover"),
        QStringLiteral("addReminder"), space, QString::fromLatin1(systemCandidateList),
    };
    return identifiers;
}

const QStringList &tagsPopoverIdentifiers() {
    static const QStringList identifiers{QString::fromLatin1(newTag), QString::fromLatin1(tagScrubber)};
    return identifiers;
}

const QStringList &peoplePopoverIdentifiers() {
    static const QStringList identifiers{QString::fromLatin1(newPerson), QString::fromLatin1(personScrubber)};
    return identifiers;
}

QString bulletListImageName(ListStylePreference listStyle) {
    return listStyle == ListStylePreference::bullet ? QStringLiteral("touchbarBulletList")
                                                    : QStringLiteral("touchbarDashedList");
}

std::optional<TouchBarButtonDescription> buttonDescription(const QString &identifier, ListStylePreference listStyle) {
    static const QHash<QString, const TouchBarButtonRow *> rowsByIdentifier = [] {
        QHash<QString, const TouchBarButtonRow *> rows;
        for (const TouchBarButtonRow &row : touchBarButtonRows)
            rows.insert(QString::fromLatin1(row.identifier), &row);
        return rows;
    }();
    const TouchBarButtonRow *row = rowsByIdentifier.value(identifier);
    if (!row)
        return std::nullopt;
    TouchBarButtonDescription button;
    button.identifier = identifier;
    button.action = QString::fromLatin1(row->action);
    button.width = row->width;
    button.group = row->group;
    if (row->tag >= 0)
        button.tag = row->tag;
    if (identifier == QLatin1String(toggleBulletList)) {
        button.titleKey = listStyle == ListStylePreference::bullet ? QStringLiteral("textEditor.touchBarBulletedListButton")
                                                                 : QStringLiteral("textEditor.touchBarDashedListButton");
        button.imageName = bulletListImageName(listStyle);
    } else {
        button.titleKey = QString::fromLatin1(row->titleKey);
        if (row->imageName)
            button.imageName = QString::fromLatin1(row->imageName);
    }
    return button;
}

} // namespace ondrix::TouchBarItems
