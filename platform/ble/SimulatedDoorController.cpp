/*
 * Simulates a door controller. At connect, each link gets an Exchange whose faults are drawn from
 * the injected list, and enabling notifications starts it with a random value and a ready value.
 * Writes are buffered and cut into frames of a 16-byte header plus hex text. Each frame is checked
 * and its text unscrambled into a fid, whose accepted window picks the result code sent back. Each
 * connection, read, subscription, piece, sent value, frame, result and open is appended to
 * m_record.
 */
#include "platform/ble/SimulatedDoorController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace ble {

namespace {

    constexpr uint8_t kRandomMark = 0xDD;
    constexpr uint8_t kResultMark = 0xDE;
    constexpr uint32_t kFrameCommand = 0xDD;
    constexpr size_t kHeaderLength = 16;
    constexpr uint32_t kMaxTextLength = 254;

    // Parses each text once and keeps it in a static map, so the accessors hand out references
    // that stay valid; an empty entry marks a text not yet parsed.
    const Uuid& uuidNamed(const char* text)
    {
        // Only called with the constant texts below, which are well formed.
        static std::map<std::string, Uuid> made;
        auto& uuid = made[text];
        if (uuid.isEmpty())
            uuid = *Uuid::fromString(text);
        return uuid;
    }

    // Reads four bytes from `at`, lowest first: bytes 01 02 00 00 give 0x0201, which is 513. The
    // caller must hold at least at + 4 bytes.
    uint32_t readLittleEndian(const std::vector<uint8_t>& bytes, size_t at)
    {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8
            | static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }

    void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    // Only digits and capital A to F count; a lowercase letter gives -1, so lowercase hex fails
    // the text check.
    int upperHexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

}

const Uuid& SimulatedDoorController::serviceUuid() { return uuidNamed("8E7F0001-4B2C-4D1A-9C3E-5F6A7B8C9D0E"); }
const Uuid& SimulatedDoorController::notifyCharacteristicUuid()
{
    return uuidNamed("8E7F0002-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
}
const Uuid& SimulatedDoorController::writeCharacteristicUuid()
{
    return uuidNamed("8E7F0003-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
}
const Uuid& SimulatedDoorController::readCharacteristicUuid()
{
    return uuidNamed("8E7F0004-4B2C-4D1A-9C3E-5F6A7B8C9D0E");
}

SimulatedDoorController::SimulatedDoorController(std::string localName, int rssi)
    : SimulatedPeripheral { std::nullopt, rssi }
{
    if (localName.size() > kMaxLocalNameBytes)
        throw std::invalid_argument("a door controller's local name has at most 29 bytes");
    setLocalName(std::move(localName));
    using namespace CharacteristicProperty;
    addService(ServiceSpec { serviceUuid(),
        {
            CharacteristicSpec { notifyCharacteristicUuid(), static_cast<uint8_t>(Notify | Read), { 0x01 } },
            CharacteristicSpec { writeCharacteristicUuid(), static_cast<uint8_t>(Write | WriteWithoutResponse), {} },
            CharacteristicSpec { readCharacteristicUuid(), Read, {} },
        } });
}

void SimulatedDoorController::acceptFid(std::string fid, std::optional<foundation::Clock::TimePoint> validUntil,
    std::optional<foundation::Clock::TimePoint> validFrom)
{
    m_fids[std::move(fid)] = Accepted { validFrom, validUntil };
}

void SimulatedDoorController::removeFid(const std::string& fid) { m_fids.erase(fid); }

uint8_t SimulatedDoorController::scrambleByte() const
{
    return m_scrambleByteOverride ? *m_scrambleByteOverride : scrambleByteFromSettings();
}

// Takes decimal or 0x-prefixed hex: "0x1F" gives 31. "256", "0x", an empty text or trailing
// characters such as "12a" all fall back to the default.
uint8_t SimulatedDoorController::scrambleByteFromSettings()
{
    auto text = foundation::Settings::shared().get("door_scramble_byte");
    if (!text)
        return kDefaultScrambleByte;
    int base = 10;
    std::string_view digits { *text };
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc {} || end != digits.data() + digits.size() || value > 0xFF) {
        // The value itself stays out of the log.
        foundation::Log::warning("SimulatedDoorController: door_scramble_byte is unreadable, taking the default");
        return kDefaultScrambleByte;
    }
    return static_cast<uint8_t>(value);
}

// A zero count is ignored. A positive count applies the fault to that many next links, and a
// negative one to every later link, since didConnect counts only positive entries down.
void SimulatedDoorController::inject(DoorFault fault, int links)
{
    if (links != 0)
        m_faults.emplace_back(fault, links);
}

bool SimulatedDoorController::Exchange::has(DoorFault fault) const
{
    return std::find(faults.begin(), faults.end(), fault) != faults.end();
}

void SimulatedDoorController::didConnect(LinkId link)
{
    m_record.links.push_back(DoorControllerRecord::Link { link, foundation::Clock::now(), std::nullopt });
    Exchange exchange;
    // Example: entries {A, 2} and {B, -1} give this link A and B and leave {A, 1} and {B, -1};
    // after the next link A reaches zero and is erased.
    for (auto& [fault, count] : m_faults) {
        if (count == 0)
            continue;
        exchange.faults.push_back(fault);
        if (count > 0)
            --count;
    }
    std::erase_if(m_faults, [](auto& entry) { return entry.second == 0; });
    // With RandomAbsent no random is sent, and takeFrame checks the frame against the random it
    // carries. Otherwise a preset m_nextRandom serves this link only.
    if (!exchange.has(DoorFault::RandomAbsent)) {
        exchange.random
            = m_nextRandom ? *m_nextRandom : static_cast<uint32_t>(foundation::Random::shared().uniform(0, 0xFFFFFFFF));
        m_nextRandom.reset();
    }
    // The drop waits until the exchange is stored and the notify value is reset.
    bool dropNow = exchange.has(DoorFault::DropAfterLink);
    m_exchanges[link] = std::move(exchange);
    setValue(notifyCharacteristicUuid(), { 0x01 });
    if (dropNow)
        drop(link);
}

void SimulatedDoorController::didDisconnect(LinkId link)
{
    m_exchanges.erase(link);
    for (auto& entry : m_record.links) {
        if (entry.link == link && !entry.endedAt)
            entry.endedAt = foundation::Clock::now();
    }
}

std::vector<uint8_t> SimulatedDoorController::didRead(LinkId link, const Uuid& characteristic)
{
    auto answer = SimulatedPeripheral::didRead(link, characteristic);
    m_record.reads.push_back(
        DoorControllerRecord::Read { link, foundation::Clock::now(), characteristic.toString(), answer });
    return answer;
}

// Only the first enabling subscription on a link with an exchange starts it; disabling or enabling
// again is recorded but changes nothing.
void SimulatedDoorController::didSubscribe(LinkId link, const Uuid& characteristic, bool enabled)
{
    if (!(characteristic == notifyCharacteristicUuid()))
        return;
    m_record.subscriptions.push_back(DoorControllerRecord::Subscription { link, foundation::Clock::now(), enabled });
    auto found = m_exchanges.find(link);
    if (!enabled || found == m_exchanges.end() || found->second.started)
        return;
    found->second.started = true;
    if (found->second.has(DoorFault::DropAfterSubscription)) {
        drop(link);
        return;
    }
    startExchange(link);
}

void SimulatedDoorController::startExchange(LinkId link)
{
    // Copied: sending may end the link and the exchange with it.
    auto exchange = m_exchanges.at(link);
    // Order on the link: garbage, the random unless late, the ready value (twice with ReadyTwice),
    // and a late random last, after m_randomLateDelay.
    if (exchange.has(DoorFault::GarbageFirst))
        send(link, { 0x5A, 0x5A, 0x5A, 0x5A, 0x11, 0x22, 0x33, 0x44 });
    bool late = exchange.has(DoorFault::RandomLate);
    if (exchange.random && !late)
        sendRandom(link);
    if (exchange.has(DoorFault::NoReady))
        return;
    // Ready is one zero byte, empty with ReadyEmpty, or zero-padded to m_oversizeLength with
    // OversizeValues.
    std::vector<uint8_t> ready;
    if (!exchange.has(DoorFault::ReadyEmpty))
        ready.push_back(0x00);
    if (exchange.has(DoorFault::OversizeValues))
        ready.resize(m_oversizeLength, 0x00);
    send(link, ready);
    if (exchange.has(DoorFault::ReadyTwice))
        send(link, ready);
    if (exchange.random && late) {
        // The weak pointer keeps the timer from holding the device alive. It sends only if the
        // link still has its exchange when the timer fires.
        std::weak_ptr<SimulatedPeripheral> weakSelf = weak_from_this();
        foundation::RunLoop::main().scheduleTimer(m_randomLateDelay, false, [weakSelf, link](foundation::Timer&) {
            auto self = std::static_pointer_cast<SimulatedDoorController>(weakSelf.lock());
            if (self && self->m_exchanges.contains(link))
                self->sendRandom(link);
        });
    }
}

// The random goes into bytes 4 to 7 of a 20-byte value marked in byte 0. RandomShort cuts it to 6
// bytes, keeping the random's low two bytes; RandomLong pads it to 48.
void SimulatedDoorController::sendRandom(LinkId link)
{
    auto& exchange = m_exchanges.at(link);
    std::vector<uint8_t> value(20, 0x00);
    value[0] = kRandomMark;
    putLittleEndian(value, 4, *exchange.random);
    if (exchange.has(DoorFault::RandomShort))
        value.resize(6);
    else if (exchange.has(DoorFault::RandomLong))
        value.resize(48, 0x00);
    send(link, std::move(value));
}

// A value for a link with no exchange is dropped unrecorded. Otherwise it is recorded before
// notify, with an error under ValuesWithErrors.
void SimulatedDoorController::send(LinkId link, std::vector<uint8_t> value)
{
    auto found = m_exchanges.find(link);
    if (found == m_exchanges.end())
        return;
    std::optional<Error> error;
    if (found->second.has(DoorFault::ValuesWithErrors))
        error = Error { Error::AttributeUnlikely, "The value could not be sent" };
    m_record.sent.push_back(DoorControllerRecord::Sent { link, foundation::Clock::now(), value });
    notify(link, notifyCharacteristicUuid(), std::move(value), error);
}

void SimulatedDoorController::didWrite(
    LinkId link, const Uuid& characteristic, const std::vector<uint8_t>& data, WriteType type)
{
    // Pieces are recorded even with no exchange; they are counted even after the link went deaf.
    if (!(characteristic == writeCharacteristicUuid()))
        return;
    m_record.pieces.push_back(DoorControllerRecord::Piece { link, foundation::Clock::now(), data, type });
    auto found = m_exchanges.find(link);
    if (found == m_exchanges.end())
        return;
    auto& exchange = found->second;
    ++exchange.pieces;
    if (exchange.deaf)
        return;
    // The count includes this piece: with m_dropAfterPieces at 3, the third piece drops the link
    // unbuffered.
    if (exchange.has(DoorFault::DropAfterPieces) && exchange.pieces >= m_dropAfterPieces) {
        drop(link);
        return;
    }
    exchange.buffer.insert(exchange.buffer.end(), data.begin(), data.end());
    // The exchange is looked up anew each turn because answering can drop the link and erase it.
    // Example: a readable header with length 8 makes a 20-byte buffer wait, while 24 bytes or more
    // yield one 24-byte frame.
    while (m_exchanges.contains(link) && !m_exchanges[link].deaf && m_exchanges[link].buffer.size() >= kHeaderLength) {
        auto& buffer = m_exchanges[link].buffer;
        uint32_t length = readLittleEndian(buffer, 12);
        bool headerReadable = readLittleEndian(buffer, 0) == kFrameCommand && buffer[8] == 1 && length % 2 == 0
            && length <= kMaxTextLength;
        if (headerReadable && buffer.size() < kHeaderLength + length)
            return;
        // After a header it cannot read, the controller cannot tell where the next frame would begin: it
        // answers once and takes nothing more on this link.
        if (!headerReadable)
            m_exchanges[link].deaf = true;
        size_t taken = headerReadable ? kHeaderLength + length : buffer.size();
        std::vector<uint8_t> frame(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
        takeFrame(link, std::move(frame));
    }
}

void SimulatedDoorController::takeFrame(LinkId link, std::vector<uint8_t> bytes)
{
    auto& exchange = m_exchanges.at(link);
    DoorControllerRecord::Frame frame;
    frame.link = link;
    frame.at = foundation::Clock::now();
    frame.command = readLittleEndian(bytes, 0);
    frame.random = readLittleEndian(bytes, 4);
    frame.type = bytes[8];
    frame.reserved = { bytes[9], bytes[10], bytes[11] };
    frame.textLength = readLittleEndian(bytes, 12);
    frame.text.assign(bytes.begin() + kHeaderLength, bytes.end());
    frame.bytes = std::move(bytes);

    // Without its own random, the exchange compares the frame's random with itself, so that check
    // cannot fail. Only the first problem found is kept.
    uint32_t random = exchange.random ? *exchange.random : frame.random;
    if (frame.command != kFrameCommand)
        frame.problem = "command";
    else if (frame.type != 1)
        frame.problem = "type";
    else if (frame.textLength % 2 != 0 || frame.textLength > kMaxTextLength)
        frame.problem = "text length";
    else if (!std::all_of(frame.text.begin(), frame.text.end(), [](char c) { return upperHexValue(c) >= 0; }))
        frame.problem = "text";
    else if (frame.random != random)
        frame.problem = "random";

    // Code 0 goes out only for an accepted fid inside its window, which is also recorded as an
    // open; anything else answers 1.
    uint8_t code = 1;
    if (frame.problem.empty()) {
        // The key is the inverted XOR of the random's four bytes: 0x12345678 gives
        // 0x78^0x56^0x34^0x12 = 0x08, so the key is 0xF7. Each hex pair is XORed with the key, the
        // scramble byte and its index: with scramble 0, text "B5" at index 0 gives 0x42.
        uint8_t key = static_cast<uint8_t>(
            ~((random & 0xFF) ^ (random >> 8 & 0xFF) ^ (random >> 16 & 0xFF) ^ (random >> 24 & 0xFF)));
        uint8_t scramble = scrambleByte();
        std::string fid;
        for (size_t i = 0; i * 2 < frame.text.size(); ++i) {
            auto scrambled
                = static_cast<uint8_t>(upperHexValue(frame.text[2 * i]) * 16 + upperHexValue(frame.text[2 * i + 1]));
            fid += static_cast<char>(scrambled ^ key ^ scramble ^ static_cast<uint8_t>(i));
        }
        frame.fid = fid;
        if (fidOpensNow(fid)) {
            code = 0;
            m_record.opens.push_back(DoorControllerRecord::Open { link, frame.at, fid });
        }
    }
    m_record.frames.push_back(std::move(frame));
    if (exchange.has(DoorFault::NoResult))
        return;
    answer(link, code, random);
}

// Copied as in startExchange. The code sits in byte 16, so ShortResult's 12 bytes drop it.
void SimulatedDoorController::answer(LinkId link, uint8_t code, uint32_t random)
{
    auto exchange = m_exchanges.at(link);
    std::vector<uint8_t> result(20, 0x00);
    result[0] = kResultMark;
    putLittleEndian(result, 4, random);
    result[16] = code;
    if (exchange.has(DoorFault::ShortResult))
        result.resize(12);
    else if (exchange.has(DoorFault::OversizeValues))
        result.resize(m_oversizeLength, 0x00);
    // The record keeps the full result even when only its first m_partialResultLength bytes are
    // sent before the drop.
    m_record.results.push_back(DoorControllerRecord::Result { link, foundation::Clock::now(), code, result });
    if (exchange.has(DoorFault::DropAfterPartialResult)) {
        result.resize(std::min(result.size(), m_partialResultLength));
        send(link, std::move(result));
        drop(link);
        return;
    }
    send(link, std::move(result));
}

// validFrom is inclusive and validUntil exclusive: at exactly validUntil the fid no longer opens.
bool SimulatedDoorController::fidOpensNow(const std::string& fid) const
{
    auto found = m_fids.find(fid);
    if (found == m_fids.end())
        return false;
    auto now = foundation::Clock::now();
    auto& accepted = found->second;
    return (!accepted.validFrom || *accepted.validFrom <= now) && (!accepted.validUntil || now < *accepted.validUntil);
}

}
