// A loopback HTTP or HTTPS server for tests, on 127.0.0.1 and a free port, running on its own threads.
// Each path answers as its route says (status, body, headers, a delay, a cut, or a dropped connection);
// unknown paths answer 404. Every request is logged for assertions.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace fake {

// A certificate authority made now and a server certificate it signs for 127.0.0.1, localhost and `hosts`,
// written as PEM files into `dir`. Each instance is a different authority.
struct TestCertificates {
    explicit TestCertificates(const std::string& dir, const std::vector<std::string>& hosts = {});
    std::string ca_file;    // the authority's certificate, for the client's CA setting
    std::string cert_file;  // the server's certificate
    std::string key_file;   // the server's private key
};

struct Route {
    int status = 200;
    std::string body{};
    std::string content_type = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers{};
    double delay_ms = 0;  // wall-clock wait before answering
    bool drop = false;    // accept the request and close the connection without an answer
    long cut_after = -1;  // announce the whole body but close after this many bytes (-1: send it all)
};

struct LoggedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // the raw query text, in the order sent, without "?"
    std::string body{};
    double arrival_ms = 0;  // wall-clock ms since the server started
};

class FakeServer {
  public:
    enum class Scheme { Http, Https };
    // An HTTPS server needs certificates.
    explicit FakeServer(Scheme scheme = Scheme::Http, const TestCertificates* certificates = nullptr);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    void route(const std::string& path, Route route);
    // Answers `path` by what each request holds (its query, say), in place of a fixed route. Runs on the
    // server's thread while the log is locked, so it must not call the server.
    void respond(const std::string& path, std::function<Route(const LoggedRequest&)> responder);
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path` ("/x?a=1").
    std::string url(const std::string& path) const;
    std::vector<LoggedRequest> requests() const;
    void clear_requests();

    // A loopback port that nothing listens on: connections to it are refused.
    static int closed_port();

  private:
    void answer(const httplib::Request& req, httplib::Response& res);
    void drop_connection(int remote_port) const;

    Scheme scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::chrono::steady_clock::time_point started_;
    mutable std::mutex mutex_;
    std::condition_variable stop_signal_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::map<std::string, std::function<Route(const LoggedRequest&)>> responders_;
    std::vector<LoggedRequest> log_;
};

}  // namespace fake
