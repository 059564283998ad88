/*
 * Tests the location kit against simulated state shared by the whole class. Settings supply the
 * demo position and the permission, and static calls feed in fixes, errors and geocoder table
 * entries. Each manager or geocoder answers its delegate or handler only when the main run loop is
 * drained. So a test starts or requests something, checks that nothing arrived yet, drains, and
 * then compares the recorded sequence. The fixture resets LocationManager and Geocoder state
 * before and after every test, so fixes, table entries and counted requests never carry from one
 * test into the next.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace location;
using foundation::RunLoop;
using foundation::Settings;

namespace {

// Keeps every callback in arrival order, so a test can compare the whole sequence of fixes, error
// codes and status changes after a drain instead of only the last one.
class RecordingLocationDelegate : public LocationManagerDelegate {
public:
    void didUpdateLocation(LocationManager&, const Coordinate& fix) override { fixes.push_back(fix); }
    void didFailWithError(LocationManager&, const LocationError& error) override { errors.push_back(error.code); }
    void didChangeAuthorizationStatus(LocationManager&, AuthorizationStatus status) override
    {
        statuses.push_back(status);
    }
    std::vector<Coordinate> fixes;
    std::vector<int> errors;
    std::vector<AuthorizationStatus> statuses;
};

class LocationTest : public ::testing::Test {
protected:
    LocationTest()
    {
        // Class-wide state such as the last delivered position, the geocoder table and its request
        // log would otherwise survive from earlier tests.
        LocationManager::reset();
        Geocoder::reset();
        manager.setDelegate(delegate);
    }
    ~LocationTest() override
    {
        LocationManager::reset();
        Geocoder::reset();
    }

    // Declared first, so it is built before the delegate and manager and destroyed after them.
    testsupport::TestHome home;
    // Shared ownership keeps the delegate alive for the whole test, including after a manager it
    // was handed to has been destroyed.
    std::shared_ptr<RecordingLocationDelegate> delegate { std::make_shared<RecordingLocationDelegate>() };
    LocationManager manager;
};

TEST_F(LocationTest, FixesReachUpdatingManagersOnTheRunLoop)
{
    Settings::shared().set("demo_location", "31.2304, 121.4737");
    manager.startUpdatingLocation();
    // The demo position is not handed over inside startUpdatingLocation; it only arrives with the
    // drain.
    EXPECT_TRUE(delegate->fixes.empty());
    RunLoop::main().drain();
    EXPECT_EQ(delegate->fixes, (std::vector<Coordinate> { { 31.2304, 121.4737 } }));

    LocationManager idle;
    auto idleDelegate = std::make_shared<RecordingLocationDelegate>();
    idle.setDelegate(idleDelegate);
    // Static delivery goes to every manager that is updating; idle was given a delegate but never
    // started.
    LocationManager::deliverLocation(39.9042, 116.4074);
    LocationManager::deliverError({ LocationError::Network, "offline" });
    RunLoop::main().drain();
    EXPECT_EQ(delegate->fixes.back(), (Coordinate { 39.9042, 116.4074 }));
    EXPECT_EQ(delegate->errors, std::vector<int> { LocationError::Network });
    EXPECT_TRUE(idleDelegate->fixes.empty() && idleDelegate->errors.empty())
        << "a manager that never started hears nothing";

    // A manager started later begins at the device's latest position, not the setting's.
    idle.startUpdatingLocation();
    // Stopped before the next delivery, so manager keeps exactly two fixes: the demo one and
    // 39.9042.
    manager.stopUpdatingLocation();
    LocationManager::deliverLocation(22.5431, 114.0579);
    RunLoop::main().drain();
    // idle first receives 39.9042, the position last delivered before it started, and then the new
    // 22.5431.
    EXPECT_EQ(idleDelegate->fixes, (std::vector<Coordinate> { { 39.9042, 116.4074 }, { 22.5431, 114.0579 } }));
    EXPECT_EQ(delegate->fixes.size(), 2u) << "a stopped manager hears nothing more";
}

TEST_F(LocationTest, AFixQueuedForAManagerThatIsGoneIsDropped)
{
    auto shortLived = std::make_unique<LocationManager>();
    shortLived->setDelegate(delegate);
    shortLived->startUpdatingLocation();
    LocationManager::deliverLocation(1, 2);
    // The fix was queued while the manager was alive. The drain must not reach the delegate
    // through the destroyed manager, even though the fixture still owns that delegate.
    shortLived.reset();
    RunLoop::main().drain();
    EXPECT_TRUE(delegate->fixes.empty());
}

TEST_F(LocationTest, DistanceFilterDropsSmallMoves)
{
    manager.setDistanceFilter(100);
    manager.startUpdatingLocation();
    // With a 100 m filter the first fix passes. 30.0005 is under 100 m from it and is dropped.
    // 30.002 is more than 100 m from both earlier latitudes, so the expectation holds whichever of
    // them the filter measures from.
    for (auto latitude : { 30.0, 30.0005, 30.002 })
        LocationManager::deliverLocation(latitude, 120);
    RunLoop::main().drain();
    // 0.0005 degrees of latitude is about 56 m, 0.002 about 222 m.
    EXPECT_EQ(delegate->fixes, (std::vector<Coordinate> { { 30.0, 120 }, { 30.002, 120 } }));
}

TEST_F(LocationTest, PermissionDecidesWhetherFixesFlow)
{
    struct Case {
        std::string authorization;
        std::string services;
        std::vector<int> errors;
        size_t fixes;
    };
    // Services off gives Denied even with when-in-use granted, restricted counts as denied, and
    // not_determined gives neither a fix nor an error, leaving the start pending.
    for (auto& c : std::vector<Case> { { "when_in_use", "on", {}, 1 }, { "always", "on", {}, 1 },
             { "denied", "on", { LocationError::Denied }, 0 }, { "restricted", "on", { LocationError::Denied }, 0 },
             { "when_in_use", "off", { LocationError::Denied }, 0 }, { "not_determined", "on", {}, 0 } }) {
        SCOPED_TRACE(c.authorization + " services " + c.services);
        Settings::shared().set("location_authorization", c.authorization);
        Settings::shared().set("location_services", c.services);
        Settings::shared().set("demo_location", "30,120");
        // A fresh manager and delegate for each case, so each case's settings are read at its own
        // start and no records carry over.
        LocationManager probe;
        auto probeDelegate = std::make_shared<RecordingLocationDelegate>();
        probe.setDelegate(probeDelegate);
        probe.startUpdatingLocation();
        RunLoop::main().drain();
        EXPECT_EQ(probeDelegate->errors, c.errors);
        EXPECT_EQ(probeDelegate->fixes.size(), c.fixes);
    }
}

TEST_F(LocationTest, AskingForPermissionOnceGrantsItAndStartsTheFixes)
{
    Settings::shared().set("location_authorization", "not_determined");
    Settings::shared().set("demo_location", "30,120");
    manager.startUpdatingLocation();
    RunLoop::main().drain();
    EXPECT_TRUE(delegate->fixes.empty());

    // Both requests are made before any drain, yet only one status change is reported: the first
    // request, for when-in-use, is the one that takes effect. The start left pending earlier then
    // yields its fix without another call to startUpdatingLocation.
    manager.requestWhenInUseAuthorization();
    manager.requestAlwaysAuthorization();
    RunLoop::main().drain();
    EXPECT_EQ(delegate->statuses, std::vector<AuthorizationStatus> { AuthorizationStatus::AuthorizedWhenInUse });
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_EQ(delegate->fixes.size(), 1u);
}

TEST_F(LocationTest, DemoLocationMustBeAPosition)
{
    // Each text fails for its own reason: empty, one number only, a non-numeric longitude,
    // latitude above 90, longitude above 180, and three parts. Each gives no location rather than
    // a partial one.
    for (auto text : { "", "31.2", "31.2,abc", "91,0", "0,181", "1,2,3" }) {
        Settings::shared().set("demo_location", text);
        EXPECT_EQ(LocationManager::currentLocation(), std::nullopt) << text;
    }
    Settings::shared().set("demo_location", "-33.86,151.21");
    EXPECT_EQ(LocationManager::currentLocation(), (Coordinate { -33.86, 151.21 }));
}

// What one reverse-geocode handler received, so a case can compare placemarks and error together.
struct GeocodeAnswer {
    std::vector<Placemark> placemarks;
    std::optional<LocationError> error;
};

// Destroys the geocoder before draining, so every caller also checks that a request outlives its
// geocoder and answers asynchronously. value_or keeps a missing answer a test failure instead of a
// bad_optional_access throw.
GeocodeAnswer geocode(const Coordinate& where)
{
    std::optional<GeocodeAnswer> answer;
    {
        Geocoder geocoder;
        geocoder.reverseGeocodeLocation(
            where, [&](const std::vector<Placemark>& placemarks, const std::optional<LocationError>& error) {
                answer = GeocodeAnswer { placemarks, error };
            });
        EXPECT_FALSE(answer) << "answers come on the run loop";
    }
    // The geocoder is gone by now; its request still answers.
    RunLoop::main().drain();
    EXPECT_TRUE(answer);
    return answer.value_or(GeocodeAnswer {});
}

TEST_F(LocationTest, GeocoderAnswersFromItsTable)
{
    Placemark shanghai { { 31.2304, 121.4737 }, "人民广场", "人民大道", "黄浦区", "上海市", "上海市" };
    Placemark noCity { { 10, 10 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    Geocoder::setPlacemarks({ 31.2304, 121.4737 }, { shanghai });
    Geocoder::setPlacemarks({ 10, 10 }, { noCity });
    Geocoder::setPlacemarks({ 20, 20 }, {});
    Geocoder::setError({ 40, 40 }, { LocationError::Network, "offline" });

    struct Case {
        Coordinate where;
        std::vector<Placemark> placemarks;
        std::optional<int> error;
    };
    // Lookups match nearby coordinates: 290 m from the Shanghai entry still answers with it, while
    // 1.1 km gives GeocodeFoundNoResult. An entry set to an empty list answers empty without
    // error, unlike a point with no entry.
    for (auto& c : std::vector<Case> {
             { { 31.2304, 121.4737 }, { shanghai }, std::nullopt },
             { { 31.2330, 121.4737 }, { shanghai }, std::nullopt }, // about 290 m away
             { { 31.2404, 121.4737 }, {}, LocationError::GeocodeFoundNoResult }, // about 1.1 km away
             { { 10, 10 }, { noCity }, std::nullopt },
             { { 20, 20 }, {}, std::nullopt },
             { { 40, 40 }, {}, LocationError::Network },
         }) {
        auto answer = geocode(c.where);
        EXPECT_EQ(answer.placemarks, c.placemarks) << c.where.latitude;
        EXPECT_EQ(answer.error ? std::optional<int>(answer.error->code) : std::nullopt, c.error) << c.where.latitude;
    }
    // Every request is logged, the failing ones included: six cases, six requests.
    EXPECT_EQ(Geocoder::requests().size(), 6u);
}

TEST_F(LocationTest, DemoPlacemarkAnswersEverywhereElse)
{
    // Fields split on '|' into locality, administrative area, sub-locality, thoroughfare and name,
    // in that order; an empty field becomes nullopt. The point has no table entry.
    Settings::shared().set("demo_placemark", "杭州市|浙江省||文三路|");
    auto answer = geocode({ 30.27, 120.15 });
    ASSERT_EQ(answer.placemarks.size(), 1u);
    EXPECT_FALSE(answer.error);
    auto& place = answer.placemarks[0];
    EXPECT_EQ(place.locality, "杭州市");
    EXPECT_EQ(place.administrativeArea, "浙江省");
    EXPECT_EQ(place.subLocality, std::nullopt);
    EXPECT_EQ(place.thoroughfare, "文三路");
    EXPECT_EQ(place.name, std::nullopt);
}

TEST_F(LocationTest, ACancelledRequestAnswersWithTheCancelError)
{
    // The table holds a placemark for this point, so the empty list the handler gets comes from
    // the cancel alone.
    Geocoder::setPlacemarks({ 1, 1 }, { Placemark {} });
    Geocoder geocoder;
    std::optional<int> code;
    geocoder.reverseGeocodeLocation(
        { 1, 1 }, [&](const std::vector<Placemark>& placemarks, const std::optional<LocationError>& error) {
            EXPECT_TRUE(placemarks.empty());
            // 0 marks an answer without an error, so it differs from code staying nullopt when the
            // handler never ran.
            code = error ? error->code : 0;
        });
    EXPECT_TRUE(geocoder.isGeocoding());
    geocoder.cancelGeocode();
    RunLoop::main().drain();
    EXPECT_EQ(code, LocationError::GeocodeCanceled);
    EXPECT_FALSE(geocoder.isGeocoding());
}

}
