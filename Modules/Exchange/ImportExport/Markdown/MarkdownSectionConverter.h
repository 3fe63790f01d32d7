#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/SectionConverters.h"

namespace platform {
class MutableAttributedString;
}

namespace ondrix {

/// Notes as Markdown and Markdown as notes, in one dialect that reads back
/// what it writes: a "# title -- date" header, one line per paragraph with
/// list, checklist, heading and quote markers, tab-indented code, inline
/// markers, and a "---" rule between notes. Nothing in the note text is
/// escaped. A converter keeps no state between conversions.
class ONDRIX_EXCHANGE_EXPORT MarkdownSectionConverter : public SectionToStringConverter,
                                 public SectionsToStringConverter,
                                 public StringToSectionConverter,
                                 public StringToSectionsConverter,
                                 public SectionToDataConverter,
                                 public SectionsToDataConverter,
                                 public DataToSectionConverter,
                                 public DataToSectionsConverter {
public:
    MarkdownSectionConverter() = default;
    ~MarkdownSectionConverter() override;

    /// Whether reading makes a leading level-1 heading the note's title
    /// (and its dates); writing ignores it.
    bool allowedToUseFirstHeadingAsTitle = true;

    QString convert(const Section &section) override;
    QString convert(const QList<Section> &sections) override;
    Section convert(const QString &string) override;
    /// Splits at paragraphs that read "---" (three or more hyphens).
    QList<Section> sections(const QString &string) override;
    /// The same, taking the text: a text without rules is then read without
    /// the caller's whole copy of it held beside the reading's own.
    QList<Section> sections(QString &&string);

    /// The line pass before reading: drops blank lines, "=" underlines and
    /// fence lines, and marks fenced lines, and tab lines after a blank line,
    /// as code (the tab removed).
    virtual void preprocess(platform::MutableAttributedString &string);
    /// Makes the note a regular one and, when allowed, takes a leading
    /// level-1 heading as its title and dates. Dates that cannot be read are
    /// logged and left out.
    virtual Section postProcess(const Section &section);

    using SectionToDataConverter::data;
    using SectionsToDataConverter::data;
    using SectionToDataConverter::fileWrapper;
    using SectionsToDataConverter::fileWrapper;
    using DataToSectionsConverter::sections;

private:
    [[nodiscard]] QList<Section> readSections(QString &string, bool taking);
    /// Reads the text, which it may change: preprocessing, then the note.
    [[nodiscard]] Section read(platform::MutableAttributedString &text);
};

} // namespace ondrix
