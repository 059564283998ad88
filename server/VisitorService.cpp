/*
 * Serves two separate kinds of visitor pass from state guarded by one mutex: door-key passes in
 * `m_passes`, answered in JSON, and app-server passes in `m_crmPasses`, answered in XML. The
 * handlers that add passes ask `m_doors` whether the owner is a resident before taking the lock,
 * then check the form and wrap each refusal in `unchanged`. `qrCode` and `passPicture` only check
 * under the lock that a key or id is known, then draw the PNG outside it with `qrPicture`, which
 * uses libqrencode for the modules and cairo for the image. Reasons of visit are loaded once from
 * the seed file.
 */
#include "server/VisitorService.h"
#include "server/RequestContext.h"
#include "server/Unchanged.h"

#include "server/DoorKeyService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <cairo.h>
#include <nlohmann/json.hpp>
#include <qrencode.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>

namespace operatorstub {

namespace {

    constexpr const char* kSuccess { "IOD00000" };
    constexpr const char* kRefused { "IOD0010" };
    constexpr const char* kLimitReached { "IOD0010.1" };
    constexpr const char* kUnusableForm { "IOD0010.2" };
    constexpr const char* kNotAuthenticated { "IODB0002" };
    // Each module is drawn as an 8 by 8 pixel square inside a white border four modules wide; a
    // code of width 21 gives (21 + 2 * 4) * 8 = 232 pixels per side.
    constexpr int kModulePixels { 8 };
    constexpr int kQuietModules { 4 };

    Reply jsonReply(const nlohmann::json& body)
    {
        Reply reply;
        reply.contentType = "application/json;charset=UTF-8";
        reply.body = body.dump();
        return reply;
    }

    Reply refusal(const std::string& code, const std::string& subCode = {})
    {
        // Refusals carry an empty "body" object, with "subCode" present only when one is given.
        nlohmann::json body { { "code", code }, { "msg", "" }, { "body", nlohmann::json::object() } };
        if (!subCode.empty())
            body["subCode"] = subCode;
        return jsonReply(body);
    }

    Reply xmlReply(const std::string& body)
    {
        Reply reply;
        reply.body = SeedXml::document(body);
        return reply;
    }

    Reply notFound()
    {
        Reply reply;
        reply.status = 404;
        reply.contentType = "text/plain;charset=UTF-8";
        reply.body = "no such pass\n";
        return reply;
    }

    // A whole number from first to last within the bounds, else none.
    std::optional<int> number(const std::string& text, int low, int high)
    {
        // from_chars must consume the whole text, so "12a", " 5" and "+5" give none, as does "100"
        // when the high bound is 99.
        int value { 0 };
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
            return std::nullopt;
        return value;
    }

    // Local "yyyy-MM-dd HH:mm" (or "yyyy-MM-dd") as milliseconds since 1970.
    std::optional<int64_t> localMilliseconds(const std::string& text, const char* pattern, size_t length)
    {
        // The exact length rejects forms get_time might still accept, such as a month or hour
        // without its leading zero.
        if (text.size() != length)
            return std::nullopt;
        std::tm fields {};
        std::istringstream in(text);
        in >> std::get_time(&fields, pattern);
        // Anything left after the pattern makes the text unusable.
        if (in.fail() || in.peek() != std::char_traits<char>::eof())
            return std::nullopt;
        // A tm_isdst of -1 lets mktime decide from the local zone whether summer time applies.
        fields.tm_isdst = -1;
        auto seconds = std::mktime(&fields);
        if (seconds == -1)
            return std::nullopt;
        return static_cast<int64_t>(seconds) * 1000;
    }

    std::string withoutPrefix(const std::string& text, const std::string& prefix)
    {
        // Strips the prefix once when present; text without it is returned whole.
        return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
    }

}

VisitorService::VisitorService(const std::filesystem::path& dataDir, const DoorKeyService& doors)
    : m_doors { doors }
{
    // A missing or unreadable seed file leaves no reasons, so every saveCrmVisitPass is then
    // answered "0".
    if (auto root = SeedXml::read(dataDir / "seed" / "visit-reasons.xml")) {
        for (auto* reason : SeedXml::all(*root, "visitReason"))
            m_reasons.push_back({ reason->field("reasonId"), reason->field("reasonName") });
    }
}

void VisitorService::install(StandInServer& server)
{
    // Kept so that new passes can build their keyUrl from the server's base URL.
    m_server = &server;
    // The two handlers that add passes are registered with `handle`, the others with
    // `handleReading`.
    server.handle(kPassPath, [this](const RecordedRequest& request) { return pass(request); });
    server.handleReading(kListPath, [this](const RecordedRequest& request) { return list(request); });
    server.handleReading(kQRCodePath, [this](const RecordedRequest& request) { return qrCode(request); });
    server.handleReading(kReasonsPath, [this](const RecordedRequest& request) { return reasonList(request); });
    server.handle(kSavePath, [this](const RecordedRequest& request) { return save(request); });
    server.handleReading(kDetailPath, [this](const RecordedRequest& request) { return detail(request); });
    server.handleReading(kPassPicturePath, [this](const RecordedRequest& request) { return passPicture(request); });
}

void VisitorService::setPassLimit(size_t limit)
{
    std::lock_guard lock(m_mutex);
    m_passLimit = limit;
}

void VisitorService::scriptPassReply(std::optional<std::string> body)
{
    std::lock_guard lock(m_mutex);
    m_scripted = std::move(body);
}

void VisitorService::addPass(Pass pass)
{
    std::lock_guard lock(m_mutex);
    m_passes.push_back(std::move(pass));
}

void VisitorService::setNow(std::function<Clock::time_point()> now)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

std::vector<VisitorService::Pass> VisitorService::passes() const
{
    std::lock_guard lock(m_mutex);
    return m_passes;
}

std::vector<VisitorService::CrmPass> VisitorService::crmPasses() const
{
    std::lock_guard lock(m_mutex);
    return m_crmPasses;
}

std::string VisitorService::newKey()
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string key { "VP" };
    // XOR with a counter that grows on each call keeps two keys apart even if the random bits
    // repeat; `pass` calls this under the lock, which guards the counter.
    auto bits = RequestContext::randomBits() ^ ++m_keySeed;
    // Sixteen hex digits are taken lowest nibble first, so bits ending in 0x3A start the key
    // "VPA3".
    for (int i { 0 }; i < 16; ++i, bits >>= 4)
        key.push_back(hex[bits & 0x0F]);
    return key;
}

std::string VisitorService::qrPicture(const std::string& text)
{
    if (text.empty())
        return {};
    struct CodeDeleter {
        void operator()(QRcode* code) const { QRcode_free(code); }
    };
    // Version 0 lets libqrencode choose the smallest version that fits the bytes, at
    // error-correction level M.
    std::unique_ptr<QRcode, CodeDeleter> code { QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M) };
    if (!code)
        return {};
    int side = (code->width + 2 * kQuietModules) * kModulePixels;
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    auto* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y { 0 }; y < code->width; ++y) {
        for (int x { 0 }; x < code->width; ++x) {
            // The lowest bit of each module byte marks a dark module; the squares are collected
            // into one path and filled once.
            if (code->data[y * code->width + x] & 1)
                cairo_rectangle(cr, (x + kQuietModules) * kModulePixels, (y + kQuietModules) * kModulePixels,
                    kModulePixels, kModulePixels);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    // Each chunk of PNG output is appended to the string passed as the closure.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

Reply VisitorService::pass(const RecordedRequest& request)
{
    auto ownerId = request.param("ownerId").value_or("");
    bool resident = m_doors.isResident(ownerId);
    std::lock_guard lock(m_mutex);
    // A scripted body is returned before the residency check, so it answers anyone and keeps no
    // pass.
    if (m_scripted) {
        Reply reply;
        reply.contentType = "application/json;charset=UTF-8";
        reply.body = *m_scripted;
        return reply;
    }
    if (!resident)
        return unchanged(refusal(kNotAuthenticated));

    Pass pass;
    pass.ownerId = ownerId;
    pass.projectId = request.param("projectId").value_or("");
    pass.visitorName = request.param("visitorName").value_or("");
    pass.target = request.param("target").value_or("");
    auto total = number(request.param("total").value_or(""), 1, 99);
    auto times = number(request.param("times").value_or(""), 1, 99);
    auto driveCar = request.param("driveCar").value_or("");
    auto start = localMilliseconds(request.param("startTime").value_or(""), "%Y-%m-%d %H:%M", 16);
    auto end = localMilliseconds(withoutPrefix(request.param("endTime").value_or(""), "至"), "%Y-%m-%d %H:%M", 16);
    // driveCar must be exactly one of the two accepted strings; an end equal to the start is
    // accepted.
    if (pass.visitorName.empty() || !total || !times || (driveCar != "是" && driveCar != "否") || !start || !end
        || *end < *start)
        return unchanged(refusal(kRefused, kUnusableForm));

    // Now comes from `m_now`, which setNow can replace, in milliseconds to compare with endTime.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(m_now().time_since_epoch()).count();
    size_t valid { 0 };
    // Only passes whose end has not passed count: with the default limit of 10, an owner holding
    // ten such passes is refused, but once one has ended the next is accepted.
    for (auto& each : m_passes) {
        if (each.ownerId == ownerId && each.endTime >= now)
            ++valid;
    }
    if (valid >= m_passLimit)
        return unchanged(refusal(kRefused, kLimitReached));

    pass.total = *total;
    pass.times = *times;
    pass.driveCar = driveCar == "是";
    pass.startTime = *start;
    pass.endTime = *end;
    pass.key = newKey();
    // Before `install` the keyUrl holds only the path and key.
    pass.keyUrl = (m_server ? m_server->baseURL() : std::string()) + kQRCodePath + "?key=" + pass.key;
    m_passes.push_back(pass);
    return jsonReply(
        { { "code", kSuccess }, { "msg", "成功" }, { "body", { { "key", pass.key }, { "keyUrl", pass.keyUrl } } } });
}

Reply VisitorService::list(const RecordedRequest& request) const
{
    auto ownerId = request.param("ownerId").value_or("");
    if (!m_doors.isResident(ownerId))
        return refusal(kNotAuthenticated);
    std::lock_guard lock(m_mutex);
    auto visitors = nlohmann::json::array();
    for (auto& pass : m_passes) {
        if (pass.ownerId != ownerId)
            continue;
        visitors.push_back({ { "visitorName", pass.visitorName }, { "total", pass.total }, { "target", pass.target },
            { "driveCar", pass.driveCar ? 1 : 0 }, { "startTime", pass.startTime }, { "endTime", pass.endTime },
            { "times", pass.times }, { "keyUrl", pass.keyUrl }, { "projectId", pass.projectId } });
    }
    return jsonReply({ { "code", kSuccess }, { "msg", "成功" }, { "subCode", "" }, { "visitors", visitors } });
}

Reply VisitorService::qrCode(const RecordedRequest& request) const
{
    auto key = request.param("key").value_or("");
    {
        std::lock_guard lock(m_mutex);
        // The picture is drawn only for a key some pass holds, and outside the lock, since
        // qrPicture touches no member state.
        auto known = std::any_of(m_passes.begin(), m_passes.end(), [&](const Pass& pass) { return pass.key == key; });
        if (key.empty() || !known)
            return notFound();
    }
    Reply reply;
    reply.contentType = "image/png";
    reply.body = qrPicture(key);
    return reply;
}

Reply VisitorService::reasonList(const RecordedRequest&) const
{
    // Reads `m_reasons` without the lock; only the constructor fills it.
    std::string body { "<list>\n" };
    for (auto& reason : m_reasons) {
        body += "  <visitReason><reasonId>" + SeedXml::escaped(reason.reasonId) + "</reasonId><reasonName>"
            + SeedXml::escaped(reason.reasonName) + "</reasonName></visitReason>\n";
    }
    return xmlReply(body + "</list>\n");
}

Reply VisitorService::save(const RecordedRequest& request)
{
    auto field = [&request](const char* name) { return request.param(name).value_or(""); };
    bool resident = m_doors.isResident(field("ownerId"));
    std::lock_guard lock(m_mutex);
    auto knownReason = std::any_of(m_reasons.begin(), m_reasons.end(),
        [&](const Reason& reason) { return reason.reasonId == field("visitReason"); });
    bool usable = resident && !field("houseInfoId").empty() && !field("visitor").empty()
        && number(field("availNumber"), 1, 5) && knownReason
        && localMilliseconds(field("availDate") + " 00:00", "%Y-%m-%d %H:%M", 16);
    if (!usable)
        return unchanged(xmlReply("<string>0</string>\n"));
    // Passes are only appended, so ids run 1, 2, 3 in the order kept.
    CrmPass pass { std::to_string(m_crmPasses.size() + 1), {} };
    // Every field is stored in this fixed order with its value as sent, an absent one as empty.
    for (auto* name :
        { "projectId", "ownerId", "houseInfoId", "telephone", "visitor", "availNumber", "visitReason", "availDate" })
        pass.fields.emplace_back(name, field(name));
    m_crmPasses.push_back(std::move(pass));
    return xmlReply("<string>1</string>\n");
}

Reply VisitorService::detail(const RecordedRequest& request) const
{
    auto ownerId = request.param("ownerId").value_or("");
    std::lock_guard lock(m_mutex);
    // Searched from the newest, so the owner's latest pass is the one listed; an empty ownerId
    // matches none, and an owner without passes gets an empty list.
    for (auto pass = m_crmPasses.rbegin(); pass != m_crmPasses.rend(); ++pass) {
        auto owner = std::find_if(
            pass->fields.begin(), pass->fields.end(), [](const auto& field) { return field.first == "ownerId"; });
        if (owner == pass->fields.end() || owner->second != ownerId || ownerId.empty())
            continue;
        return xmlReply("<list>\n  <crmVisitPass><id>" + pass->id + "</id><codePath>visitpass/qrcode.png?id=" + pass->id
            + "</codePath></crmVisitPass>\n</list>\n");
    }
    return xmlReply("<list>\n</list>\n");
}

Reply VisitorService::passPicture(const RecordedRequest& request) const
{
    auto id = request.param("id").value_or("");
    {
        std::lock_guard lock(m_mutex);
        auto known
            = std::any_of(m_crmPasses.begin(), m_crmPasses.end(), [&](const CrmPass& pass) { return pass.id == id; });
        if (id.empty() || !known)
            return notFound();
    }
    Reply reply;
    reply.contentType = "image/png";
    // The picture encodes the id behind a fixed prefix, not the stored fields.
    reply.body = qrPicture("VISITPASS-" + id);
    return reply;
}

}
