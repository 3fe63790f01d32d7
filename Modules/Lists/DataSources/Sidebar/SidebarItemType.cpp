/*
 * Turns a sidebar item type into its stored text and back, and compares types. The factories set a
 * kind together with its value, which is what lets writing and comparing dereference the optional
 * that belongs to the kind. Reading tries the plain names first, then the two prefixes, and
 * answers with no type for other text. It builds its results through the same factories, so a type
 * that was read obeys the same rule.
 */
#include "DataSources/Sidebar/SidebarItemType.h"

#include <QByteArray>
#include <QLatin1String>
#include <array>
#include <utility>
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Values/Json.h"

namespace ondrix {

namespace {

using SidebarItemTypeKind = SidebarItemType::Kind;

// Both directions use this table: a kind left out would be written as "custom" and could not be
// read back. The two kinds with a value stay out because `plain` refuses them. The array size has
// to match the number of entries.
constexpr std::array<std::pair<SidebarItemTypeKind, const char *>, 10> sidebarItemTypePlainNames{{
    {SidebarItemTypeKind::header, "header"},
    {SidebarItemTypeKind::searchAll, "searchAll"},
    {SidebarItemTypeKind::scratchPad, "scratchPad"},
    {SidebarItemTypeKind::toDo, "toDo"},
    {SidebarItemTypeKind::trash, "trash"},
    {SidebarItemTypeKind::smartOverview, "smartOverview"},
    {SidebarItemTypeKind::category, "category"},
    {SidebarItemTypeKind::document, "document"},
    {SidebarItemTypeKind::archive, "archive"},
    {SidebarItemTypeKind::custom, "custom"},
}};

const QString sidebarItemTypeOverviewPrefix = QStringLiteral("overview:");
const QString sidebarItemTypeDateOverviewPrefix = QStringLiteral("dateOverview:");

} // namespace

SidebarItemType SidebarItemType::plain(Kind kind) {
    // A type of these kinds without its value would make `rawValue` dereference an empty optional.
    if (kind == Kind::overview || kind == Kind::dateOverview)
        orvex::fatalError(QStringLiteral("A sidebar item type with a value needs its value"));
    SidebarItemType type;
    type.m_kind = kind;
    return type;
}

SidebarItemType SidebarItemType::overview(SectionType sectionType) {
    SidebarItemType type;
    type.m_kind = Kind::overview;
    type.m_sectionType = sectionType;
    return type;
}

SidebarItemType SidebarItemType::dateOverview(const orvex::DayRange &dayRange) {
    SidebarItemType type;
    type.m_kind = Kind::dateOverview;
    type.m_dayRange = dayRange;
    return type;
}

QString SidebarItemType::rawValue() const {
    switch (m_kind) {
    case Kind::overview:
        // The namespace is spelled out because the member function of the same name hides the free
        // one. A section type whose number is 50 is written as "overview:50".
        return sidebarItemTypeOverviewPrefix + QString::number(ondrix::rawValue(*m_sectionType));
    case Kind::dateOverview: {
        // The reader takes the text after the prefix as strict Base64, so that
        // is what is written: a written date overview reads back equal.
        const QByteArray json = platform::writeJson(m_dayRange->propertyDictionary());
        return sidebarItemTypeDateOverviewPrefix + QString::fromLatin1(json.toBase64());
    }
    default:
        for (const auto &[kind, name] : sidebarItemTypePlainNames)
            if (kind == m_kind)
                return QLatin1String(name);
    }
    return QStringLiteral("custom");
}

std::optional<SidebarItemType> SidebarItemType::fromRawValue(const QString &rawValue) {
    for (const auto &[kind, name] : sidebarItemTypePlainNames)
        if (rawValue == QLatin1String(name))
            return plain(kind);
    if (rawValue.startsWith(sidebarItemTypeOverviewPrefix)) {
        // A decimal 16-bit integer and nothing else: no spaces around it.
        const QString digits = rawValue.mid(sidebarItemTypeOverviewPrefix.size());
        // `toShort` ignores surrounding whitespace, so it is ruled out here: "overview: 50" leaves
        // " 50", which differs from its trimmed form and is refused.
        if (digits.isEmpty() || digits.trimmed() != digits)
            return std::nullopt;
        bool ok = false;
        const qint16 number = digits.toShort(&ok, 10);
        // Text that is no number and numbers outside -32768 to 32767 end here, so "overview:40000"
        // is no type.
        if (!ok)
            return std::nullopt;
        const auto sectionType = ondrix::fromRawValue(std::type_identity<SectionType>{}, number);
        if (!sectionType)
            return std::nullopt;
        return overview(*sectionType);
    }
    if (rawValue.startsWith(sidebarItemTypeDateOverviewPrefix)) {
        const QByteArray base64 = rawValue.mid(sidebarItemTypeDateOverviewPrefix.size()).toLatin1();
        // Without the abort option Qt skips invalid characters and decodes the rest. Characters
        // outside Latin-1 have already become question marks, which are not in the Base64
        // alphabet, so they fail here too. Empty text decodes without an error and needs the check
        // of its own below.
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || base64.isEmpty())
            return std::nullopt;
        // Parsing the JSON and building the day range both stand inside the try, so a standard
        // exception from either means no type instead of reaching the caller.
        try {
            const QVariantMap dictionary = platform::readJsonObject(*decoded);
            return dateOverview(orvex::DayRange::withPropertyDictionary(dictionary));
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool operator==(const SidebarItemType &a, const SidebarItemType &b) {
    if (a.m_kind != b.m_kind)
        return false;
    if (a.m_kind == SidebarItemType::Kind::overview)
        return a.m_sectionType == b.m_sectionType;
    if (a.m_kind == SidebarItemType::Kind::dateOverview)
        return *a.m_dayRange == *b.m_dayRange;
    return true;
}

} // namespace ondrix
