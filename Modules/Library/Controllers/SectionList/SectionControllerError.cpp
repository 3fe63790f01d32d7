/*
 * Builds the error's base from the case number and a message naming the note, then moves the
 * identifier into its member.
 */
#include "Controllers/SectionList/SectionControllerError.h"

namespace ondrix {

SectionControllerError::SectionControllerError(Case errorCase, QString sectionIdentifier)
    : orvex::Error(QStringLiteral("SectionControllerError"), int(errorCase),
                   QStringLiteral("The note ") + sectionIdentifier + QStringLiteral(" has no store identifier")),
      m_case(errorCase), m_sectionIdentifier(std::move(sectionIdentifier)) {}

} // namespace ondrix
