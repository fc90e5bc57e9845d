#include "platform/url_session.h"

#include "support/hand_run_loop.h"
#include "support/loopback_server.h"
#include "support/test_media.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace larkspool {
namespace {

using Code = URLError::Code;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// A session, the loop it reports to, and a server that is spoken with.
class URLSessionTest : public testing::Test {
protected:
    LoopbackServer server;
    HandRunLoop runLoop;
    URLSessionConfiguration configuration{.timeoutIntervalForRequest = 10, .timeoutIntervalForResource = 20};

    URLResult send(URLRequest request)
    {
        CurlURLSession session(runLoop, configuration);
        std::optional<URLResult> result;
        const URLTask task = session.dataTask(std::move(request), [&](URLResult r) { result = std::move(r); });
        if (!runLoop.turnUntil([&] { return result.has_value(); })) throw std::runtime_error("no result");
        return *result;
    }
    URLResult send() { return send({.url = server.url(), .body = "hello"}); }

    static std::optional<Code> errorCode(const URLResult& result)
    {
        const auto* error = std::get_if<URLError>(&result);
        return error ? std::optional(error->code()) : std::nullopt;
    }
};

TEST_F(URLSessionTest, PostsTheBodyWithTheHeadersAsTheyAreWritten)
{
    server.play(httpReply(200, "fine"));
    const URLResult result =
        send({.url = server.url("/a/b"), .headers = {{"x-Mixed-case", "one two"}, {"empty", ""}}, .body = "hi"});
    const auto& reply = std::get<URLReply>(result);
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.body, "fine");
    EXPECT_THAT(server.requests(), testing::ElementsAre("POST /a/b HTTP/1.1\r\n"
                                                        "Host: 127.0.0.1:" +
                                                        std::to_string(server.port()) +
                                                        "\r\n"
                                                        "Accept: */*\r\n"
                                                        "x-Mixed-case: one two\r\n"
                                                        "empty:\r\n"
                                                        "Content-Length: 2\r\n"
                                                        "Content-Type: application/x-www-form-urlencoded\r\n"
                                                        "\r\n"
                                                        "hi"));
}

TEST_F(URLSessionTest, SendsAndReceivesAnyBytesAndLongBodiesAtOnce)
{
    std::string bytes(3'000'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    server.play(httpReply(200, bytes));
    const auto start = Clock::now();
    const URLResult result = send({.url = server.url(), .body = bytes});
    EXPECT_EQ(std::get<URLReply>(result).body, bytes);
    EXPECT_EQ(httpBody(server.requests().at(0)), bytes);
    EXPECT_EQ(server.requests().at(0).find("Expect"), std::string::npos);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(URLSessionTest, EveryStatusIsAReplyWithItsBody)
{
    for (const int status : {200, 204, 301, 400, 401, 403, 404, 429, 500, 529}) {
        SCOPED_TRACE(status);
        const std::string body = status == 204 ? "" : "words";
        server.play(httpReply(status, body));
        const URLResult result = send();
        EXPECT_EQ(std::get<URLReply>(result).statusCode, status);
        EXPECT_EQ(std::get<URLReply>(result).body, body);
    }
}

TEST_F(URLSessionTest, ARedirectIsAReplyAndIsNotFollowed)
{
    LoopbackServer elsewhere;
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.play(httpReply(status, "", "Location: " + elsewhere.url() + "\r\n"));
        const URLResult result = send({.url = server.url(), .headers = {{"x-api-key", "secret"}}, .body = "hello"});
        EXPECT_EQ(std::get<URLReply>(result).statusCode, status);
    }
    EXPECT_EQ(elsewhere.connections(), 0u);
    EXPECT_EQ(server.connections(), 5u);
}

TEST_F(URLSessionTest, AReplyInSlowPiecesIsPutTogether)
{
    configuration.timeoutIntervalForRequest = 0.4;
    const std::string reply = httpReply(200, "abcdefghij");
    LoopbackServer::Script script;
    for (std::size_t i = 0; i < reply.size(); i += 4) script.pieces.push_back({reply.substr(i, 4), 40ms});
    ASSERT_GT(script.pieces.size() * 40, 480u); // All of it takes longer than the silence that is allowed.
    server.play(script);
    EXPECT_EQ(std::get<URLReply>(send()).body, "abcdefghij");
}

TEST_F(URLSessionTest, AReplyInChunksAndOneThatEndsWithTheConnectionAreWhole)
{
    server.play("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n");
    EXPECT_EQ(std::get<URLReply>(send()).body, "abcdefg");
    server.play("HTTP/1.1 200 OK\r\n\r\nto the end");
    EXPECT_EQ(std::get<URLReply>(send()).body, "to the end");
}

TEST_F(URLSessionTest, SilenceTimesOutWhereverItFalls)
{
    configuration.timeoutIntervalForRequest = 0.15;
    struct Case {
        const char* when;
        std::string said;
        bool readsRequest;
    };
    for (const Case& c :
         {Case{"before a word", "", true}, Case{"within the head", "HTTP/1.1 200 OK\r\nContent-", true},
          Case{"within the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true}, Case{"without reading", "", false}}) {
        SCOPED_TRACE(c.when);
        server.play({.pieces = {{c.said}}, .end = LoopbackServer::Script::End::hold, .readsRequest = c.readsRequest});
        const auto start = Clock::now();
        EXPECT_EQ(errorCode(send()), Code::timedOut);
        EXPECT_GE(Clock::now() - start, 150ms);
        EXPECT_LT(Clock::now() - start, 5s);
    }
}

TEST_F(URLSessionTest, AReplyThatTricklesOnAndOnTimesOutAsAWhole)
{
    configuration.timeoutIntervalForResource = 0.3;
    server.play({.pieces = {{"HTTP/1.1 200 OK\r\n\r\n"}, {"x", 20ms, 1000}}});
    const auto start = Clock::now();
    EXPECT_EQ(errorCode(send()), Code::timedOut);
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(URLSessionTest, AConnectionThatIsNotTakenUpTimesOut)
{
    // A server that listens and never speaks, so that the encryption is not agreed on.
    server.play({.end = LoopbackServer::Script::End::hold, .readsRequest = false});
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    const auto start = Clock::now();
    EXPECT_EQ(errorCode(send({.url = url, .timeoutInterval = 0.15, .body = "hello"})), Code::timedOut);
    EXPECT_GE(Clock::now() - start, 150ms);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(URLSessionTest, AConnectionThatBreaksOffIsLost)
{
    struct Case {
        const char* when;
        std::string said;
    };
    for (const Case& c : {Case{"before a word", ""}, Case{"within the body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"},
                          Case{"within a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc"},
                          Case{"between chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"}}) {
        SCOPED_TRACE(c.when);
        server.play(c.said);
        EXPECT_EQ(errorCode(send()), Code::networkConnectionLost);
    }
}

TEST_F(URLSessionTest, ABodyEndsWhereItsLengthSays)
{
    server.play("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef");
    EXPECT_EQ(std::get<URLReply>(send()).body, "abc");
}

TEST_F(URLSessionTest, AServerThatSpeaksNoHTTPGivesAReplyWithoutAStatus)
{
    for (const char* said : {"SSH-2.0-OpenSSH_9.2\r\n", "\x16\x03\x01 garbage \xFF\xFE"}) {
        SCOPED_TRACE(said);
        server.play(std::string(said));
        const URLResult result = send();
        ASSERT_TRUE(std::holds_alternative<URLReply>(result)) << std::get<URLError>(result).what();
        EXPECT_EQ(std::get<URLReply>(result).statusCode, std::nullopt);
    }
}

TEST_F(URLSessionTest, AReplyBeyondTheBoundIsGivenUp)
{
    configuration.largestReply = 1000;
    const std::string most(1000, 'x');
    server.play(httpReply(200, most));
    EXPECT_EQ(std::get<URLReply>(send()).body, most);

    server.play(httpReply(200, most + "x"));
    EXPECT_EQ(errorCode(send()), Code::replyTooLarge) << "told beforehand";
    server.play("HTTP/1.1 200 OK\r\n\r\n" + most + "x");
    EXPECT_EQ(errorCode(send()), Code::replyTooLarge) << "not told";
}

TEST_F(URLSessionTest, FiftyMegabytesAreNotKept)
{
    const std::string megabyte(std::size_t{1} << 20, 'x');
    server.play({.pieces = {{"HTTP/1.1 200 OK\r\n\r\n"}, {.bytes = megabyte, .times = 50}}});
    EXPECT_EQ(errorCode(send()), Code::replyTooLarge);
}

TEST_F(URLSessionTest, HeadersWithoutEndAreGivenUp)
{
    const std::string header = "X-More: " + std::string(1000, 'x') + "\r\n";
    server.play({.pieces = {{"HTTP/1.1 200 OK\r\n"}, {.bytes = header, .times = 100'000}}});
    EXPECT_EQ(errorCode(send()), Code::replyTooLarge);
}

TEST_F(URLSessionTest, NobodyAtThePortIsNoConnection)
{
    std::string url;
    {
        const LoopbackServer gone;
        url = gone.url();
    }
    EXPECT_EQ(errorCode(send({.url = url})), Code::cannotConnectToHost);
}

TEST_F(URLSessionTest, AHostWithoutAnAddressIsNotFound)
{
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(proxy);
    // Without any network the machine is told to be offline instead.
    EXPECT_THAT(errorCode(send({.url = "https://larkspool.invalid/"})),
                testing::AnyOf(Code::cannotFindHost, Code::notConnectedToInternet));
}

TEST_F(URLSessionTest, WhatIsNoWebAddressIsRefused)
{
    for (const char* url :
         {"", "::", "https://", "ftp://127.0.0.1/", "file:///etc/hosts", "https://name:word@127.0.0.1/", "https://a b/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(errorCode(send({.url = url})), Code::badURL);
    }
}

TEST_F(URLSessionTest, OnlyThisMachineIsReachedWithoutEncryption)
{
    for (const char* url :
         {"http://192.0.2.1/", "http://127.example.com/", "http://localhost.example.com/", "http://[2001:db8::1]/"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(errorCode(send({.url = url})), Code::insecureConnection);
    }
    server.play(httpReply(200, "fine"));
    EXPECT_EQ(errorCode(send({.url = "http://localhost:" + std::to_string(server.port())})), std::nullopt);
}

TEST_F(URLSessionTest, AHeaderWithALineBreakIsNotSentAndNotTold)
{
    for (const std::string& value : {std::string("secret\r\nx-other: 1"), std::string("secret\n"), std::string("secret\0", 7)}) {
        SCOPED_TRACE(value);
        const URLResult result = send({.url = server.url(), .headers = {{"x-api-key", value}}});
        EXPECT_EQ(errorCode(result), Code::badHeader);
        EXPECT_EQ(std::get<URLError>(result).localizedDescription().find("secret"), std::string::npos);
    }
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(URLSessionTest, AProxyOfTheEnvironmentDoesNotStandBeforeThisMachine)
{
    setenv("http_proxy", "http://127.0.0.1:1/", 1);
    server.play(httpReply(200, "fine"));
    const URLResult result = send();
    unsetenv("http_proxy");
    EXPECT_EQ(errorCode(result), std::nullopt);
}

TEST_F(URLSessionTest, TheResultWaitsForTheRunLoop)
{
    server.play(httpReply(200, "fine"));
    CurlURLSession session(runLoop, configuration);
    std::optional<std::thread::id> thread;
    const URLTask task = session.dataTask({.url = server.url()}, [&](URLResult) { thread = std::this_thread::get_id(); });
    ASSERT_TRUE(runLoop.waitForStep());
    EXPECT_FALSE(thread);
    runLoop.turn();
    EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(URLSessionTest, ACancelledTaskEndsAtOnceAndTellsNothing)
{
    server.play({.end = LoopbackServer::Script::End::hold});
    CurlURLSession session(runLoop, configuration);
    bool isTold = false;
    URLTask task = session.dataTask({.url = server.url()}, [&](URLResult) { isTold = true; });
    ASSERT_TRUE(server.waitForRequests(1));
    const auto start = Clock::now();
    task.cancel();
    EXPECT_LT(Clock::now() - start, 500ms);
    runLoop.turn();
    EXPECT_FALSE(isTold);
}

TEST_F(URLSessionTest, ATaskCancelledBehindItsReplyTellsNothing)
{
    server.play(httpReply(200, "fine"));
    CurlURLSession session(runLoop, configuration);
    bool isTold = false;
    {
        const URLTask task = session.dataTask({.url = server.url()}, [&](URLResult) { isTold = true; });
        ASSERT_TRUE(runLoop.waitForStep());
    }
    runLoop.turn();
    EXPECT_FALSE(isTold);
}

TEST_F(URLSessionTest, ACompletionMayReplaceItsOwnTask)
{
    server.play(httpReply(200, "one"));
    server.play(httpReply(200, "two"));
    CurlURLSession session(runLoop, configuration);
    std::vector<std::string> bodies;
    URLTask task;
    const std::function<void(URLResult)> told = [&](URLResult result) {
        bodies.push_back(std::get<URLReply>(result).body);
        if (bodies.size() == 1) task = session.dataTask({.url = server.url()}, told);
    };
    task = session.dataTask({.url = server.url()}, told);
    ASSERT_TRUE(runLoop.turnUntil([&] { return bodies.size() == 2; }));
    EXPECT_THAT(bodies, testing::ElementsAre("one", "two"));
}

/// A server with a certificate that it signed itself for the name "localhost".
class EncryptedServer {
public:
    EncryptedServer()
    {
        const std::string made = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                 "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
                                 key() + " -out " + certificate() + " 2>/dev/null";
        if (std::system(made.c_str()) != 0) throw std::runtime_error("openssl is missing");
        // What comes on its standard input goes to whom it serves.
        const std::string command = "(printf 'HTTP/1.1 200 OK\\r\\nContent-Length: 4\\r\\n\\r\\nfine'; sleep 0.5) | "
                                    "timeout 20 openssl s_server -accept 127.0.0.1:0 -naccept 1 -cert " +
                                    certificate() + " -key " + key() + " 2>/dev/null";
        pipe_ = popen(command.c_str(), "r");
        char line[256];
        while (pipe_ && port_ == 0 && std::fgets(line, sizeof line, pipe_)) std::sscanf(line, "ACCEPT 127.0.0.1:%d", &port_);
        if (port_ == 0) throw std::runtime_error("openssl does not serve");
    }
    ~EncryptedServer() { pclose(pipe_); } // It ends after one connection.
    EncryptedServer(const EncryptedServer&) = delete;
    EncryptedServer& operator=(const EncryptedServer&) = delete;

    std::string certificate() const { return folder_.path("certificate.pem"); }
    std::string url(const std::string& host) const { return "https://" + host + ":" + std::to_string(port_) + "/"; }

private:
    std::string key() const { return folder_.path("key.pem"); }

    TemporaryFolder folder_;
    FILE* pipe_ = nullptr;
    int port_ = 0;
};

TEST_F(URLSessionTest, ACertificateThatNobodyVouchesForIsNotTrusted)
{
    const EncryptedServer encrypted;
    EXPECT_EQ(errorCode(send({.url = encrypted.url("localhost")})), Code::serverCertificateUntrusted);
}

TEST_F(URLSessionTest, ACertificateForAnotherNameIsNotTrusted)
{
    const EncryptedServer encrypted;
    configuration.trustedCertificates = encrypted.certificate();
    EXPECT_EQ(errorCode(send({.url = encrypted.url("127.0.0.1")})), Code::serverCertificateUntrusted);
}

TEST_F(URLSessionTest, ACertificateOfATrustedAuthorityIsAccepted)
{
    const EncryptedServer encrypted;
    configuration.trustedCertificates = encrypted.certificate();
    const URLResult result = send({.url = encrypted.url("localhost")});
    ASSERT_EQ(errorCode(result), std::nullopt);
    EXPECT_EQ(std::get<URLReply>(result).body, "fine");
}

} // namespace
} // namespace larkspool
