// HTTP requests against small servers on 127.0.0.1 that the tests start themselves.
#include "core/system/http.h"
#include "core/system/string_http_handler.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tests send real requests through http_request to a small server thread and check both ends
// of the exchange. The server parses each request into one of these records, stores it under a
// lock and then lets the route for its path write the reply. On the client side a handler logs the
// callbacks it gets, so a test compares that log, the body and the return value with what it
// expects. Requests can be read back from the server once a reply has arrived.
struct recorded_request {
    std::string request_line;
    std::map<std::string, std::string> headers; // names lower-cased
    std::string body;
};

// Serves one connection at a time, answering each request with what the route for its path
// writes. It stops after a few seconds without connections, so a failing test cannot hang on it.
class test_http_server {
public:
    using route = std::function<void(int fd, const recorded_request&)>;

    // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
    // back. The socket already listens when the constructor returns, so a client may connect at
    // once, even before the thread reaches its first accept.
    explicit test_http_server(std::map<std::string, route> routes) : routes_(std::move(routes)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        // Started in the body, not in the initialiser list: mutex_ and requests_ are declared
        // after thread_, and the thread must not run before they are constructed.
        thread_ = std::thread([this] { serve(); });
    }
    // The loop in serve() sees stop_ after at most one 50 ms poll when it is idle. The listener is
    // closed only after the join, because the thread uses it until then.
    ~test_http_server() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }

    std::uint16_t port() const { return port_; }
    // Returns a copy made under the lock, so the caller can inspect it while the thread goes on
    // serving.
    std::vector<recorded_request> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        int idle_rounds = 0;
        // 100 idle rounds of 50 ms give about five seconds without a connection; each connection
        // that arrives starts the count again.
        while (!stop_ && idle_rounds < 100) {
            pollfd ready{listener_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) {
                ++idle_rounds;
                continue;
            }
            idle_rounds = 0;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0)
                continue;
            handle(fd);
            close(fd);
        }
    }

    // Appends to data until it holds at least size bytes. It may end up with more, since a read
    // takes whatever has arrived. False when the client closes, a read fails, or nothing comes for
    // five seconds; that limit applies to each wait, not to the whole call.
    static bool read_until(int fd, std::string& data, std::size_t size) {
        char chunk[4096];
        while (data.size() < size) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0)
                return false;
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            data.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    void handle(int fd) {
        std::string data;
        std::size_t header_end;
        // Asking for size() + 1 means "at least one more byte", whatever the length of the header.
        // It also ensures that data[0] exists when it is looked at below.
        while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
            if (!read_until(fd, data, data.size() + 1))
                return;
            if (data[0] == '\x16') // a TLS handshake: this server speaks plain HTTP only
                return;
        }
        recorded_request request;
        std::size_t line_end = data.find("\r\n");
        request.request_line = data.substr(0, line_end);
        // header_end is where the blank line's "\r\n\r\n" starts, which is also the end of the
        // last header line. After that line p becomes header_end + 2 and the loop ends; a request
        // without headers never enters it. A repeated name keeps its last value.
        for (std::size_t p = line_end + 2; p < header_end;) {
            const std::size_t e = data.find("\r\n", p);
            const std::string line = data.substr(p, e - p);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(tolower(c));
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            p = e + 2;
        }
        // Without a Content-Length the body counts as empty, so a bodiless request is answered
        // without waiting for more bytes.
        const std::size_t length =
            request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        if (!read_until(fd, data, header_end + 4 + length))
            return;
        request.body = data.substr(header_end + 4, length);
        {
            // Stored before the route writes its reply, so a test that has received the reply will
            // find the request in requests(). The lock is released before the route runs.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        // "POST /echo?x=1 HTTP/1.1" gives the target "/echo?x=1 HTTP/1.1", and cutting at the
        // first space or question mark leaves the path "/echo". Routes thus match whatever the
        // query is.
        const std::string target = request.request_line.substr(request.request_line.find(' ') + 1);
        const std::string path = target.substr(0, target.find_first_of(" ?"));
        const auto found = routes_.find(path);
        if (found != routes_.end())
            found->second(fd, request);
        else
            send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
    }

public:
    // Loops because send may take only part of the data. MSG_NOSIGNAL matters when a client hangs
    // up early, as the handler that stops at its first data makes it do: the send then fails and
    // ends the loop instead of raising SIGPIPE, which would kill the test process.
    static void send_all(int fd, const std::string& data) {
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

private:
    // Not changed after construction, so the serving thread reads it without the lock.
    std::map<std::string, route> routes_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards requests_, which the serving thread appends to and the test thread copies.
    std::mutex mutex_;
    std::vector<recorded_request> requests_;
};

// extra is placed between two header lines, so it must consist of whole lines, each with its own
// "\r\n".
std::string reply(const std::string& status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
}

// The letters repeat every 23 bytes, which does not divide the usual block sizes: losing 4096
// bytes shifts the pattern by 2 letters, so a lost or swapped block shows up in a comparison.
std::string letter_body(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// Records what reaches it as a line of events.
struct recording_handler : http_connection_handler {
    // These two switches choose what the callbacks return; with the defaults every status and all
    // data are accepted.
    bool accept_status_other_than_200 = true;
    bool stop_at_first_data = false;
    std::string events;
    std::string body;
    std::uint32_t largest_chunk = 0;
    int completions = 0;

    // Returning false refuses the reply: its body is then not delivered and the request completes
    // as failed.
    bool on_response(std::uint32_t status, std::uint32_t length) override {
        events += "response " + std::to_string(status) + " " + std::to_string(length) + "; ";
        return status == 200 || accept_status_other_than_200;
    }
    // Chunks are not logged in events, because how a body is split can differ from run to run;
    // only the joined body and the largest chunk are kept.
    bool on_data(const char* bytes, std::uint32_t count) override {
        body.append(bytes, count);
        largest_chunk = std::max(largest_chunk, count);
        return !stop_at_first_data;
    }
    // Counted separately, so that a test can check that completion is reported exactly once.
    void on_complete(bool success) override {
        ++completions;
        events += success ? "complete" : "failed";
    }
};

// "/missing" is deliberately absent from these routes: the tests use it to get the server's own
// 404 reply with the body "nope".
std::map<std::string, test_http_server::route> standard_routes() {
    using server = test_http_server;
    return {
        {"/small", [](int fd, const recorded_request&) { server::send_all(fd, reply("200 OK", "hello")); }},
        {"/empty", [](int fd, const recorded_request&) { server::send_all(fd, reply("200 OK", "")); }},
        {"/echo", [](int fd, const recorded_request& r) { server::send_all(fd, reply("200 OK", r.body)); }},
        {"/big",
         [](int fd, const recorded_request&) {
             server::send_all(fd, reply("200 OK", letter_body(1 << 20)));
         }},
        {"/redirect",
         [](int fd, const recorded_request&) {
             server::send_all(fd, reply("302 Found", "", "Location: /small\r\n"));
         }},
        {"/redirect-ftp",
         [](int fd, const recorded_request&) {
             server::send_all(fd, reply("302 Found", "", "Location: ftp://127.0.0.1/file\r\n"));
         }},
        {"/chunked",
         [](int fd, const recorded_request&) {
             // Streamed in pieces, without a length: the reply ends with the last chunk.
             server::send_all(fd,
                              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
             const std::string all = letter_body(10000);
             // 10000 bytes go out as three pieces of 3000 and one of 1000, with the hexadecimal
             // size lines "bb8" and "3e8".
             for (std::size_t p = 0; p < all.size(); p += 3000) {
                 const std::string piece = all.substr(p, 3000);
                 char size[16];
                 snprintf(size, sizeof size, "%zx\r\n", piece.size());
                 server::send_all(fd, size + piece + "\r\n");
             }
             server::send_all(fd, "0\r\n\r\n");
         }},
    };
}

// Leaves method and scheme at their defaults, which send a GET over plain HTTP; tests change
// single fields afterwards.
http_request_info get(std::uint16_t port, const std::string& path) {
    http_request_info request;
    request.host = "127.0.0.1";
    request.port = port;
    request.path = path;
    request.user_agent = "Corvane-test/1";
    return request;
}

TEST(http_request, get_streams_replies_to_the_handler) {
    test_http_server server(standard_routes());
    struct row {
        const char* path;
        bool refuse_other_statuses;
        bool stop_at_first_data;
        const char* events;
        std::string body; // with stop_at_first_data: what the first chunk must be a prefix of
    };
    // A chunked reply announces no length, so the handler is told 0. A followed redirect reports
    // only the final reply, not the 302. A refused status leaves the body empty, whereas an
    // accepted 404 delivers "nope".
    const row rows[] = {
        {"/small", false, false, "response 200 5; complete", "hello"},
        {"/empty", false, false, "response 200 0; complete", ""},
        {"/chunked", false, false, "response 200 0; complete", letter_body(10000)},
        {"/big", false, false, "response 200 1048576; complete", letter_body(1 << 20)},
        {"/missing", true, false, "response 404 4; failed", ""},
        {"/missing", false, false, "response 404 4; complete", "nope"},
        {"/big", false, true, "response 200 1048576; failed", letter_body(4096)},
        {"/redirect", false, false, "response 200 5; complete", "hello"},
        {"/redirect-ftp", false, false, "failed", ""}, // redirects go to http and https only
    };
    for (const row& r : rows) {
        recording_handler handler;
        handler.accept_status_other_than_200 = !r.refuse_other_statuses;
        handler.stop_at_first_data = r.stop_at_first_data;
        // True even for the rows that end in "failed": the return value tells whether the request
        // could be sent, and on_complete tells whether the reply was taken whole.
        EXPECT_TRUE(http_request(get(server.port(), r.path), handler)) << r.path;
        EXPECT_EQ(handler.events, r.events) << r.path;
        EXPECT_LE(handler.largest_chunk, 4096u) << r.path;
        EXPECT_EQ(handler.completions, 1) << r.path;
        // Where the first chunk ends depends on timing, so the test asks only for a non-empty
        // prefix of the expected text; 4096 letters are enough, as no chunk may be larger.
        if (r.stop_at_first_data) {
            EXPECT_GT(handler.body.size(), 0u) << r.path;
            EXPECT_EQ(handler.body, r.body.substr(0, handler.body.size())) << r.path;
        } else {
            // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
            // letters.
            EXPECT_TRUE(handler.body == r.body) << r.path << ": " << handler.body.size() << " bytes";
        }
    }
}

TEST(http_request, sends_method_path_headers_and_body_as_asked) {
    test_http_server server(standard_routes());
    http_request_info post = get(server.port(), "/echo?x=1&y=%20z");
    // Method 1 sends a POST with the body; method 2, used below, sends a POST and leaves the body
    // out even though one is set.
    post.method = 1;
    const std::string twelve = "twelve bytes";
    post.body.assign(twelve.begin(), twelve.end());
    recording_handler posted;
    EXPECT_TRUE(http_request(post, posted));
    EXPECT_EQ(posted.events, "response 200 12; complete");
    EXPECT_EQ(posted.body, twelve);

    http_request_info bare = get(server.port(), "/echo");
    bare.method = 2; // POST without the body
    bare.body = post.body;
    bare.allow_cache = true;
    recording_handler bare_handler;
    EXPECT_TRUE(http_request(bare, bare_handler));
    EXPECT_EQ(bare_handler.events, "response 200 0; complete");

    const std::vector<recorded_request> seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].request_line, "POST /echo?x=1&y=%20z HTTP/1.1");
    EXPECT_EQ(seen[0].headers.at("content-length"), "12");
    EXPECT_EQ(seen[0].headers.count("content-type"), 0u);
    // An Expect header would announce a client that waits for an interim reply, which this server
    // does not send.
    EXPECT_EQ(seen[0].headers.count("expect"), 0u);
    EXPECT_EQ(seen[0].headers.at("user-agent"), "Corvane-test/1");
    EXPECT_EQ(seen[0].headers.at("accept"), "*/*");
    EXPECT_EQ(seen[0].headers.at("cache-control"), "no-cache");
    EXPECT_EQ(seen[0].headers.at("pragma"), "no-cache");
    EXPECT_EQ(seen[0].body, twelve);
    EXPECT_EQ(seen[1].request_line, "POST /echo HTTP/1.1");
    EXPECT_EQ(seen[1].body, "");
    // allow_cache was set for this request, so the no-cache header seen on the first one must be
    // gone.
    EXPECT_EQ(seen[1].headers.count("cache-control"), 0u);

    recording_handler got;
    EXPECT_TRUE(http_request(get(server.port(), "/small"), got));
    EXPECT_EQ(server.requests().back().request_line, "GET /small HTTP/1.1");
}

// Binds to port 0 to have the kernel pick a number, then closes the socket without ever listening,
// so a connection to that port is refused.
std::uint16_t unused_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(http_request, failures_to_send_return_false_after_telling_the_handler) {
    recording_handler refused;
    EXPECT_FALSE(http_request(get(unused_port(), "/"), refused));
    EXPECT_EQ(refused.events, "failed");
    EXPECT_EQ(refused.completions, 1);

    // HTTPS to a plain server: the TLS handshake fails before any reply.
    test_http_server server(standard_routes());
    http_request_info secure = get(server.port(), "/small");
    secure.scheme = 1;
    recording_handler tls;
    EXPECT_FALSE(http_request(secure, tls));
    EXPECT_EQ(tls.events, "failed");

    // A host that is no host name cannot even be prepared: the handler hears nothing.
    http_request_info smuggled = get(server.port(), "/small");
    // Unlike the two failures above, this one is found before anything is sent, so on_complete is
    // not called either. A caller cannot count on the handler alone to learn of a false return.
    smuggled.host = "127.0.0.1/evil@other";
    recording_handler bad;
    EXPECT_FALSE(http_request(smuggled, bad));
    EXPECT_EQ(bad.events, "");
}

TEST(http_request, https_refuses_a_certificate_it_cannot_verify) {
    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "openssl is not installed";
    test_support::temp_dir dir;
    const auto made = test_support::run_command(
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "key.pem", "-out",
         dir / "cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.exit_code, 0) << made.err;

    // openssl s_server answers one connection; its "ACCEPT" line (line-buffered through stdbuf)
    // says it is listening.
    const std::uint16_t port = unused_port();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t server = fork();
    if (server == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        const std::string cert = dir / "cert.pem", key = dir / "key.pem";
        execl("/usr/bin/stdbuf", "stdbuf", "-oL", "/usr/bin/openssl", "s_server", "-accept", accept.c_str(),
              "-cert", cert.c_str(), "-key", key.c_str(), "-www", "-naccept", "1",
              static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit ends the child without running the test
        // program's own clean-up; the parent then sees the pipe end without an "ACCEPT".
        _exit(127);
    }
    // The parent must give up its copy of the write end, or a child that dies early would never
    // show as end of file on the pipe.
    close(out[1]);
    // Ends and reaps the server on every way out of the test, including the early return of a
    // failed ASSERT. The pid stays right because stdbuf replaces itself with openssl.
    struct end_server {
        pid_t pid;
        ~end_server() {
            kill(pid, SIGTERM);
            int status = 0;
            test_support::wait_for_child(pid, status);
        }
    } ending{server};
    std::string said;
    char chunk[256];
    // Output is gathered because the word may be split between two reads. Ten seconds of silence
    // or the end of the pipe leaves the loop, and the ASSERT below then shows what was said.
    while (said.find("ACCEPT") == std::string::npos) {
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0)
            break;
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        said.append(chunk, static_cast<std::size_t>(got));
    }
    close(out[0]);
    ASSERT_NE(said.find("ACCEPT"), std::string::npos) << said;

    http_request_info secure = get(port, "/");
    secure.scheme = 1;
    recording_handler handler;
    EXPECT_FALSE(http_request(secure, handler));
    EXPECT_EQ(handler.events, "failed");
}

} // namespace

TEST(string_http_connection_handler, keeps_only_a_whole_200_body_within_its_limit) {
    using server = test_http_server;
    auto routes = standard_routes();
    routes["/cut"] = [](int fd, const recorded_request&) {
        // Promises more than it sends, then hangs up.
        server::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nhalf");
    };
    test_http_server s(std::move(routes));
    struct row {
        const char* path;
        std::size_t limit;
        std::string expected;
    };
    // The limit is inclusive: "hello" passes with 5 and is dropped entirely with 4. Replies that
    // are too long, cut short or not a 200 leave the target empty, not partly filled.
    const row rows[] = {
        {"/small", 1024, "hello"}, {"/small", 5, "hello"}, {"/chunked", 20000, letter_body(10000)},
        {"/missing", 1024, ""},    {"/cut", 1024, ""},     {"/big", 100000, ""},
        {"/small", 4, ""},
    };
    for (const row& r : rows) {
        std::string target;
        string_http_connection_handler handler(target, r.limit);
        // The result is ignored, since only what ends up in target matters here.
        http_request(get(s.port(), r.path), handler);
        EXPECT_TRUE(target == r.expected)
            << r.path << " limit " << r.limit << ": " << target.size() << " bytes";
    }
}
