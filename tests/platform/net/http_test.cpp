// The HTTP client against a real server on loopback: outcomes and error texts,
// the readers, TLS verification, connection reuse, and how requests meet the
// frame loop and routines.
#include "platform/net/http.h"

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "support/http_server.h"
#include "support/media_fixtures.h"

using namespace engine;
using namespace http_fixture;

namespace {

// Shared setup for the client tests. Members are destroyed in reverse order, so the world goes
// before the directory. The client is not started here, because tests choose their own options or
// need none at all.
struct HttpTest : ::testing::Test {
    TempDir dir;
    World world;
    // Borrowed from the world, and null before startClient() and after stopClient().
    Http* http = nullptr;

    // Turning the echo off still leaves the lines readable through log().lines(), which the query
    // test depends on.
    HttpTest() { world.log().setEcho(false); }
    void startClient(HttpOptions options = {}) { http = &world.installHttp(options); }
    void stopClient() {
        world.shutDownHttp();
        http = nullptr;
    }
    // Needs a started client. It hands the world to runUntil() until the request is done. A
    // timeout is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, so the caller still gets the request.
    std::shared_ptr<HttpRequest> fetch(const std::string& url) {
        auto request = http->get(url);
        EXPECT_TRUE(runUntil(world, [&] { return request->done(); })) << url;
        return request;
    }
};

TEST_F(HttpTest, StatusesOfFourHundredAndAboveFailWithTheStatusAndKeepTheBody) {
    FileServer server(dir.path());
    startClient();
    struct Case {
        int status;
        bool fails;
    };
    // 399 and 400 sit on either side of the limit. A 302 is handed back as it is and does not
    // count as a failure.
    for (Case c : {Case{200, false}, Case{204, false}, Case{302, false}, Case{399, false},
                   Case{400, true}, Case{404, true}, Case{500, true}, Case{503, true}}) {
        SCOPED_TRACE(c.status);
        auto request = fetch(server.base() + "/status/" + std::to_string(c.status));
        EXPECT_EQ(request->status(), c.status);
        EXPECT_EQ(request->failed(), c.fails);
        if (c.fails) {
            EXPECT_NE(request->error().find(std::to_string(c.status)), std::string::npos)
                << request->error();
            EXPECT_EQ(request->text(), "status " + std::to_string(c.status));
        } else {
            EXPECT_EQ(request->error(), "");
            // A 204 answer has no body by the rules of HTTP, so its text is empty.
            EXPECT_EQ(request->text(), c.status == 204 ? "" : "status " + std::to_string(c.status));
        }
    }
    // The answer's headers, by their names in any case.
    auto held = fetch(server.base() + "/status/429?retry-after=7");
    EXPECT_EQ(held->status(), 429);
    EXPECT_EQ(held->header("Retry-After"), "7");
    EXPECT_EQ(held->header("retry-after"), "7");
    EXPECT_EQ(held->header("content-type"), "text/plain");
    // A missing header reads as an empty string.
    EXPECT_EQ(held->header("X-Nothing"), "");
}

TEST_F(HttpTest, ReadersDecodeImagesAndAudioAndReportBodiesThatAreNeither) {
    std::string png = pngBytes(6, 3, 200);
    std::string mp3 = mp3Bytes(0.5);
    writeFile(dir.path() / "skin.png", png);
    writeFile(dir.path() / "track.mp3", mp3);
    writeFile(dir.path() / "list.txt", "a**b*");
    FileServer server(dir.path());
    startClient();

    auto image = fetch(server.base() + "/skin.png");
    ASSERT_FALSE(image->failed()) << image->error();
    EXPECT_EQ(image->bytes(), png);
    std::string error;
    // decoded() leaves the body in place, which lets the same request be tried as audio next and
    // go to the workers at the end of the test.
    auto texture = image->decoded<Texture>(&error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->width(), 6);
    EXPECT_EQ(texture->height(), 3);
    // The stored byte 200 reads back as 200 / 255, about 0.784. The tolerance of 0.01 is roughly
    // two and a half byte steps.
    EXPECT_NEAR(texture->pixel(1, 1).x, 200 / 255.0f, 0.01f);
    EXPECT_FALSE(image->decoded<AudioClip>(&error));
    EXPECT_FALSE(error.empty());

    auto track = fetch(server.base() + "/track.mp3");
    // Clears the message left by the failed audio attempt, so that it is not printed as the cause
    // if this decode fails.
    error.clear();
    auto clip = track->decoded<AudioClip>(&error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_NEAR(clip->length(), 0.5, 0.15);  // the encoder pads a frame or two

    // Handed to the client's workers, the body moves there and the decoding
    // outlives its request, finishing on a later frame with the same clip.
    auto handed = fetch(server.base() + "/track.mp3");
    auto decoding = handed->decodeOnWorkers<AudioClip>();
    EXPECT_TRUE(handed->bytes().empty()) << "the body moved to the decoding";
    handed.reset();
    // No frame may run between the handover and this check, because the decoding finishes on a
    // later frame.
    EXPECT_FALSE(decoding->result(&error));
    EXPECT_NE(error.find("still being decoded"), std::string::npos) << error;
    ASSERT_TRUE(runUntil(world, [&] { return decoding->done(); }));
    // A finished decoding leaves the count even while its handle is still held.
    EXPECT_EQ(http->decodings(), 0u);
    auto handedClip = decoding->take(&error);
    ASSERT_TRUE(handedClip) << error;
    EXPECT_EQ(handedClip->samples(), clip->samples());
    EXPECT_EQ(handedClip->sampleRate(), clip->sampleRate());
    EXPECT_FALSE(decoding->take()) << "handed over once";

    auto notAudio = fetch(server.base() + "/skin.png");
    auto notAudioDecoding = notAudio->decodeOnWorkers<AudioClip>();
    // Unlike the failed request below, this body is present and gets past the handover, so the
    // decoding has to be waited for.
    ASSERT_TRUE(runUntil(world, [&] { return notAudioDecoding->done(); }));
    EXPECT_FALSE(notAudioDecoding->result(&error));
    EXPECT_NE(error.find("MPEG"), std::string::npos) << error;
    auto gone = fetch(server.base() + "/missing.mp3");
    EXPECT_TRUE(gone->failed());
    EXPECT_FALSE(gone->decoded<AudioClip>(&error));
    // The request's own error is passed on, not a complaint about the body of the 404 answer.
    EXPECT_EQ(error, gone->error());
    auto goneDecoding = gone->decodeOnWorkers<AudioClip>();
    EXPECT_TRUE(goneDecoding->done());  // nothing to decode: finished at once
    EXPECT_FALSE(goneDecoding->result(&error));
    EXPECT_EQ(error, gone->error());

    auto text = fetch(server.base() + "/list.txt");
    EXPECT_EQ(text->text(), "a**b*");
    error.clear();
    EXPECT_FALSE(text->decoded<Texture>(&error));
    EXPECT_NE(error.find("image"), std::string::npos) << error;

    // A failed request has nothing to decode; the reader says why.
    auto missing = fetch(server.base() + "/missing.png");
    error.clear();
    EXPECT_FALSE(missing->decoded<Texture>(&error));
    EXPECT_EQ(error, missing->error());

    // Images on the workers: what is plainly no image, and what failed, ends at
    // once with the reader's error; an image comes out as the reader makes it.
    auto notImage = text->decodeOnWorkers<Texture>();
    EXPECT_TRUE(notImage->done());
    EXPECT_FALSE(notImage->result(&error));
    EXPECT_NE(error.find("image"), std::string::npos) << error;
    auto missingImage = missing->decodeOnWorkers<Texture>();
    EXPECT_TRUE(missingImage->done());
    EXPECT_FALSE(missingImage->result(&error));
    EXPECT_EQ(error, missing->error());
    auto imageDecoding = image->decodeOnWorkers<Texture>();
    EXPECT_TRUE(image->bytes().empty()) << "the body moved to the decoding";
    image.reset();
    ASSERT_TRUE(runUntil(world, [&] { return imageDecoding->done(); }));
    auto decodedTexture = imageDecoding->take(&error);
    ASSERT_TRUE(decodedTexture) << error;
    EXPECT_EQ(decodedTexture->pixels(), texture->pixels());
    // The name matches too, although the request was released before the decoding was collected.
    EXPECT_EQ(decodedTexture->name(), texture->name());
}

TEST_F(HttpTest, TransportFailuresNameTheirCause) {
    // The one-second stall limit is what ends the /stall request below, and it keeps the test
    // short.
    startClient({.caFile = "", .connectTimeoutMs = 2000, .stallTimeoutSeconds = 1});
    // A port nobody listens on: bind one, note it, and close it again.
    int closedPort;
    {
        TempDir other;
        FileServer gone(other.path());
        closedPort = gone.port();
    }
    auto refused = fetch("http://127.0.0.1:" + std::to_string(closedPort) + "/x");
    EXPECT_TRUE(refused->failed());
    EXPECT_NE(refused->error().find("connect"), std::string::npos) << refused->error();
    // No answer ever came, so the status stays 0.
    EXPECT_EQ(refused->status(), 0);

    // A server that stops sending in the middle of a body must not hold the
    // request open for ever.
    FileServer server(dir.path());
    auto stalled = fetch(server.base() + "/stall");
    EXPECT_TRUE(stalled->failed());
    // The first letter is left out so that both "Timeout" and "timeout" match.
    EXPECT_NE(stalled->error().find("imeout"), std::string::npos) << stalled->error();

    // An exclamation mark is not allowed in a URL scheme. Only the presence of an error is
    // checked, not its wording.
    auto malformed = fetch("ht!tp://nowhere");
    EXPECT_TRUE(malformed->failed());
    EXPECT_FALSE(malformed->error().empty());
}

TEST_F(HttpTest, TheEmptyAddressFailsAtOnceWithoutANetworkCall) {
    startClient();
    // Calls get() directly instead of fetch(), because the request must be done before any frame
    // runs.
    auto request = http->get("");
    EXPECT_TRUE(request->done());
    EXPECT_TRUE(request->failed());
    EXPECT_FALSE(request->error().empty());
    EXPECT_EQ(http->inFlight(), 0u);
    EXPECT_EQ(http->connectionsOpened(), 0);
}

TEST_F(HttpTest, WithoutAClientRequestsFailInsteadOfHanging) {
    // No client was started, yet httpGet() still returns a request, one that has already failed,
    // so callers need no null check.
    auto request = httpGet("http://127.0.0.1:1/");
    EXPECT_TRUE(request->failed());
}

TEST_F(HttpTest, CertificatesAreVerifiedAndACaFileAddsTrust) {
    Certificate good = makeCertificate(dir.path(), "good");
    Certificate stranger = makeCertificate(dir.path(), "stranger");
    writeFile(dir.path() / "hello.txt", "hello");
    FileServer server(dir.path(), &good);

    struct Case {
        std::string caFile;
        bool trusted;
    };
    // The server presents the "good" certificate. Naming it as the CA file makes it trusted, an
    // empty name adds no trust, and the stranger's file is well formed but vouches for a different
    // certificate.
    for (const Case& c :
         {Case{good.cert.string(), true}, Case{"", false}, Case{stranger.cert.string(), false}}) {
        SCOPED_TRACE(c.caFile);
        // The options are given when the client is installed, so each case needs a fresh one. In
        // the first round there is no client yet, so shutDownHttp() has to accept that.
        stopClient();
        startClient({.caFile = c.caFile});
        auto request = fetch(server.base() + "/hello.txt");
        EXPECT_EQ(request->failed(), !c.trusted) << request->error();
        if (c.trusted) {
            EXPECT_EQ(request->text(), "hello");
        } else {
            EXPECT_NE(request->error().find("certificate"), std::string::npos) << request->error();
            // Verification fails before any HTTP answer is read, so no body may come through.
            EXPECT_EQ(request->text(), "");
        }
    }
}

TEST_F(HttpTest, SequentialRequestsToOneHostShareOneConnection) {
    Certificate cert = makeCertificate(dir.path(), "server");
    for (int i = 0; i < 76; ++i)
        writeFile(dir.path() / ("item" + std::to_string(i) + ".png"),
                  pngBytes(4, 4, std::uint8_t(i)));
    FileServer server(dir.path(), &cert);
    startClient({.caFile = cert.cert.string()});
    for (int i = 0; i < 76; ++i) {
        // fetch() waits for each request before the next one starts, which is what lets all 76 use
        // the same connection.
        auto request = fetch(server.base() + "/item" + std::to_string(i) + ".png");
        ASSERT_FALSE(request->failed()) << request->error();
        ASSERT_TRUE(request->decoded<Texture>());
    }
    EXPECT_EQ(http->connectionsOpened(), 1);
    EXPECT_EQ(http->connectionsByHost().size(), 1u);
    // This request is counted as well: had it opened a connection of its own, the server would
    // answer 2.
    auto count = fetch(server.base() + "/connections");
    EXPECT_EQ(count->text(), "1");  // the server saw a single connection too
}

TEST_F(HttpTest, ReleasingARequestInFlightAbandonsIt) {
    writeFile(dir.path() / "long.mp3", mp3Bytes(20.0));
    FileServer server(dir.path());
    startClient();
    auto request = http->get(server.base() + "/stall");
    // The condition is never true, so this just runs the world until the 0.2 limit, leaving the
    // stalled request under way.
    runUntil(
        world, [] { return false; }, 0.2);
    EXPECT_EQ(http->inFlight(), 1u);
    // Drops the last reference. The count falls at once, and the frame run afterwards must cope
    // with the abandoned transfer.
    request.reset();
    EXPECT_EQ(http->inFlight(), 0u);
    world.runFrame(1.0 / 30.0);
    // Let go while its audio may still be decoding; the client shuts down with
    // another decoding still queued.
    std::vector<std::shared_ptr<DecodingOf<AudioClip>>> decodings;
    for (int i = 0; i < 3; ++i) {
        auto track = fetch(server.base() + "/long.mp3");
        // The request is released at the end of each pass, so only the decoding handle keeps the
        // work wanted.
        decodings.push_back(track->decodeOnWorkers<AudioClip>());
    }
    decodings.front().reset();
    // Three were handed over and one was released, which leaves two.
    EXPECT_EQ(http->decodings(), 2u);
    world.runFrame(1.0 / 30.0);
    stopClient();
    // Starts at 1 because the first handle was reset and is null. Shutting down finishes the
    // others with an error, so code waiting on done() is not left hanging.
    for (std::size_t i = 1; i < decodings.size(); ++i) {
        std::string error;
        ASSERT_TRUE(decodings[i]->done());
        EXPECT_FALSE(decodings[i]->result(&error));
        EXPECT_NE(error.find("shut down"), std::string::npos) << error;
    }
}

TEST_F(HttpTest, ABodyShorterThanItsClaimedLengthFails) {
    FileServer server(dir.path());
    startClient();
    // Lengths up to far beyond any memory: the body is reserved from the claim
    // only up to a bound.
    for (const char* claim : {"6", "1000000", "1152921504606846976"}) {
        SCOPED_TRACE(claim);
        auto request = fetch(server.base() + "/claims/" + claim);
        EXPECT_TRUE(request->failed());
        EXPECT_FALSE(request->error().empty());
        // The bytes that did arrive are kept, even though the request failed.
        EXPECT_EQ(request->bytes(), "short");
    }
}

TEST_F(HttpTest, LogLinesNeverCarryTheQuery) {
    FileServer server(dir.path());
    startClient();
    auto request = fetch(server.base() + "/status/404?name=someone&password=hunter2");
    EXPECT_TRUE(request->failed());
    bool logged = false;
    for (const auto& line : world.log().lines()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        // The path has to turn up in some line, otherwise an empty log would pass the check above
        // without proving anything.
        logged = logged || line.find("/status/404") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

class Fetcher : public Behaviour {
    VARNHOLT_COMPONENT(Fetcher, Behaviour)
    std::string url;
    // Stays 0 until the routine resumes, so a routine that never resumed does not match the
    // current frame.
    std::uint64_t resumedAt = 0;
    std::string body;
    Routine fetch() {
        auto request = httpGet(url);
        // Suspends until the request has finished. The lines after it use members of this
        // component, so the component must outlive the routine.
        co_await request;
        resumedAt = world().frame();
        body = request->text();
    }
};

TEST_F(HttpTest, ARoutineResumesOnTheFrameItsRequestFinishedEvenAtTimeScaleZero) {
    writeFile(dir.path() / "a.txt", "payload");
    FileServer server(dir.path());
    startClient();
    // Scaled time stands still here, so neither the transfer nor the resumption may depend on it.
    world.setTimeScale(0.0f);
    auto& fetcher = world.createObject("F").addComponent<Fetcher>();
    fetcher.url = server.base() + "/a.txt";
    world.runFrame(1.0 / 30.0);
    // The url must be set first. The routine runs up to its co_await inside this call, which is
    // why one request is in flight on the next line.
    fetcher.startRoutine(fetcher.fetch());
    ASSERT_EQ(http->inFlight(), 1u);
    ASSERT_TRUE(runUntil(world, [&] { return http->inFlight() == 0; }));
    // runUntil() stops once the request has left the count, so the world is still on that frame.
    // Resuming one frame later would leave resumedAt at 0.
    EXPECT_EQ(fetcher.resumedAt, world.frame());
    EXPECT_EQ(fetcher.body, "payload");
}

TEST(PercentEncoding, EncodesEverythingButUnreservedCharacters) {
    struct Case {
        std::string in, out;
    };
    // A space becomes %20 rather than a plus sign, and the asterisk is encoded too. Encoding goes
    // byte by byte, so a two-byte UTF-8 character gives two escapes. The last input is built with
    // an explicit length because a plain literal would end at its zero byte.
    for (const Case& c : {Case{"", ""}, Case{"Ab9-._~", "Ab9-._~"}, Case{"a b", "a%20b"},
                          Case{"a*b", "a%2Ab"}, Case{"x&y=z?#/+%", "x%26y%3Dz%3F%23%2F%2B%25"},
                          Case{"\xC3\xA9", "%C3%A9"}, Case{std::string("\0\xFF", 2), "%00%FF"}})
        EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

TEST(WithoutQuery, KeepsSchemeHostAndPathOnly) {
    // The cut is made at the question mark, so the port before it stays. The next case shows that
    // a fragment is dropped even without a query.
    EXPECT_EQ(withoutQuery("https://h:1/p/q.php?id=7*x"), "https://h:1/p/q.php");
    EXPECT_EQ(withoutQuery("https://h/p#frag"), "https://h/p");
    EXPECT_EQ(withoutQuery("https://h/p"), "https://h/p");
}

}  // namespace
