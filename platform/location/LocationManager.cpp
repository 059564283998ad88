/*
 * Simulates the device behind every LocationManager. A process-wide registry maps ids to live
 * managers. Fixes, errors and authorization changes are posted to the main run loop by id and
 * looked up again when they run, so a manager destroyed or stopped meanwhile hears nothing.
 * Position and permission come from overrides set by deliverLocation, authorization requests or
 * setAuthorizationStatus, else from settings read on each call. reset() clears the overrides and
 * bumps a generation that drops queued work.
 */
#include "platform/location/LocationManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <charconv>
#include <map>
#include <vector>

namespace location {

namespace {

    // The one simulated device that every manager listens to.
    struct Device {
        // Queued work holds ids and looks them up here, so it cannot reach a manager that has been
        // destroyed.
        std::map<uint64_t, LocationManager*> managers;
        uint64_t nextId { 1 };
        std::optional<Coordinate> location;
        // Set by an authorization request or by setAuthorizationStatus. While it is set,
        // "location_authorization" is not read.
        std::optional<AuthorizationStatus> status;
        unsigned generation { 0 };
    };

    Device& device()
    {
        static Device device;
        return device;
    }

    std::optional<double> parseNumber(std::string text)
    {
        auto begin = text.find_first_not_of(" \t");
        auto end = text.find_last_not_of(" \t");
        if (begin == std::string::npos)
            return std::nullopt;
        // " 31.5\t" becomes "31.5". "31.5x", blanks or an empty text give nullopt.
        text = text.substr(begin, end - begin + 1);
        double value = 0;
        auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc {} || rest != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    std::optional<Coordinate> locationFromSettings()
    {
        auto text = foundation::Settings::shared().get("demo_location");
        if (!text)
            return std::nullopt;
        // Splits at the first comma, so "1,2,3" fails because "2,3" is not a number.
        auto comma = text->find(',');
        std::optional<double> latitude;
        std::optional<double> longitude;
        if (comma != std::string::npos) {
            latitude = parseNumber(text->substr(0, comma));
            longitude = parseNumber(text->substr(comma + 1));
        }
        // Latitude must lie in [-90, 90] and longitude in [-180, 180], so "95,10" is ignored with
        // a warning.
        if (!latitude || !longitude || *latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180) {
            foundation::Log::warning("LocationManager: ignoring demo_location \"" + *text + "\", expected \"lat,lon\"");
            return std::nullopt;
        }
        return Coordinate { *latitude, *longitude };
    }

    AuthorizationStatus statusFromSettings()
    {
        auto text = foundation::Settings::shared().get("location_authorization", "when_in_use");
        if (text == "when_in_use")
            return AuthorizationStatus::AuthorizedWhenInUse;
        if (text == "always")
            return AuthorizationStatus::AuthorizedAlways;
        if (text == "denied")
            return AuthorizationStatus::Denied;
        if (text == "restricted")
            return AuthorizationStatus::Restricted;
        if (text == "not_determined")
            return AuthorizationStatus::NotDetermined;
        foundation::Log::warning("LocationManager: ignoring location_authorization \"" + text + "\"");
        // An unknown value falls back to when-in-use, the same as no setting.
        return AuthorizationStatus::AuthorizedWhenInUse;
    }

    bool isAuthorized(AuthorizationStatus status)
    {
        return status == AuthorizationStatus::AuthorizedAlways || status == AuthorizationStatus::AuthorizedWhenInUse;
    }

    // A snapshot taken at post time: a manager that starts updating before the work runs is not
    // included.
    std::vector<uint64_t> updatingManagers()
    {
        std::vector<uint64_t> ids;
        for (auto& [id, manager] : device().managers) {
            if (manager->isUpdating())
                ids.push_back(id);
        }
        return ids;
    }

    // Runs work for each manager that still exists and still updates, on the main run loop.
    template<class Work>
    void postToManagers(std::vector<uint64_t> ids, Work work)
    {
        foundation::RunLoop::main().post(
            [ids = std::move(ids), work = std::move(work), generation = device().generation]() mutable {
                if (generation != device().generation)
                    return;
                for (auto id : ids) {
                    auto it = device().managers.find(id);
                    if (it != device().managers.end() && it->second->isUpdating())
                        work(*it->second);
                }
            });
    }

}

LocationManager::LocationManager()
    : m_id(device().nextId++)
{
    device().managers[m_id] = this;
}

LocationManager::~LocationManager() { device().managers.erase(m_id); }

LocationManager* LocationManager::find(uint64_t id)
{
    auto it = device().managers.find(id);
    return it == device().managers.end() ? nullptr : it->second;
}

bool LocationManager::locationServicesEnabled()
{
    auto text = foundation::Settings::shared().get("location_services", "on");
    // Only "off", "false" or "0" turn services off. Any other value, "no" included, leaves them
    // on.
    return text != "off" && text != "false" && text != "0";
}

AuthorizationStatus LocationManager::authorizationStatus()
{
    if (device().status)
        return *device().status;
    return statusFromSettings();
}

std::optional<Coordinate> LocationManager::currentLocation()
{
    if (device().location)
        return device().location;
    return locationFromSettings();
}

void LocationManager::requestWhenInUseAuthorization()
{
    requestAuthorization(AuthorizationStatus::AuthorizedWhenInUse);
}

void LocationManager::requestAlwaysAuthorization() { requestAuthorization(AuthorizationStatus::AuthorizedAlways); }

void LocationManager::requestAuthorization(AuthorizationStatus granted)
{
    // As on the platform the person is asked once; later requests change nothing.
    if (authorizationStatus() != AuthorizationStatus::NotDetermined)
        return;
    // Recorded at once, so authorizationStatus() reports the grant before the delegate hears of
    // it.
    device().status = granted;
    foundation::RunLoop::main().post([id = m_id, granted, generation = device().generation] {
        if (generation != device().generation)
            return;
        if (auto* manager = find(id)) {
            // The delegate is held weakly, so one already released is not called.
            if (auto delegate = manager->m_delegate.lock())
                delegate->didChangeAuthorizationStatus(*manager, granted);
        }
    });
    // Managers that started while permission was undetermined got no fix. Now they hear the
    // current one, posted after the status change.
    if (auto fix = currentLocation())
        postToManagers(updatingManagers(), [fix = *fix](LocationManager& manager) { manager.report(fix); });
}

void LocationManager::startUpdatingLocation()
{
    // Set even when permission is missing, so a later grant or deliverLocation still reaches this
    // manager. A second start sends nothing new.
    bool wasUpdating = m_updating;
    m_updating = true;
    if (wasUpdating)
        return;
    auto status = authorizationStatus();
    if (!locationServicesEnabled() || status == AuthorizationStatus::Denied
        || status == AuthorizationStatus::Restricted) {
        // Only this manager hears the Denied error, and only if it is still updating when the post
        // runs.
        postToManagers({ m_id }, [](LocationManager& manager) {
            manager.fail({ LocationError::Denied, "Location services are not permitted" });
        });
        return;
    }
    // While permission is NotDetermined there is no fix and no error until an authorization
    // request.
    if (!isAuthorized(status))
        return;
    if (auto fix = currentLocation())
        postToManagers({ m_id }, [fix = *fix](LocationManager& manager) { manager.report(fix); });
}

void LocationManager::stopUpdatingLocation() { m_updating = false; }

void LocationManager::report(const Coordinate& fix)
{
    // Checked again at delivery, since permission or services may have changed after posting.
    if (!isAuthorized(authorizationStatus()) || !locationServicesEnabled())
        return;
    // Measured from the last reported fix, not the last received one. With a 100 m filter, fixes
    // 60 m and then 120 m from the reported one skip the first and report the second.
    if (m_location && m_distanceFilter > 0 && distanceInMetres(*m_location, fix) < m_distanceFilter)
        return;
    m_location = fix;
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateLocation(*this, fix);
}

void LocationManager::fail(const LocationError& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->didFailWithError(*this, error);
}

void LocationManager::deliverLocation(double latitude, double longitude)
{
    Coordinate fix { latitude, longitude };
    // Stored so that a manager that starts later still hears this position.
    device().location = fix;
    postToManagers(updatingManagers(), [fix](LocationManager& manager) { manager.report(fix); });
}

void LocationManager::deliverError(const LocationError& error)
{
    postToManagers(updatingManagers(), [error](LocationManager& manager) { manager.fail(error); });
}

// nullopt hands permission back to the "location_authorization" setting.
void LocationManager::setAuthorizationStatus(std::optional<AuthorizationStatus> status) { device().status = status; }

void LocationManager::reset()
{
    // Registered managers, their updating flags and nextId survive a reset.
    device().location.reset();
    device().status.reset();
    ++device().generation;
}

}
