/*
 * Checks that a Destination joins a project with a note, makes an empty note with its own
 * identifier when none is given, and can be written to a property dictionary and read back as an
 * equal value.
 */
#include "NSItemProvider/Destination.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(DestinationTests, AProjectAloneCarriesAFreshEmptyNote) {
    Document project;
    project.setTitle(QStringLiteral("Project"));
    const Destination onlyProject(project, std::nullopt);
    EXPECT_EQ(onlyProject.document(), project);
    EXPECT_TRUE(onlyProject.section().paragraphs().isEmpty());

    Section note;
    note.setTitle(QStringLiteral("Chosen"));
    // The project is the same on both sides, so the note alone has to make the two unequal.
    EXPECT_FALSE(onlyProject == Destination(project, note));
    // Each destination without a note makes its own.
    EXPECT_NE(Destination(project, std::nullopt).section().identifier(), onlyProject.section().identifier());
}

TEST(DestinationTests, ThePropertyDictionaryReadsBackEqual) {
    Document project;
    project.setTitle(QStringLiteral("Travel"));
    Section note;
    note.setTitle(QStringLiteral("Packing list"));
    const Destination written(project, note);

    const QVariantMap dictionary = written.propertyDictionary();
    EXPECT_EQ(QStringList(dictionary.keys()), QStringList({QStringLiteral("document"), QStringLiteral("section")}));

    Destination read;
    // Without this check the equality after reading would prove little, since the two might have
    // been equal from the start.
    EXPECT_FALSE(read == written);
    read.setPropertyValues(dictionary);
    EXPECT_TRUE(read == written);
    EXPECT_TRUE(Destination::withPropertyDictionary(dictionary) == written);

    // A dictionary without entries changes nothing.
    Destination untouched = written;
    // Values are only replaced for keys that are present, so an empty map must not reset the
    // project or the note.
    untouched.setPropertyValues({});
    EXPECT_TRUE(untouched == written);

    EXPECT_EQ(rawValue(Destination::DestinationProperty::document), QStringLiteral("document"));
    EXPECT_EQ(fromRawValue(std::type_identity<Destination::DestinationProperty>(), QStringLiteral("section")),
              Destination::DestinationProperty::section);
    // Raw values are matched with regard to case, and an unknown one gives nullopt instead of a
    // default.
    EXPECT_EQ(fromRawValue(std::type_identity<Destination::DestinationProperty>(), QStringLiteral("Section")),
              std::nullopt);
}
