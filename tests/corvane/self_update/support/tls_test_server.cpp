// The update tests' HTTPS server and XZ encoder.
#include "support/tls_test_server.h"

#include "core/system/http.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <arpa/inet.h>
#include <lzma.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace update_test {
namespace {

// Serves HTTPS on a loopback port with a certificate from a throwaway authority, and packs test
// data as XZ. The first server constructed creates the authority with the openssl tool and
// registers it for the HTTP client; later servers reuse its files. A server has one accepting
// thread, which starts another thread for each connection, and those share the routes and the
// request log under lock_. Destruction stops and joins the threads before it releases the socket
// and the TLS context they use.
struct authority {
    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of declaration.
    test_support::temp_dir dir;
    std::string certificate = dir / "server.pem";
    std::string key = dir / "server.key";

    authority() {
        const auto run = [](const std::vector<std::string>& argv) {
            const auto out = test_support::run_command(argv);
            if (out.exit_code != 0) {
                std::cerr << "openssl failed: " << out.err << '\n';
                std::abort();
            }
        };
        const std::string curve = "ec_paramgen_curve:prime256v1";
        run({"openssl", "req",
             "-x509",   "-newkey",
             "ec",      "-pkeyopt",
             curve,     "-nodes",
             "-keyout", dir / "ca.key",
             "-out",    dir / "ca.pem",
             "-days",   "2",
             "-subj",   "/CN=Update Test Authority",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign"});
        run({"openssl", "req", "-newkey", "ec", "-pkeyopt", curve, "-nodes", "-keyout", key, "-out",
             dir / "server.csr", "-subj", "/CN=127.0.0.1"});
        // Clients reach the server by address, and certificate checks look for an address among
        // the IP entries of subjectAltName, so the common name alone is not enough.
        test_support::write_file(dir / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
        run({"openssl", "x509", "-req", "-in", dir / "server.csr", "-CA", dir / "ca.pem", "-CAkey",
             dir / "ca.key", "-CAcreateserial", "-out", certificate, "-days", "2", "-extfile",
             dir / "ext.cnf"});
        set_http_test_authority(dir / "ca.pem");
    }
};

const authority& test_authority() {
    static authority made;
    return made;
}

// Continues after a partial write from the offset in done. A failed write ends it quietly, so a
// client that hangs up early does not stop the test program.
void send_all(SSL* ssl, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int wrote = SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (wrote <= 0)
            return;
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace

tls_test_server::tls_test_server() {
    const authority& a = test_authority();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context || SSL_CTX_use_certificate_file(context, a.certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, a.key.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::cerr << "TLS set-up failed\n";
        std::abort();
    }
    context_ = context;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in address is still zero, so bind lets the system pick a free one and getsockname
    // reads it back for port(). Servers can therefore run side by side.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::cerr << "listen failed\n";
        std::abort();
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the new thread uses listener_ at once and its connections use
    // context_.
    thread_ = std::thread([this] { serve(); });
}

tls_test_server::~tls_test_server() {
    // The flag has to be set before the join, or serve() would never leave its loop. The join also
    // covers the answering threads, so a reply still waiting out its delay_ms holds up
    // destruction.
    stop_ = true;
    thread_.join();
    close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

void tls_test_server::route(const std::string& path, reply r) {
    const std::lock_guard<std::mutex> hold(lock_);
    routes_[path] = std::move(r);
}

std::vector<std::string> tls_test_server::requests() {
    const std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

void tls_test_server::serve() {
    while (!stop_) {
        pollfd ready{listener_, POLLIN, 0};
        // Waits at most 20 ms at a time, so stop_ is noticed even when no client connects.
        if (poll(&ready, 1, 20) <= 0)
            continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        answering_.emplace_back([this, fd] { answer(fd); });
    }
    for (std::thread& t : answering_)
        t.join();
}

void tls_test_server::answer(int fd) {
    // A read that gets nothing for ten seconds fails, so a silent client cannot block the joins at
    // shutdown for good.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = SSL_read(ssl, chunk, sizeof chunk);
            if (got <= 0)
                break;
            request.append(chunk, static_cast<std::size_t>(got));
        }
        // For "GET /a?b=1 HTTP/1.1" start is 3 and end is 10, which gives the 6 characters
        // "/a?b=1". With no blank at all start + 1 wraps to 0, and the check below skips the
        // reply.
        const std::size_t start = request.find(' ');
        const std::size_t end = request.find(' ', start + 1);
        if (start != std::string::npos && end != std::string::npos) {
            std::string path = request.substr(start + 1, end - start - 1);
            reply r{404, "not found"};
            {
                // Held just for the log and the lookup. The reply is copied out, so a delay or a
                // slow send does not block route() or other connections.
                const std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(path);
                const std::size_t query = path.find('?');
                auto found = routes_.find(path);
                // A route that includes the query wins; otherwise "/a?b=1" falls back to the route
                // "/a". The log keeps the full path either way.
                if (found == routes_.end() && query != std::string::npos)
                    found = routes_.find(path.substr(0, query));
                if (found != routes_.end())
                    r = found->second;
            }
            if (r.delay_ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
            const long long announced = r.announced < 0 ? static_cast<long long>(r.body.size()) : r.announced;
            send_all(ssl, "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                              std::to_string(announced) + "\r\nConnection: close\r\n\r\n" + r.body);
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
}

std::string xz_compress(const std::string& bytes) {
    // The bound is the largest size this input can need, so a single call is enough and the unused
    // tail is cut off afterwards.
    std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
    std::size_t used = 0;
    if (lzma_easy_buffer_encode(0, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                bytes.size(), reinterpret_cast<uint8_t*>(out.data()), &used,
                                out.size()) != LZMA_OK)
        std::abort();
    out.resize(used);
    return out;
}

} // namespace update_test
