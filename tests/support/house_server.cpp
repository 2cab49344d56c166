/*
 * Plays the house-ads service on a loopback server and lets a test read back what was asked of it.
 * kind_of sorts each script query, and the handler answers from the matching slot, which a test
 * can replace between requests; reports get a fixed empty object. script and reports later sort
 * the logged queries with the same kind_of, so answering and counting agree. The slots are shared
 * by the handler and the setters, and mutex_ guards both sides.
 */
#include "support/house_server.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

#include "platform/core.hpp"

namespace house_server {

namespace fs = std::filesystem;

namespace {

// Takes a hex digit in either case: 'F' becomes 'f' - 'a' + 10 = 15.
int hex_value(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
}

std::string percent_decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow, so a "%" nearer the end is copied as it stands. "%2B" gives
        // 2 * 16 + 11 = 43, a "+", which is not looked at again and so does not turn into a blank.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// The order decides: a query with both "&cn=" and "&tpl=" is a report. Those two marks include the
// "&", so neither matches a key that comes first in the query.
std::string kind_of(const std::string& query) {
    if (query.rfind("ref=", 0) == 0) return "referrer";
    if (query.find("&cn=") != std::string::npos) return "report";
    if (query.find("&tpl=") != std::string::npos) return "template";
    return "creative";
}

}  // namespace

// `text` stands between single quotes in the shell command, so it must hold none itself. printf %s
// adds no newline that would be enciphered with it. A phrase "ab" gives the key 6162 followed by
// 60 zeros. The result is empty when the pipe cannot be opened.
std::string openssl_vector(const std::string& text, const std::string& phrase) {
    std::string hex;
    for (size_t i = 0; i < 32; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x",
                      i < phrase.size() ? static_cast<unsigned char>(phrase[i]) : 0);
        hex += byte;
    }
    std::string command = "printf %s '" + text + "' | openssl enc -aes-256-cbc -K " + hex +
                          " -iv 00000000000000000000000000000000 -nosalt | base64 -w0";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string png_bytes(const fs::path& dir) {
    fs::path file = dir / "solid.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 128, 255, 255));
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Query decoded(const std::string& query) {
    Query out;
    size_t start = 0;
    // For "a=1&b" the pairs start at 0 and 4, giving a with "1" and b with an empty value; start
    // then becomes 6, past the size of 5, and the loop ends. Since start may equal the size, an
    // empty query gives one pair with an empty key, and so does a trailing "&". Keys are left
    // undecoded.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        size_t eq = pair.find('=');
        out.emplace_back(pair.substr(0, eq),
                         eq == std::string::npos ? "" : percent_decoded(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

// The first value counts when a key is repeated.
std::string value_of(const Query& q, const std::string& key) {
    for (const auto& [k, v] : q)
        if (k == key) return v;
    return "<absent>";
}

std::vector<std::string> keys_of(const Query& q) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : q) keys.push_back(k);
    return keys;
}

// The asset names "bg" and "close" must match the keys under "assets" in creative_json, which hold
// the image addresses.
Json layout() {
    return Json{{"blocks", {{{"h", 60}}, {{"h", 0}}}},
                {"items",
                 {{{"asset", "bg"}, {"z", 0}, {"touch_id", "block"}},
                  {{"asset", "close"},
                   {"w", 40},
                   {"h", 40},
                   {"position", "relative"},
                   {"block", 1},
                   {"right", true},
                   {"top", true},
                   {"touch_id", "close"}},
                  {{"type", "rect"},
                   {"w", 200},
                   {"h", 60},
                   {"color", {0.1, 0.7, 0.2}},
                   {"position", "relative"},
                   {"block", 2},
                   {"block_align", true},
                   {"align_y", 0.8},
                   {"touch_id", "action"}},
                  {{"type", "rating"}, {"x", 0}, {"y", 40}}}}};
}

HouseServer::HouseServer(const fs::path& dir, const fake::TestCertificates* tls)
    : server(tls ? fake::FakeServer::Scheme::Https : fake::FakeServer::Scheme::Http, tls),
      png(png_bytes(dir)) {
    server.respond(kScript, [this](const fake::LoggedRequest& r) {
        // The slot is copied into the return value while the lock is held, so a setter that
        // replaces it right after cannot change this answer.
        std::lock_guard lock(mutex_);
        std::string kind = kind_of(r.query);
        if (kind == "referrer") return referrer_;
        if (kind == "report") return fake::Route{.body = "{}"};
        if (kind == "template") return tpl_;
        return creative_;
    });
    // creative_json writes the server's port into its image addresses, so this can only come once
    // the server member is built.
    set_creative(creative_json());
    set_template(Json{{"success", true}, {"template", {{"version", 3}, {"layout", layout()}}}});
    for (const char* name : {"/img/close-hd.png", "/img/bg-hd.png", "/img/close.png", "/img/bg.png"})
        server.route(name, {.body = png, .content_type = "image/png"});
}

Json HouseServer::creative_json() const {
    return Json{{"success", true},
                {"request_id", "r-7"},
                {"assets",
                 {{"template", "tpl/full_v1"},
                  {"tpl_version", 3},
                  {"assets", {{"close", host() + "/img/close.png"}, {"bg", host() + "/img/bg.png"}}},
                  {"url", "https://store.example/app"},
                  {"sku", "com.zorbil.other"},
                  {"rating_value", 3.5},
                  {"users_value", 12345},
                  {"rating_show", true},
                  {"users_show", true}}}};
}

void HouseServer::set_creative(const Json& body) {
    set(creative_, {.body = body.dump(), .content_type = "text/html"});
}
void HouseServer::set_creative(fake::Route r) {
    set(creative_, std::move(r));
}
void HouseServer::set_template(const Json& body) {
    set(tpl_, {.body = body.dump()});
}
void HouseServer::set_template(fake::Route r) {
    set(tpl_, std::move(r));
}
void HouseServer::set_referrer(fake::Route r) {
    set(referrer_, std::move(r));
}

std::vector<std::string> HouseServer::script(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
        if (r.path == kScript && kind_of(r.query) == kind) out.push_back(r.query);
    return out;
}

std::vector<std::string> HouseServer::reports() const {
    // Each report goes out on its own, so a busy machine may deliver them out of order: the reports the
    // server has received, in the order the game sent them.
    std::multiset<std::string> received;
    // A multiset, because one "cn" may be reported more than once. Each match below uses up one
    // copy: with A, B, A sent and only B and A received so far, the trace gives A, then B, and the
    // second A is skipped.
    for (const std::string& q : script("report")) received.insert(value_of(decoded(q), "cn"));
    std::vector<std::string> out;
    for (const platform::Json& e : platform::trace().events()) {
        if (e.value("ev", "") != "http") continue;
        const std::string url = e.value("url", "");
        const size_t at = url.find(std::string(kScript) + "?");
        if (at == std::string::npos) continue;
        const std::string query = url.substr(at + std::string(kScript).size() + 1);
        if (kind_of(query) != "report") continue;
        auto it = received.find(value_of(decoded(query), "cn"));
        if (it == received.end()) continue;
        out.push_back(*it);
        received.erase(it);
    }
    return out;
}

int HouseServer::image_requests(const std::string& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
}

void HouseServer::set(fake::Route& slot, fake::Route r) {
    std::lock_guard lock(mutex_);
    slot = std::move(r);
}

}  // namespace house_server
