/*
 * Converts the view state of a section list to and from a property dictionary, and defines when
 * two such states are equal. Writing nests the dictionaries of the scroll location and the
 * selected sections inside that of the list. Reading starts from a default object and applies the
 * dictionary through `setPropertyValues`, with small helpers that check the type of each entry
 * before it is used. Selected sections pass through `setSelectedSectionViewStates` on construction
 * and on reading, and both equality and the stored list rely on the absence of duplicates it
 * ensures.
 */
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <cmath>
#include "OrvexFoundation/Text/RangeUtilities.h"

namespace ondrix {

namespace {

// Writing and reading share these constants. With a changed key, entries stored under the old one
// would read as absent.
const QString topSectionIdentifierKey = QStringLiteral("topSectionIdentifier");
const QString offsetKey = QStringLiteral("offsetFromTopOfVisibleRect");
const QString sectionIdentifierKey = QStringLiteral("sectionIdentifier");
const QString textIsSelectedKey = QStringLiteral("textIsSelected");
const QString scrollLocationKey = QStringLiteral("scrollLocation");
const QString selectedStatesKey = QStringLiteral("selectedSectionViewStates");
const QString textEditingIdentifierKey = QStringLiteral("textEditingSectionIdentifier");
const QString textEditingRangeKey = QStringLiteral("textEditingSelectionRange");
const QString textEditingRangeBeginningEditKey = QStringLiteral("textEditingSelectionRangeBeginningEdit");

std::optional<QString> stringEntry(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    // Tests the exact type instead of converting, because `toString` would turn a number such as 5
    // into "5" and accept it as an identifier.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Offsets that are not finite numbers cannot be scrolled to and would make
// a view state unequal to itself; they read as absent.
std::optional<double> numberEntry(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return value.toDouble();
    // Whole numbers are accepted too, so an offset held as the integer 12 reads as 12.0. Integers
    // are always finite and need no check.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<platform::Range> rangeEntry(const QVariantMap &dictionary, const QString &key) {
    // Absent when the entry is not a string or when its text does not parse as a range.
    const std::optional<QString> text = stringEntry(dictionary, key);
    return text ? orvex::rangeFromString(*text) : std::nullopt;
}

} // namespace

SectionListScrollLocation SectionListScrollLocation::withPropertyDictionary(const QVariantMap &dictionary) {
    // Entries that are missing or of the wrong type leave the defaults in place: an empty
    // identifier and offset 0.
    SectionListScrollLocation location;
    location.setPropertyValues(dictionary);
    return location;
}

QVariantMap SectionListScrollLocation::propertyDictionary() const {
    return {{topSectionIdentifierKey, m_topSectionIdentifier}, {offsetKey, m_offset}};
}

void SectionListScrollLocation::setPropertyValues(const QVariantMap &dictionary) {
    if (const auto identifier = stringEntry(dictionary, topSectionIdentifierKey))
        m_topSectionIdentifier = *identifier;
    if (const auto offset = numberEntry(dictionary, offsetKey))
        m_offset = *offset;
}

SelectedSectionViewState SelectedSectionViewState::withPropertyDictionary(const QVariantMap &dictionary) {
    SelectedSectionViewState state;
    state.setPropertyValues(dictionary);
    return state;
}

QVariantMap SelectedSectionViewState::propertyDictionary() const {
    return {{sectionIdentifierKey, m_sectionIdentifier}, {textIsSelectedKey, m_textIsSelected}};
}

void SelectedSectionViewState::setPropertyValues(const QVariantMap &dictionary) {
    if (const auto identifier = stringEntry(dictionary, sectionIdentifierKey))
        m_sectionIdentifier = *identifier;
    const QVariant textIsSelected = dictionary.value(textIsSelectedKey);
    // Only a real boolean counts; a string "true" or the number 1 leaves the flag as it was.
    if (textIsSelected.typeId() == QMetaType::Bool)
        m_textIsSelected = textIsSelected.toBool();
}

// Agrees with `==`, as `QSet` requires, since equal states have equal identifiers. States
// differing only in `textIsSelected` share a hash and are told apart by `==`.
size_t qHash(const SelectedSectionViewState &state, size_t seed) { return qHash(state.sectionIdentifier(), seed); }

SectionListViewState::SectionListViewState(std::optional<SectionListScrollLocation> scrollLocation,
                                           QList<SelectedSectionViewState> selectionStates,
                                           std::optional<SectionTextSelectionState> textSelectionState,
                                           std::optional<SectionTextSelectionState> textSelectionStateWhenBeginningEdit)
    : m_scrollLocation(std::move(scrollLocation)), m_sectionTextSelectionState(std::move(textSelectionState)),
      m_sectionTextSelectionStateWhenBeginningEdit(std::move(textSelectionStateWhenBeginningEdit)) {
    // Goes through the setter rather than the initializer list so that duplicates are dropped here
    // too.
    setSelectedSectionViewStates(selectionStates);
}

SectionListViewState SectionListViewState::withPropertyDictionary(const QVariantMap &dictionary) {
    SectionListViewState state;
    state.setPropertyValues(dictionary);
    return state;
}

void SectionListViewState::setSelectedSectionViewStates(const QList<SelectedSectionViewState> &states) {
    m_selectedSectionViewStates.clear();
    // The set only answers whether a state was seen; the list keeps the order. For example, A, B,
    // A and then A with its text selected gives A, B, A with text selected.
    QSet<SelectedSectionViewState> seen;
    for (const SelectedSectionViewState &state : states) {
        if (!seen.contains(state)) {
            seen.insert(state);
            m_selectedSectionViewStates.append(state);
        }
    }
}

// An identifier appears twice when its section is selected both with and without its text, because
// those are two distinct members.
QStringList SectionListViewState::selectedSectionIdentifiers() const {
    QStringList identifiers;
    identifiers.reserve(m_selectedSectionViewStates.size());
    for (const SelectedSectionViewState &state : m_selectedSectionViewStates)
        identifiers.append(state.sectionIdentifier());
    return identifiers;
}

QVariantMap SectionListViewState::propertyDictionary() const {
    QVariantMap dictionary;
    if (m_scrollLocation)
        dictionary.insert(scrollLocationKey, m_scrollLocation->propertyDictionary());
    QVariantList states;
    for (const SelectedSectionViewState &state : m_selectedSectionViewStates)
        states.append(state.propertyDictionary());
    // Written even when empty, unlike the optional parts around it.
    dictionary.insert(selectedStatesKey, states);
    if (m_sectionTextSelectionState) {
        dictionary.insert(textEditingIdentifierKey, m_sectionTextSelectionState->sectionIdentifier);
        dictionary.insert(textEditingRangeKey, orvex::stringValue(m_sectionTextSelectionState->textSelectionRange));
    }
    // Only the range is written. The identifier comes from the current text selection above, so
    // without that selection this range has no section to be read back into.
    if (m_sectionTextSelectionStateWhenBeginningEdit)
        dictionary.insert(textEditingRangeBeginningEditKey,
                          orvex::stringValue(m_sectionTextSelectionStateWhenBeginningEdit->textSelectionRange));
    return dictionary;
}

// Replaces the whole state, unlike the scroll location and selected section versions: a part
// missing from the dictionary is cleared, not kept.
void SectionListViewState::setPropertyValues(const QVariantMap &dictionary) {
    const QVariant scrollLocation = dictionary.value(scrollLocationKey);
    if (scrollLocation.typeId() == QMetaType::QVariantMap)
        m_scrollLocation = SectionListScrollLocation::withPropertyDictionary(scrollLocation.toMap());
    else
        m_scrollLocation.reset();

    QList<SelectedSectionViewState> states;
    const QVariant storedStates = dictionary.value(selectedStatesKey);
    if (storedStates.typeId() == QMetaType::QVariantList || storedStates.typeId() == QMetaType::QStringList) {
        for (const QVariant &state : storedStates.toList()) {
            // Skips a malformed element without giving up the rest of the list.
            if (state.typeId() == QMetaType::QVariantMap)
                states.append(SelectedSectionViewState::withPropertyDictionary(state.toMap()));
        }
    }
    // Stored lists may contain duplicates, so they take the same route as any other list.
    setSelectedSectionViewStates(states);

    const std::optional<QString> identifier = stringEntry(dictionary, textEditingIdentifierKey);
    const std::optional<platform::Range> range = rangeEntry(dictionary, textEditingRangeKey);
    const std::optional<platform::Range> rangeBeginningEdit = rangeEntry(dictionary, textEditingRangeBeginningEditKey);
    m_sectionTextSelectionState.reset();
    m_sectionTextSelectionStateWhenBeginningEdit.reset();
    // Each selection needs the shared identifier and its own range, so one range that fails to
    // parse does not discard the other selection.
    if (identifier && range)
        m_sectionTextSelectionState = SectionTextSelectionState{*identifier, *range};
    if (identifier && rangeBeginningEdit)
        m_sectionTextSelectionStateWhenBeginningEdit = SectionTextSelectionState{*identifier, *rangeBeginningEdit};
}

// Order is ignored: A, B equals B, A. The same section with a different `textIsSelected` is a
// different member and makes the states unequal.
bool operator==(const SectionListViewState &a, const SectionListViewState &b) {
    if (a.m_scrollLocation != b.m_scrollLocation)
        return false;
    // Without this test, a state with only A selected would equal one with A and B, as the loop
    // below looks in one direction only.
    if (a.m_selectedSectionViewStates.size() != b.m_selectedSectionViewStates.size())
        return false;
    // Both lists hold each member once, so equal sizes and containment make equal sets.
    const QSet<SelectedSectionViewState> members(b.m_selectedSectionViewStates.cbegin(),
                                                 b.m_selectedSectionViewStates.cend());
    for (const SelectedSectionViewState &state : a.m_selectedSectionViewStates) {
        if (!members.contains(state))
            return false;
    }
    return true;
}

} // namespace ondrix
