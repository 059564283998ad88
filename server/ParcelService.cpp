/*
 * Holds the parcel store in memory behind m_mutex, seeded from seed/parcels.xml and replaceable
 * through setParcels, and answers list, tracking, query-page and pickup-code picture requests from
 * it. install registers the fixed routes, remembers the server and clears m_served.
 * servePickupCodes then adds one route per pickup code not yet served, and setParcels calls it
 * again so new codes get routes too. Each picture route keeps only its code and calls
 * pickupPicture, which checks the store at request time, so a code dropped from the store answers
 * 404.
 */
#include "server/ParcelService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <cairo.h>
#include <qrencode.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace operatorstub {

namespace {

    // Writes each item as a name element whose children are its fields in key order; values are
    // escaped, keys are written as they are.
    std::string elements(const std::vector<ParcelService::Fields>& items, const std::string& name)
    {
        std::string body;
        for (auto& item : items) {
            body += "  <" + name + ">\n";
            for (auto& [key, value] : item)
                body += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
            body += "  </" + name + ">\n";
        }
        return body;
    }

    Reply listReply(const std::vector<ParcelService::Fields>& items)
    {
        Reply reply;
        reply.body = SeedXml::document("<list>\n" + elements(items, "express") + "</list>\n");
        return reply;
    }

    // A positive whole number of at most six digits, else none.
    std::optional<int> positive(const std::string& text)
    {
        if (text.empty() || text.size() > 6)
            return std::nullopt;
        int value { 0 };
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Text that only starts with a number, such as "12a", or a value below 1, such as "0" or
        // "-5", gives none; the six-character limit caps a value at 999999.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1)
            return std::nullopt;
        return value;
    }

    // cairo's PNG write callback: each chunk it hands over is appended to the std::string passed
    // as closure.
    cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
    {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    }

}

ParcelService::ParcelService(const std::filesystem::path& dataDir) { seed(dataDir); }

void ParcelService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "parcels.xml");
    if (!root)
        return;
    // Only owner elements under the root, and express elements under those, become parcels; a
    // parcel's owner is its owner element's userId.
    for (auto& owner : root->children) {
        if (owner.name != "owner")
            continue;
        for (auto& element : owner.children) {
            if (element.name != "express")
                continue;
            Parcel parcel;
            parcel.owner = owner.field("userId");
            parcel.type = element.field("type");
            // Every field but type and track becomes a parcel field, and track children become the
            // tracking steps in file order.
            for (auto& [key, value] : element.fields) {
                if (key != "type" && key != "track")
                    parcel.fields[key] = value;
            }
            for (auto& step : element.children) {
                if (step.name == "track")
                    parcel.track.push_back(step.fields);
            }
            m_parcels.push_back(std::move(parcel));
        }
    }
}

void ParcelService::install(StandInServer& server)
{
    server.handleReading(kListPath, [this](const RecordedRequest& request) { return listPage(request); });
    server.handleReading(kTrackPath, [this](const RecordedRequest& request) { return trackSteps(request); });
    server.handleReading(kQueryPagePath, [this](const RecordedRequest& request) { return queryPage(request); });
    {
        std::lock_guard lock(m_mutex);
        m_server = &server;
        m_served.clear();
    }
    servePickupCodes();
}

void ParcelService::servePickupCodes()
{
    std::vector<std::string> codes;
    StandInServer* server { nullptr };
    {
        std::lock_guard lock(m_mutex);
        server = m_server;
        // Before install there is no server, so codes from the seed or setParcels get routes only
        // once install runs.
        if (!server)
            return;
        for (auto& parcel : m_parcels) {
            auto code = parcel.fields.find("qrcode");
            // The insert succeeds only for a code not yet routed, so a code held by several
            // parcels, or routed before a setParcels, gets one route.
            if (code != parcel.fields.end() && !code->second.empty() && m_served.insert(code->second).second)
                codes.push_back(code->second);
        }
    }
    // Routes are registered after m_mutex is released, and each handler keeps its own copy of the
    // code.
    for (auto& code : codes) {
        server->handleReading(kQrPrefix + code, [this, code](const RecordedRequest&) {
            if (auto reply = pickupPicture(code))
                return *reply;
            Reply missing;
            missing.status = 404;
            missing.contentType = "text/plain;charset=UTF-8";
            missing.body = "not found\n";
            return missing;
        });
    }
}

void ParcelService::setParcels(std::vector<Parcel> parcels)
{
    {
        std::lock_guard lock(m_mutex);
        m_parcels = std::move(parcels);
    }
    servePickupCodes();
}

std::vector<ParcelService::Parcel> ParcelService::parcels() const
{
    std::lock_guard lock(m_mutex);
    return m_parcels;
}

Reply ParcelService::listPage(const RecordedRequest& request) const
{
    auto owner = request.param("userId").value_or("");
    auto type = request.param("type").value_or("");
    // A missing pageNum or perSize defaults to 1 or 10; a present but invalid one makes the page
    // empty.
    auto pageNum = positive(request.param("pageNum").value_or("1"));
    auto perSize = positive(request.param("perSize").value_or(std::to_string(kDefaultPageSize)));
    std::vector<Fields> page;
    if (!owner.empty() && (type == "0" || type == "1") && pageNum && perSize) {
        // Example: pageNum 3 and perSize 10 give first 20, so the 21st to 30th matching parcels in
        // store order are answered; perSize 500 is cut to 100. index counts only parcels of this
        // owner and list.
        size_t size = static_cast<size_t>(std::min(*perSize, kMaxPageSize));
        size_t first = static_cast<size_t>(*pageNum - 1) * size;
        size_t index { 0 };
        std::lock_guard lock(m_mutex);
        for (auto& parcel : m_parcels) {
            if (parcel.owner != owner || parcel.type != type)
                continue;
            if (index >= first && index < first + size)
                page.push_back(parcel.fields);
            ++index;
        }
    }
    return listReply(page);
}

Reply ParcelService::trackSteps(const RecordedRequest& request) const
{
    auto id = request.param("expressId").value_or("");
    std::vector<Fields> steps;
    if (!id.empty()) {
        std::lock_guard lock(m_mutex);
        for (auto& parcel : m_parcels) {
            auto found = parcel.fields.find("expressId");
            if (found != parcel.fields.end() && found->second == id) {
                // The first parcel whose expressId matches wins; a parcel without expressId never
                // matches.
                steps = parcel.track;
                break;
            }
        }
    }
    return listReply(steps);
}

Reply ParcelService::queryPage(const RecordedRequest& request) const
{
    // The waybill number is escaped before it goes into the HTML.
    auto postid = SeedXml::escaped(request.param("postid").value_or(""));
    Reply reply;
    reply.contentType = "text/html;charset=UTF-8";
    reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>快递查询</title></head>\n<body>\n"
                 "<h1>快递查询</h1>\n<p>运单号：<span id=\"postid\">"
        + postid + "</span></p>\n<p>暂无更多物流信息。</p>\n</body></html>\n";
    return reply;
}

std::optional<Reply> ParcelService::pickupPicture(const std::string& code) const
{
    {
        std::lock_guard lock(m_mutex);
        // Checked again on each request because a route stays registered after setParcels drops
        // its code.
        bool known = std::any_of(m_parcels.begin(), m_parcels.end(), [&](const Parcel& parcel) {
            auto found = parcel.fields.find("qrcode");
            return found != parcel.fields.end() && found->second == code;
        });
        if (!known)
            return std::nullopt;
    }
    auto png = qrPng(code);
    if (png.empty())
        return std::nullopt;
    Reply reply;
    reply.contentType = "image/png";
    reply.body = std::move(png);
    return reply;
}

std::string ParcelService::qrPng(const std::string& text)
{
    if (text.empty())
        return {};
    // Version 0 lets libqrencode pick the smallest symbol holding the text at level M, and it
    // returns null when none does; the unique_ptr frees the symbol on every return.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    constexpr int kQuietZone { 4 };
    constexpr int kModulePixels { 8 };
    // A four-module quiet zone is added on each side, with eight pixels per module: a 21-module
    // symbol gives 29 modules and a 232-pixel square.
    int modules = code->width + 2 * kQuietZone;
    int side = modules * kModulePixels;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    // The whole surface is painted white first. Then each dark module, the low bit of its data
    // byte, is added as a rectangle to one path that is filled once in black.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                cairo_rectangle(cr, (x + kQuietZone) * kModulePixels, (y + kQuietZone) * kModulePixels, kModulePixels,
                    kModulePixels);
        }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    // On a failed write the partial bytes are dropped, so callers get the same empty result as for
    // text that does not fit.
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &png) != CAIRO_STATUS_SUCCESS)
        png.clear();
    cairo_surface_destroy(surface);
    return png;
}

}
