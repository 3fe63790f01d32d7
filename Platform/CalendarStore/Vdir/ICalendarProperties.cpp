/*
 * Reads and edits the properties of one libical component: text, X- names, the structured location
 * and SEQUENCE. Readers look at the first property that matches and change none. Writers call
 * removeProperties first and then add a new property, so an old value does not linger beside the
 * new one. Properties stay owned by their component; they are freed here only once they have been
 * taken out of it.
 */
#include "Platform/CalendarStore/Vdir/ICalendarProperties.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace platform::ical {

QString fromUtf8(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

// A missing property and an empty one look alike here; optionalTextProperty tells them apart.
QString textProperty(icalcomponent *component, icalproperty_kind kind) {
    return optionalTextProperty(component, kind).value_or(QString());
}

std::optional<QString> optionalTextProperty(icalcomponent *component, icalproperty_kind kind) {
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    icalvalue *value = icalproperty_get_value(property);
    // Text values are read unescaped. Other kinds, such as the URI of a URL property, come back in
    // the form a file writes them.
    if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE)
        return fromUtf8(icalvalue_get_text(value));
    return fromUtf8(icalproperty_get_value_as_string(property));
}

icalproperty *xProperty(icalcomponent *component, const char *name) {
    // The walk uses the one property cursor libical keeps in each component, so do not call this
    // from inside another loop over the same component's properties.
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char *xName = icalproperty_get_x_name(p);
        if (xName && qstricmp(xName, name) == 0)
            return p;
    }
    return nullptr;
}

void removeProperties(icalcomponent *component, icalproperty_kind kind, const char *xName) {
    // Collected first and removed afterwards, because removing during the walk would disturb the
    // cursor it runs on. Removal only detaches a property, so each one is freed as well.
    std::vector<icalproperty *> doomed;
    for (icalproperty *p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind)) {
        if (xName) {
            const char *name = icalproperty_get_x_name(p);
            if (!name || qstricmp(name, xName) != 0)
                continue;
        }
        doomed.push_back(p);
    }
    for (icalproperty *p : doomed) {
        icalcomponent_remove_property(component, p);
        icalproperty_free(p);
    }
}

std::optional<StoredLocation> structuredLocationIn(icalcomponent *component) {
    icalproperty *property = xProperty(component, "X-APPLE-STRUCTURED-LOCATION");
    if (!property)
        return std::nullopt;
    StoredLocation location;
    location.title = fromUtf8(icalproperty_get_parameter_as_string(property, "X-TITLE"));
    // A missing or unreadable radius becomes 0, which writeStructuredLocation takes as no radius.
    location.radius = fromUtf8(icalproperty_get_parameter_as_string(property, "X-APPLE-RADIUS")).toDouble();
    // Programs that take every X- property for text (khal among them)
    // write the comma of the coordinates escaped.
    QString value = fromUtf8(icalproperty_get_value_as_string(property));
    value.replace(QStringLiteral("\\,"), QStringLiteral(","));
    if (value.startsWith(u"geo:", Qt::CaseInsensitive)) {
        // Example: geo:52.5,13.4;u=10 loses its first four characters and everything from the
        // semicolon on, which leaves 52.5 and 13.4. A third number, the altitude, is ignored. If
        // either of the first two does not parse, title and radius are still returned, without
        // coordinates.
        const QStringList parts = value.mid(4).section(u';', 0, 0).split(u',');
        bool latitudeOk = false;
        bool longitudeOk = false;
        if (parts.size() >= 2) {
            const double latitude = parts[0].toDouble(&latitudeOk);
            const double longitude = parts[1].toDouble(&longitudeOk);
            if (latitudeOk && longitudeOk)
                location.geoLocation = GeoLocation{latitude, longitude};
        }
    }
    return location;
}

void writeStructuredLocation(icalcomponent *component, const std::optional<StoredLocation> &location) {
    removeProperties(component, ICAL_X_PROPERTY, "X-APPLE-STRUCTURED-LOCATION");
    if (!location)
        return;
    // Without coordinates the value stays a bare geo:, which structuredLocationIn reads back as a
    // location that has no point.
    QString value = QStringLiteral("geo:");
    if (location->geoLocation)
        value += QString::number(location->geoLocation->latitude, 'g', 15) + u',' +
                 QString::number(location->geoLocation->longitude, 'g', 15);
    icalproperty *property = icalproperty_new_x(value.toUtf8().constData());
    icalproperty_set_x_name(property, "X-APPLE-STRUCTURED-LOCATION");
    icalproperty_set_parameter_from_string(property, "VALUE", "URI");
    if (!location->title.isEmpty())
        icalproperty_set_parameter_from_string(property, "X-TITLE", location->title.toUtf8().constData());
    if (location->radius != 0)
        icalproperty_set_parameter_from_string(property, "X-APPLE-RADIUS",
                                               QByteArray::number(location->radius, 'g', 15).constData());
    icalcomponent_add_property(component, property);
}

void setText(icalcomponent *component, icalproperty_kind kind, const std::optional<QString> &text) {
    // Text can be given only for the four kinds in the switch below; the old property is gone
    // before the kind is looked at.
    removeProperties(component, kind);
    if (!text)
        return;
    const QByteArray utf8 = text->toUtf8();
    icalproperty *property = nullptr;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY: property = icalproperty_new_summary(utf8.constData()); break;
    case ICAL_DESCRIPTION_PROPERTY: property = icalproperty_new_description(utf8.constData()); break;
    case ICAL_LOCATION_PROPERTY: property = icalproperty_new_location(utf8.constData()); break;
    case ICAL_URL_PROPERTY: property = icalproperty_new_url(utf8.constData()); break;
    default: return;
    }
    icalcomponent_add_property(component, property);
}

void raiseSequence(icalcomponent *component) {
    icalproperty *sequence = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY);
    const int current = sequence ? icalproperty_get_sequence(sequence) : 0;
    // The number is read before this call, which frees the property. An absent SEQUENCE gives 1, 4
    // gives 5, and a negative number starts again at 1.
    removeProperties(component, ICAL_SEQUENCE_PROPERTY);
    icalcomponent_add_property(component, icalproperty_new_sequence(current < 0 ? 1 : current + 1));
}

} // namespace platform::ical
