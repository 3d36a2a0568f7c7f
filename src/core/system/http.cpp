// HTTP requests through libcurl.
#include "core/system/http.h"

#include "core/text/substring.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

struct transfer {
    http_connection_handler* handler;
    CURL* curl;
    bool responded = false; // on_response was called for the final reply
    bool accepted = true;   // the handler took the status and every chunk so far
    bool stopped_by_us = false;
    bool location_seen = false; // the response being received names a redirect target
};

// Called for every header line of every response, including interim and redirect responses; the
// blank line that ends the final response's headers hands its status to the handler.
size_t on_header(char* line, size_t size, size_t count, void* context) {
    auto* t = static_cast<transfer*>(context);
    const size_t length = size * count;
    const bool blank =
        (length == 2 && line[0] == '\r' && line[1] == '\n') || (length == 1 && line[0] == '\n');
    if (!blank) {
        const substring text(line, length);
        if (text.starts_with_nocase("HTTP/"))
            t->location_seen = false;
        else if (text.starts_with_nocase("Location:"))
            t->location_seen = true;
        return length;
    }
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1)
        return length;
    if (status / 100 == 3 && t->location_seen)
        return length; // curl follows it (or refuses to); the handler sees only the final reply
    curl_off_t content_length = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &content_length);
    const std::uint32_t announced =
        content_length < 0 ? 0 : static_cast<std::uint32_t>(std::min<curl_off_t>(content_length, UINT32_MAX));
    t->responded = true;
    if (!t->handler->on_response(static_cast<std::uint32_t>(status), announced)) {
        t->accepted = false;
        t->stopped_by_us = true;
        return 0; // ends the transfer
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* context) {
    auto* t = static_cast<transfer*>(context);
    const size_t length = size * count;
    for (size_t done = 0; done < length;) {
        const size_t chunk = std::min<size_t>(length - done, 4096);
        if (!t->handler->on_data(data + done, static_cast<std::uint32_t>(chunk))) {
            t->accepted = false;
            t->stopped_by_us = true;
            return 0;
        }
        done += chunk;
    }
    return length;
}

CURLU* make_url(const http_request_info& request) {
    CURLU* url = curl_url();
    if (!url)
        return nullptr;
    const std::string port = std::to_string(request.port ? request.port : request.scheme == 1 ? 443 : 80);
    std::string path = request.path, query;
    if (const size_t mark = path.find('?'); mark != std::string::npos) {
        query = path.substr(mark + 1);
        path.resize(mark);
    }
    if (path.empty() || path[0] != '/')
        path.insert(0, 1, '/');
    // Each part is set on its own, so a host or path cannot smuggle in another scheme, host or port.
    bool ok = curl_url_set(url, CURLUPART_SCHEME, request.scheme == 1 ? "https" : "http", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, request.host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, port.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, path.c_str(), 0) == CURLUE_OK;
    if (ok && !query.empty())
        ok = curl_url_set(url, CURLUPART_QUERY, query.c_str(), 0) == CURLUE_OK;
    if (!ok) {
        curl_url_cleanup(url);
        return nullptr;
    }
    return url;
}

std::mutex test_authority_lock;
std::string test_authority;

} // namespace

void set_http_test_authority(std::string pem_path) {
    const std::lock_guard<std::mutex> hold(test_authority_lock);
    test_authority = std::move(pem_path);
}

bool http_request(const http_request_info& request, http_connection_handler& handler) {
    static std::once_flag global_setup;
    std::call_once(global_setup, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    CURLU* url = make_url(request);
    if (!url) {
        curl_easy_cleanup(curl);
        return false;
    }
    curl_slist* headers = nullptr;
    // curl would add a form content type and, for larger bodies, a 100-continue wait; the body is
    // sent as it stands.
    headers = curl_slist_append(headers, "Content-Type:");
    headers = curl_slist_append(headers, "Expect:");
    if (!request.allow_cache) {
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
    }

    transfer t{&handler, curl};
    curl_easy_setopt(curl, CURLOPT_CURLU, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        const std::lock_guard<std::mutex> hold(test_authority_lock);
        if (!test_authority.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, test_authority.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Without limits a silent server would hold the thread forever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (request.method != 0) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        const bool with_body = request.method == 1;
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         with_body ? curl_off_t(request.body.size()) : curl_off_t(0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                         with_body && !request.body.empty() ? request.body.data() : "");
    }

    const CURLcode outcome = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_url_cleanup(url);
    curl_slist_free_all(headers);

    if (outcome == CURLE_OK && t.responded) {
        handler.on_complete(t.accepted);
        return true;
    }
    handler.on_complete(false);
    // Nothing came back (no connection, no TLS session, no reply): the request was not sent.
    return t.responded || t.stopped_by_us || status != 0;
}
