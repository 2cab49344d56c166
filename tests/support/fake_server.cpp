/*
 * Makes throwaway certificates and runs an httplib server on a background thread. The constructor
 * binds the port before that thread starts, and `answer` then takes each GET or POST through the
 * same path: log it, choose a route, wait out its delay, and send, cut or drop the reply. One
 * mutex guards the routes, responders, log and stop flag, which the test's thread shares with the
 * server's. The destructor raises the flag first, so that delayed answers wake up, and then stops
 * and joins.
 */
#include "support/fake_server.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace fake {

// ---- certificates ---------------------------------------------------------------------------------------

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    // No configuration database is attached, so `value` has to be complete in itself and cannot
    // refer to a config section.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext != nullptr, "extension");
    // -1 appends. The certificate takes its own copy, so the extension made here is freed below.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`, signed by `issuer` (itself when null).
Cert make_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key,
                      const std::string& alt_names, long serial) {
    Cert cert(X509_new(), X509_free);
    X509* c = cert.get();
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago, so a slightly differing clock does not reject it, until seven days
    // from now.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tavrello tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    bool authority = issuer == nullptr;
    X509_set_issuer_name(c, authority ? name : X509_get_subject_name(issuer));
    X509* signer = authority ? c : issuer;
    add_extension(c, signer, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add_extension(c, signer, NID_key_usage,
                  authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    // "hash" is computed from the subject's public key, so the key must have been set before this.
    add_extension(c, signer, NID_subject_key_identifier, "hash");
    if (!authority) {
        add_extension(c, signer, NID_ext_key_usage, "serverAuth");
        add_extension(c, signer, NID_subject_alt_name, alt_names);
    }
    // Signing comes last because the signature covers all the fields above; a change after it
    // would invalidate the certificate. The call returns the signature's size, so zero means
    // failure.
    check(X509_sign(c, authority ? key : issuer_key, EVP_sha256()) > 0, "signing");
    return cert;
}

void write_pem(const std::string& path, const std::function<int(FILE*)>& write) {
    FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "cannot write a PEM file");
    int ok = write(f);
    // Closed before the result is checked, so a failed encoding does not leak the file.
    std::fclose(f);
    check(ok == 1, "PEM encoding");
}

}  // namespace

TestCertificates::TestCertificates(const std::string& dir, const std::vector<std::string>& hosts) {
    // Each instance uses two numbers: the first gives its authority 1 and its server certificate
    // 2, the next 3 and 4. The authority's name holds its number, so names differ between
    // instances too.
    static long serial = 1;
    Key ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Key server_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(ca_key && server_key, "key generation");
    Cert ca = make_certificate(ca_key.get(), "Tavrello test authority " + std::to_string(serial), nullptr,
                               nullptr, "", serial);
    serial++;
    std::string alt_names = "IP:127.0.0.1,DNS:localhost";
    for (auto& host : hosts) alt_names += ",DNS:" + host;
    Cert server =
        make_certificate(server_key.get(), "127.0.0.1", ca.get(), ca_key.get(), alt_names, serial++);

    ca_file = dir + "/ca.pem";
    cert_file = dir + "/server.pem";
    key_file = dir + "/server-key.pem";
    write_pem(ca_file, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    write_pem(cert_file, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
    write_pem(key_file, [&](FILE* f) {
        // No cipher and no passphrase: the key is written unencrypted, so the server can load it
        // without a prompt.
        return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

// ---- the server ------------------------------------------------------------------------------------------

namespace {

// cpp-httplib listens with a backlog of 5, so a burst of connections (a client starting many requests at
// once) would see some dropped and retried a second later; this widens the backlog after binding.
template <class Base>
class Listener : public Base {
  public:
    using Base::Base;
    // Has to live in a subclass because `svr_sock_` is protected in httplib. A failed bind gives
    // no positive port, which the constructor turns into an exception.
    int bind_loopback() {
        int port = this->bind_to_any_port("127.0.0.1");
        if (port > 0) ::listen(this->svr_sock_, 128);
        return port;
    }
};

}  // namespace

FakeServer::FakeServer(Scheme scheme, const TestCertificates* certificates) : scheme_(scheme) {
    // A client that goes away mid-answer must not end the test run.
    std::signal(SIGPIPE, SIG_IGN);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
    // Generic because the two schemes pass different listener types. `bind_loopback` must be
    // called before the move into `server_`, whose type is the plain httplib base and does not
    // have it.
    auto setup = [&](auto server) {
        check(server->is_valid(), "the server could not start");
        // One request per connection: stopping never waits for an idle kept-alive connection.
        server->set_keep_alive_max_count(1);
        server->Get(".*", handler);
        server->Post(".*", handler);
        port_ = server->bind_loopback();
        server_ = std::move(server);
    };
    if (scheme == Scheme::Https) {
        check(certificates != nullptr, "an HTTPS server needs certificates");
        setup(std::make_unique<Listener<httplib::SSLServer>>(certificates->cert_file.c_str(),
                                                             certificates->key_file.c_str()));
    } else {
        setup(std::make_unique<Listener<httplib::Server>>());
    }
    check(port_ > 0, "no free port");
    // Set before the thread starts, so request handlers can read it without a race.
    started_ = std::chrono::steady_clock::now();
    // The socket already listens, so connections made before the thread runs simply wait to be accepted.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

FakeServer::~FakeServer() {
    {
        // The flag changes under the mutex, so a delayed answer cannot test it, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_signal_.notify_all();
    // A stop that comes before the thread has begun to listen is lost, and the thread would listen on for
    // ever; so the stop waits for it (a thread that failed to listen is gone within the bound).
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
    thread_.join();
}

void FakeServer::route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier route for the path, but a responder set for the same path still takes
    // precedence in `answer`.
    routes_[path] = std::move(route);
}

void FakeServer::respond(const std::string& path, std::function<Route(const LoggedRequest&)> responder) {
    std::lock_guard lock(mutex_);
    responders_[path] = std::move(responder);
}

std::string FakeServer::url(const std::string& path) const {
    return std::string(scheme_ == Scheme::Https ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoggedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a test can walk it while more requests arrive.
    return log_;
}

void FakeServer::clear_requests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void FakeServer::answer(const httplib::Request& req, httplib::Response& res) {
    Route route{.status = 404, .body = "not found"};
    {
        std::unique_lock lock(mutex_);
        // `target` still holds the query, which `path` lacks: "/x?a=1&b=2" is logged with the
        // query "a=1&b=2".
        auto q = req.target.find('?');
        double arrival =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        // Logged before the route is chosen or waited for, so dropped and delayed requests appear
        // too, and `arrival_ms` leaves out the delay.
        log_.push_back({req.method, req.path, q == std::string::npos ? "" : req.target.substr(q + 1),
                        req.body, arrival});
        auto it = routes_.find(req.path);
        // The route is copied, so changing it later does not affect an answer already under way.
        if (it != routes_.end()) route = it->second;
        if (auto r = responders_.find(req.path); r != responders_.end()) route = r->second(log_.back());
        if (route.delay_ms > 0) {
            auto wait = std::chrono::duration<double, std::milli>(route.delay_ms);
            // The wait releases the mutex, so other requests and the test go on meanwhile. It
            // returns true only when the server is stopping, and the request is then dropped
            // instead of answered.
            if (stop_signal_.wait_for(lock, wait, [this] { return stopping_; })) route.drop = true;
        }
    }
    if (route.drop) {
        drop_connection(req.remote_port);
        return;
    }
    res.status = route.status;
    for (auto& [name, value] : route.headers) res.set_header(name, value);
    // A cut at or past the body's end is no cut: with a 10-byte body, 4 truncates and 10 sends it
    // whole.
    if (route.cut_after < 0 || static_cast<size_t>(route.cut_after) >= route.body.size()) {
        res.set_content(route.body, route.content_type);
        return;
    }
    // Announces the whole length, sends the first bytes, then refuses to go on, which closes the connection.
    auto body = std::make_shared<std::string>(route.body);
    size_t sent_limit = static_cast<size_t>(route.cut_after);
    // httplib calls the provider after `answer` has returned, so the lambda shares ownership of
    // the body instead of referring to the local route.
    res.set_content_provider(body->size(), route.content_type,
                             [body, sent_limit](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // With 10 bytes and a cut at 4, the first call writes min(10, 4)
                                 // = 4 bytes from offset 0; the next starts at offset 4 and
                                 // returns false.
                                 if (offset >= sent_limit) return false;
                                 sink.write(body->data() + offset, std::min(length, sent_limit - offset));
                                 return true;
                             });
}

// The server's end of the connection from `remote_port` is shut down, so the client gets no answer at all.
void FakeServer::drop_connection(int remote_port) const {
    // The handler is given no socket, so the process's descriptors are searched for it. Those that
    // are not IPv4 sockets are skipped, and so is the listening socket, which has no peer.
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t local_len = sizeof local, peer_len = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
            local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
        // Both ports must match in this direction. A client in the same process has them the other
        // way round, so its end is left alone. `shutdown` ends the connection but leaves the
        // descriptor for httplib to close.
        if (ntohs(local.sin_port) == port_ && ntohs(peer.sin_port) == remote_port) shutdown(fd, SHUT_RDWR);
    }
}

int FakeServer::closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    check(fd >= 0, "socket");
    // The port stays zero, which asks the system to pick a free one; `getsockname` then reads
    // which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
              getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    // Closed before the check, so a failed bind does not leak the socket.
    close(fd);
    check(ok, "bind");
    return ntohs(addr.sin_port);
}

}  // namespace fake
