#pragma once
#include "OrvexFoundationExport.h"
#include <QString>

namespace orvex {

/// Facts about the machine the program runs on.
class ORVEX_FOUNDATION_EXPORT Sysctl {
public:
    /// The machine's model name: the product name its firmware reports
    /// (e.g. "ThinkPad X1 Carbon Gen 9"), else its architecture (e.g.
    /// "x86_64"). Read once per process.
    [[nodiscard]] static QString model();
    /// A text that names this boot of the machine and changes with every
    /// restart (a power cut included); empty when the system does not tell
    /// it. Read once per process.
    [[nodiscard]] static QString bootIdentifier();
};

} // namespace orvex
