/*
 * Models a file extension as a raw text plus a case flag, and derives its accepted spellings from
 * the two. Matching goes through the variant list, while equality and hashing fold case by
 * themselves, so the three must be changed together. The named constants and the Markdown family
 * are built with the one-argument constructor and are therefore not case-sensitive.
 */
#include "ImportExport/PathExtension.h"

#include <QHashFunctions>

namespace ondrix {

PathExtension::PathExtension(QString rawValue) : m_rawValue(std::move(rawValue)) {}

PathExtension::PathExtension(QString rawValue, bool caseSensitive)
    : m_rawValue(std::move(rawValue)), m_caseSensitive(caseSensitive) {}

// A value without letters, such as "123", has equal lower and upper forms and is listed twice.
QStringList PathExtension::allVariants() const {
    if (m_caseSensitive)
        return {m_rawValue};
    return {m_rawValue.toLower(), m_rawValue.toUpper()};
}

// The comparison itself is exact, because the variants already hold the permitted spellings: "md"
// accepts "md" and "MD" but not "Md".
bool PathExtension::matches(const QString &extension) const {
    return allVariants().contains(extension, Qt::CaseSensitive);
}

QStringList PathExtension::allVariants(const QList<PathExtension> &extensions) {
    QStringList variants;
    for (const PathExtension &extension : extensions)
        variants += extension.allVariants();
    return variants;
}

bool operator==(const PathExtension &lhs, const PathExtension &rhs) {
    if (lhs.m_caseSensitive != rhs.m_caseSensitive)
        return false;
    // Two insensitive values that differ only in case yield the same variants, so they count as
    // equal.
    return lhs.m_caseSensitive ? lhs.m_rawValue == rhs.m_rawValue : lhs.m_rawValue.toLower() == rhs.m_rawValue.toLower();
}

size_t qHash(const PathExtension &extension, size_t seed) {
    // Folding case keeps the rule that equal values hash alike: "md" and "MD" may be equal and
    // must share a hash. A case-sensitive "md" shares it too, which is only a collision, since
    // equality also compares the flag.
    return qHash(extension.rawValue().toLower(), seed);
}

const PathExtension PathExtension::ondrix(QStringLiteral("ondrix"));
const PathExtension PathExtension::json(QStringLiteral("json"));
const PathExtension PathExtension::pdf(QStringLiteral("pdf"));
const PathExtension PathExtension::mdown(QStringLiteral("mdown"));
const PathExtension PathExtension::markdown(QStringLiteral("markdown"));
const PathExtension PathExtension::mkdn(QStringLiteral("mkdn"));
const PathExtension PathExtension::md(QStringLiteral("md"));
const PathExtension PathExtension::mkd(QStringLiteral("mkd"));
const PathExtension PathExtension::mdwn(QStringLiteral("mdwn"));
const PathExtension PathExtension::mdtxt(QStringLiteral("mdtxt"));
const PathExtension PathExtension::mdtext(QStringLiteral("mdtext"));
const PathExtension PathExtension::txt(QStringLiteral("txt"));
const PathExtension PathExtension::text(QStringLiteral("text"));
const PathExtension PathExtension::rmd(QStringLiteral("Rmd"));
const PathExtension PathExtension::zip(QStringLiteral("zip"));
const PathExtension PathExtension::evernote(QStringLiteral("enex"));
const PathExtension PathExtension::rtf(QStringLiteral("rtf"));
const PathExtension PathExtension::rtfd(QStringLiteral("rtfd"));
const PathExtension PathExtension::doc(QStringLiteral("doc"));

const QList<PathExtension> &PathExtension::allMarkdown() {
    // Built from its texts, not from the members above, so a caller during
    // another file's static initialisation gets the whole family.
    static const QList<PathExtension> family = [] {
        // Runs once, on the first call; later callers get a reference to the same list.
        QList<PathExtension> list;
        for (const char *raw : {"mdown", "markdown", "mkdn", "md", "mkd", "mdwn", "mdtxt", "mdtext", "txt", "text", "Rmd"})
            list.append(PathExtension(QString::fromLatin1(raw)));
        return list;
    }();
    return family;
}

} // namespace ondrix
