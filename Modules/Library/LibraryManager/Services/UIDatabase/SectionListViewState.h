#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include "Platform/Core/Range.h"

namespace ondrix {

/// Where a note list was scrolled to: the note whose row is at the top of
/// the visible area and that row's offset from the top, in points.
class ONDRIX_LIBRARY_EXPORT SectionListScrollLocation {
public:
    SectionListScrollLocation() = default;
    SectionListScrollLocation(QString topSectionIdentifier, double offsetFromTopOfVisibleRect)
        : m_topSectionIdentifier(std::move(topSectionIdentifier)), m_offset(offsetFromTopOfVisibleRect) {}
    static SectionListScrollLocation withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &topSectionIdentifier() const { return m_topSectionIdentifier; }
    void setTopSectionIdentifier(const QString &identifier) { m_topSectionIdentifier = identifier; }
    [[nodiscard]] double offsetFromTopOfVisibleRect() const { return m_offset; }
    void setOffsetFromTopOfVisibleRect(double offset) { m_offset = offset; }

    /// "topSectionIdentifier", "offsetFromTopOfVisibleRect".
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Entries of another kind are left as they were.
    void setPropertyValues(const QVariantMap &dictionary);

    /// Offsets compare exactly: a list scrolled by any amount is elsewhere.
    friend bool operator==(const SectionListScrollLocation &, const SectionListScrollLocation &) = default;

private:
    QString m_topSectionIdentifier;
    double m_offset = 0;
};

/// A selected note, and whether the selection lies in its text.
class ONDRIX_LIBRARY_EXPORT SelectedSectionViewState {
public:
    SelectedSectionViewState() = default;
    SelectedSectionViewState(QString sectionIdentifier, bool textIsSelected)
        : m_sectionIdentifier(std::move(sectionIdentifier)), m_textIsSelected(textIsSelected) {}
    static SelectedSectionViewState withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &sectionIdentifier() const { return m_sectionIdentifier; }
    void setSectionIdentifier(const QString &identifier) { m_sectionIdentifier = identifier; }
    [[nodiscard]] bool textIsSelected() const { return m_textIsSelected; }
    void setTextIsSelected(bool textIsSelected) { m_textIsSelected = textIsSelected; }

    /// "sectionIdentifier", "textIsSelected".
    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    friend bool operator==(const SelectedSectionViewState &, const SelectedSectionViewState &) = default;

private:
    QString m_sectionIdentifier;
    bool m_textIsSelected = false;
};

/// Hashes the note only: one note may be in a set twice, with and without
/// its text selected.
ONDRIX_LIBRARY_EXPORT size_t qHash(const SelectedSectionViewState &state, size_t seed = 0);

/// The selected range in the text of one note.
struct ONDRIX_LIBRARY_EXPORT SectionTextSelectionState {
    QString sectionIdentifier;
    platform::Range textSelectionRange;
    friend bool operator==(const SectionTextSelectionState &, const SectionTextSelectionState &) = default;
};

/// How a window's note list looked for one sidebar item: scroll position,
/// selected notes, and the text selection in the note being edited, now and
/// when its edit began. Stored in the history, the view-state cache and the
/// UI database, so the keys are a stored format; dictionaries read from
/// there are not trusted: entries of the wrong shape read as absent.
class ONDRIX_LIBRARY_EXPORT SectionListViewState {
public:
    SectionListViewState() = default;
    SectionListViewState(std::optional<SectionListScrollLocation> scrollLocation,
                         QList<SelectedSectionViewState> selectionStates,
                         std::optional<SectionTextSelectionState> textSelectionState,
                         std::optional<SectionTextSelectionState> textSelectionStateWhenBeginningEdit);
    static SectionListViewState withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const std::optional<SectionListScrollLocation> &scrollLocation() const { return m_scrollLocation; }
    void setScrollLocation(const std::optional<SectionListScrollLocation> &location) { m_scrollLocation = location; }

    /// A set kept in the order members were first added, so that the
    /// identifiers come out the same way every time.
    [[nodiscard]] const QList<SelectedSectionViewState> &selectedSectionViewStates() const {
        return m_selectedSectionViewStates;
    }
    /// Equal members are kept once.
    void setSelectedSectionViewStates(const QList<SelectedSectionViewState> &states);
    [[nodiscard]] QStringList selectedSectionIdentifiers() const;

    [[nodiscard]] const std::optional<SectionTextSelectionState> &sectionTextSelectionState() const {
        return m_sectionTextSelectionState;
    }
    void setSectionTextSelectionState(const std::optional<SectionTextSelectionState> &state) {
        m_sectionTextSelectionState = state;
    }
    [[nodiscard]] const std::optional<SectionTextSelectionState> &sectionTextSelectionStateWhenBeginningEdit() const {
        return m_sectionTextSelectionStateWhenBeginningEdit;
    }
    void setSectionTextSelectionStateWhenBeginningEdit(const std::optional<SectionTextSelectionState> &state) {
        m_sectionTextSelectionStateWhenBeginningEdit = state;
    }

    /// "scrollLocation", "selectedSectionViewStates",
    /// "textEditingSectionIdentifier", "textEditingSelectionRange",
    /// "textEditingSelectionRangeBeginningEdit"; absent parts are left out.
    /// The beginning-of-edit selection is stored without a note of its own
    /// and reads back in the note of the current text selection.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// Scroll locations and the sets of selected notes; the text selections
    /// take no part.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const SectionListViewState &, const SectionListViewState &);

private:
    std::optional<SectionListScrollLocation> m_scrollLocation;
    QList<SelectedSectionViewState> m_selectedSectionViewStates;
    std::optional<SectionTextSelectionState> m_sectionTextSelectionState;
    std::optional<SectionTextSelectionState> m_sectionTextSelectionStateWhenBeginningEdit;
};

} // namespace ondrix
