/*
 * Builds the three kinds of root configuration: `custom` stores the URLs it is given unchecked,
 * while the other two carry just their kind and leave every root empty for the library manager to
 * find.
 */
#include "LibraryManager/RootsConfiguration.h"

namespace ondrix {

RootsConfiguration RootsConfiguration::custom(const QUrl &privateRoot, const QUrl &sharedRoot,
                                              const std::optional<QUrl> &migration) {
    RootsConfiguration configuration(Kind::custom);
    configuration.m_privateRoot = privateRoot;
    configuration.m_sharedRoot = sharedRoot;
    configuration.m_migrationRoot = migration;
    return configuration;
}

RootsConfiguration RootsConfiguration::application() {
    return RootsConfiguration(Kind::application);
}

RootsConfiguration RootsConfiguration::extension() {
    return RootsConfiguration(Kind::extension);
}

} // namespace ondrix
