#pragma once

#include "platform/ble/DoorControllerRecord.h"
#include "platform/ble/SimulatedPeripheral.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ble {

// What a door controller can be made to do wrong, one link at a time (see inject()).
enum class DoorFault {
    RandomAbsent, // no random is sent: the frame's own random is taken
    RandomLate, // the random comes randomLateDelay() after "ready"
    RandomShort, // the random value is 6 bytes: its last two random bytes are missing
    RandomLong, // the random value is 48 bytes
    ReadyTwice, // "ready" is sent twice
    ReadyEmpty, // "ready" is an empty value
    NoReady, // silence: the random and then nothing
    NoResult, // silence: the frame is taken (a good FID still opens the door) and never answered
    DropAfterLink, // the link drops as soon as it is up
    DropAfterSubscription, // the link drops when notifications are turned on
    DropAfterPieces, // the link drops after dropAfterPieces() written pieces
    DropAfterPartialResult, // the first partialResultLength() bytes of the result, then the link drops
    GarbageFirst, // a junk value (first byte 0x5A) comes before the random
    ShortResult, // the result is 12 bytes: it never completes
    OversizeValues, // "ready" and the result are padded to oversizeLength() bytes
    ValuesWithErrors, // every value the controller notifies arrives with an error instead
};

// A door controller in the simulated air. It advertises a local name of at most 29 bytes and has one 128-bit
// service with three characteristics in this order: notify+read (value 01 at each new link), write (with and
// without response) and read (empty). Its exchange, on each link:
// 1. a read answers the current value;
// 2. when the central turns notifications on, it notifies its random (20 bytes: DD 00 00 00, the random
//    little-endian, zeros) and then "ready" (one byte 00);
// 3. it collects written pieces until a frame is complete (16 + L bytes, L little-endian at bytes 12 to 15) and
//    checks the command DD 00 00 00, type 1, an even L of at most 254, upper-case hex text and the random (its
//    own when it sent one, else the frame's is taken); it recovers the FID with the scramble byte (the setting
//    "door_scramble_byte", "0x5A" or decimal, 0x5A by default, never logged);
// 4. it notifies the 20-byte result DE 00 00 00, the random, zeros, byte 16 = 00 when the FID is accepted and
//    valid now (the door opens and is recorded), else 01.
// A frame that cannot be read is answered 01 at once; after a header it cannot read (command, type, length) it
// ignores the rest of that link's writes. Links, reads, subscriptions, pieces, sent values, frames,
// results and opens are recorded with their times. Use on the main thread only.
class SimulatedDoorController : public SimulatedPeripheral {
public:
    static constexpr size_t kMaxLocalNameBytes = 29;
    static constexpr uint8_t kDefaultScrambleByte = 0x5A;
    static const Uuid& serviceUuid();
    static const Uuid& notifyCharacteristicUuid();
    static const Uuid& writeCharacteristicUuid();
    static const Uuid& readCharacteristicUuid();

    // Throws std::invalid_argument for a name longer than 29 bytes.
    explicit SimulatedDoorController(std::string localName, int rssi = -60);

    // Accepted FIDs; a FID opens while validFrom <= now < validUntil (each bound optional).
    void acceptFid(std::string fid, std::optional<foundation::Clock::TimePoint> validUntil = std::nullopt,
        std::optional<foundation::Clock::TimePoint> validFrom = std::nullopt);
    void removeFid(const std::string& fid);

    // Overrides the setting (a controller scrambling with another byte than the app's).
    void setScrambleByte(std::optional<uint8_t> byte) { m_scrambleByteOverride = byte; }
    uint8_t scrambleByte() const;
    // The setting "door_scramble_byte" ("0x5A" or "90"); the default when it is absent or unreadable.
    static uint8_t scrambleByteFromSettings();
    // The random of the next link; without it each link draws one from foundation::Random.
    void setNextRandom(std::optional<uint32_t> random) { m_nextRandom = random; }

    // The fault applies to the next `links` links that come up (each link takes one), or to all with -1.
    void inject(DoorFault fault, int links = 1);
    void clearFaults() { m_faults.clear(); }
    void setDropAfterPieces(size_t pieces) { m_dropAfterPieces = pieces; }
    size_t dropAfterPieces() const { return m_dropAfterPieces; }
    void setPartialResultLength(size_t bytes) { m_partialResultLength = bytes; }
    size_t partialResultLength() const { return m_partialResultLength; }
    void setRandomLateDelay(foundation::Clock::Duration delay) { m_randomLateDelay = delay; }
    foundation::Clock::Duration randomLateDelay() const { return m_randomLateDelay; }
    void setOversizeLength(size_t bytes) { m_oversizeLength = bytes; }
    size_t oversizeLength() const { return m_oversizeLength; }

    const DoorControllerRecord& record() const { return m_record; }
    void clearRecord() { m_record = {}; }

protected:
    void didConnect(LinkId link) override;
    void didDisconnect(LinkId link) override;
    std::vector<uint8_t> didRead(LinkId link, const Uuid& characteristic) override;
    void didWrite(LinkId link, const Uuid& characteristic, const std::vector<uint8_t>& data, WriteType type) override;
    void didSubscribe(LinkId link, const Uuid& characteristic, bool enabled) override;

private:
    struct Exchange {
        std::vector<DoorFault> faults;
        std::optional<uint32_t> random; // the controller's own, once sent
        std::vector<uint8_t> buffer; // pieces of the frame being collected
        size_t pieces { 0 };
        bool started { false };
        bool deaf { false }; // a header could not be read: the rest of the link's writes are ignored
        bool has(DoorFault fault) const;
    };

    void startExchange(LinkId link);
    void send(LinkId link, std::vector<uint8_t> value);
    void sendRandom(LinkId link);
    void takeFrame(LinkId link, std::vector<uint8_t> frame);
    void answer(LinkId link, uint8_t code, uint32_t random);
    bool fidOpensNow(const std::string& fid) const;

    struct Accepted {
        std::optional<foundation::Clock::TimePoint> validFrom;
        std::optional<foundation::Clock::TimePoint> validUntil;
    };
    std::map<std::string, Accepted> m_fids;
    std::optional<uint8_t> m_scrambleByteOverride;
    std::optional<uint32_t> m_nextRandom;
    std::vector<std::pair<DoorFault, int>> m_faults;
    size_t m_dropAfterPieces { 1 };
    size_t m_partialResultLength { 10 };
    size_t m_oversizeLength { 2000 };
    foundation::Clock::Duration m_randomLateDelay { std::chrono::seconds(1) };
    std::map<LinkId, Exchange> m_exchanges;
    DoorControllerRecord m_record;
};

}
