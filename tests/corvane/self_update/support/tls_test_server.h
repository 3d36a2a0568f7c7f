// An HTTPS server on loopback for the update tests: a test authority that http_request trusts
// for the run, and replies chosen per path.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace update_test {

// One reply: the status, the body, and what Content-Length announces (the body's size when
// negative; a larger value cuts the transfer short).
struct reply {
    int status = 200;
    std::string body;
    long long announced = -1;
    int delay_ms = 0; // waits before answering
};

class tls_test_server {
public:
    // Makes the authority and the server's certificate once per run and trusts the authority.
    tls_test_server();
    ~tls_test_server();
    tls_test_server(const tls_test_server&) = delete;
    tls_test_server& operator=(const tls_test_server&) = delete;

    // Paths without a route get 404.
    void route(const std::string& path, reply r);
    // Every request path in the order they came.
    std::vector<std::string> requests();
    std::uint16_t port() const { return port_; }

private:
    void serve();
    void answer(int fd);

    std::mutex lock_;
    std::map<std::string, reply> routes_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    int listener_ = -1;
    std::uint16_t port_ = 0;
    void* context_ = nullptr;
    std::thread thread_;
    std::vector<std::thread> answering_; // the serving thread's own
};

// XZ compression of the bytes.
std::string xz_compress(const std::string& bytes);

} // namespace update_test
