/*
 * Answers reverse-geocoding requests from one table shared by every Geocoder, filled with answers
 * keyed by position. A request takes the nearest entry in range, else the settings placemark, else
 * a no-result error. The answer is chosen at once but delivered on the main run loop through a
 * shared Request, which carries the cancel and answered flags and outlives the geocoder. reset()
 * empties the table and bumps the generation so queued answers are dropped.
 */
#include "platform/location/Geocoder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <variant>

namespace location {

namespace {

    constexpr double matchRadius = 500;

    struct Entry {
        Coordinate near;
        std::variant<std::vector<Placemark>, LocationError> answer;
    };

    struct Table {
        std::vector<Entry> entries;
        std::vector<Coordinate> requests;
        unsigned generation { 0 };
    };

    Table& table()
    {
        static Table table;
        return table;
    }

    std::optional<std::string> part(const std::vector<std::string>& parts, size_t index)
    {
        // An empty part counts as absent, so "A|B||D" leaves subLocality and name unset.
        if (index >= parts.size() || parts[index].empty())
            return std::nullopt;
        return parts[index];
    }

    std::optional<Placemark> placemarkFromSettings(const Coordinate& coordinate)
    {
        auto text = foundation::Settings::shared().get("demo_placemark");
        if (!text)
            return std::nullopt;
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            auto bar = text->find('|', start);
            // Splits at every bar. A trailing bar adds an empty last part rather than being
            // dropped.
            parts.push_back(text->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        Placemark placemark;
        placemark.coordinate = coordinate;
        placemark.locality = part(parts, 0);
        placemark.administrativeArea = part(parts, 1);
        placemark.subLocality = part(parts, 2);
        placemark.thoroughfare = part(parts, 3);
        placemark.name = part(parts, 4);
        return placemark;
    }

    void setEntry(const Coordinate& near, std::variant<std::vector<Placemark>, LocationError> answer)
    {
        auto& entries = table().entries;
        for (auto& entry : entries) {
            // Equality is exact: setting the same position again replaces its answer, while a
            // position one metre off adds a second entry.
            if (entry.near == near) {
                entry.answer = std::move(answer);
                return;
            }
        }
        entries.push_back({ near, std::move(answer) });
    }

}

void Geocoder::reverseGeocodeLocation(const Coordinate& coordinate, Completion completion)
{
    table().requests.push_back(coordinate);

    std::vector<Placemark> placemarks;
    std::optional<LocationError> error;
    const Entry* nearest = nullptr;
    // Starting at the radius admits only entries within 500 m. With "<=", a tie goes to the later
    // entry. Entries at 300 m and 120 m yield the 120 m one.
    double nearestDistance = matchRadius;
    for (auto& entry : table().entries) {
        double distance = distanceInMetres(entry.near, coordinate);
        if (distance <= nearestDistance) {
            nearest = &entry;
            nearestDistance = distance;
        }
    }
    if (nearest) {
        if (auto* found = std::get_if<std::vector<Placemark>>(&nearest->answer))
            placemarks = *found;
        else
            error = std::get<LocationError>(nearest->answer);
    } else if (auto placemark = placemarkFromSettings(coordinate)) {
        placemarks.push_back(*placemark);
    } else {
        error = LocationError { LocationError::GeocodeFoundNoResult, "No result" };
    }

    auto request = std::make_shared<Request>();
    // Only the latest request is tracked, so cancelGeocode and isGeocoding see just that one.
    m_pending = request;
    // The closure holds the Request, so the answer still arrives after the geocoder is destroyed.
    foundation::RunLoop::main().post([request, placemarks = std::move(placemarks), error,
                                         completion = std::move(completion), generation = table().generation] {
        if (generation != table().generation)
            return;
        // Marked answered even without a completion, so isGeocoding turns false.
        request->answered = true;
        if (!completion)
            return;
        // Cancellation replaces even a found result with no placemarks and GeocodeCanceled.
        if (request->cancelled)
            completion({}, LocationError { LocationError::GeocodeCanceled, "Geocoding cancelled" });
        else
            completion(placemarks, error);
    });
}

void Geocoder::cancelGeocode()
{
    // Cancelling after the answer, or with nothing pending, changes nothing.
    if (m_pending && !m_pending->answered)
        m_pending->cancelled = true;
}

bool Geocoder::isGeocoding() const { return m_pending && !m_pending->answered; }

void Geocoder::setPlacemarks(const Coordinate& near, std::vector<Placemark> placemarks)
{
    setEntry(near, std::move(placemarks));
}

void Geocoder::setError(const Coordinate& near, const LocationError& error) { setEntry(near, error); }

const std::vector<Coordinate>& Geocoder::requests() { return table().requests; }

void Geocoder::reset()
{
    table().entries.clear();
    table().requests.clear();
    ++table().generation;
}

}
