// The content pack a fresh server draws on first start, and the lists that point at it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <mpg123.h>
#include <stb/stb_image.h>

#include <array>
#include <cmath>

#include "client.h"
#include "server/content_pack.h"
#include "server/query.h"

namespace {

using servertest::Client;
using testsupport::LiveServer;

// Checks the generated pictures and music in two ways: end to end through a live server, and
// straight from the drawing functions. The server tests run once per storage back end, with on()
// adding the test's database to the options where one is needed. They fetch a list over HTTPS,
// split it into fields and follow the addresses found there, so a list and what it points at are
// tested together. Downloads are decoded with stb_image and mpg123 rather than judged by status
// and type alone. The picture test needs no server and examines transparency, which the colour
// averages ignore.
class ContentPack : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(ContentPack);

/// Seconds of audio in an MP3, by decoding every frame.
double mp3Seconds(const std::string& bytes) {
    // The whole file is fed at once, so running out of input is the normal end of the loop.
    // Decoded bytes are turned into time through the format the decoder reports: at 44100 Hz, 2
    // channels and 2 bytes a sample, 5292000 bytes give 30 seconds.
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_open_feed(h);
    mpg123_feed(h, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    long rate = 0;
    int channels = 0, encoding = 0;
    off_t samples = 0;
    unsigned char out[32768];
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, out, sizeof out, &done);
        if (rc == MPG123_NEW_FORMAT) mpg123_getformat(h, &rate, &channels, &encoding);
        // Counts bytes, not samples; the division at the end allows for that. It is added before
        // the stop check so that output delivered together with a final return code still counts.
        samples += static_cast<off_t>(done);
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE || rc == MPG123_ERR) break;
    }
    mpg123_delete(h);
    // No format was ever reported, so nothing was decoded. Returning 0 avoids a division by zero
    // and fails the caller's lower bound.
    if (rate == 0 || channels == 0) return 0;
    return static_cast<double>(samples) /
           (static_cast<double>(rate) * channels * mpg123_encsize(encoding));
}

std::array<double, 3> meanColour(const std::string& png) {
    // Averages each channel over all pixels and scales it to 0..1. Three channels are requested
    // whatever the file holds, so the stride of 3 fits and alpha is dropped: the stored colour of
    // a transparent pixel counts like any other. A picture that cannot be decoded gives 0, 0, 0.
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                              static_cast<int>(png.size()), &w, &h, &n, 3);
    std::array<double, 3> mean{};
    if (!px) return mean;
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k) mean[static_cast<std::size_t>(k)] += px[i * 3 + k];
    stbi_image_free(px);
    for (auto& m : mean) m /= w * h * 255.0;
    return mean;
}

TEST_P(ContentPack, IsDrawnOnFirstStartAndServedFromTheLists) {
    LiveServer server(on(testsupport::withFreshContent()));
    Client client(server);
    EXPECT_TRUE(std::filesystem::exists(server.dataDir() / "content" / "pack-complete"));

    const auto links = server::splitFields(client.https("/games/Varnholt/shootout.php").body);
    const auto music = server::splitFields(client.https("/games/Varnholt/shootout_music.php").body);
    // The music list is appended after the links, and the index checks below rely on that order: 0
    // to 54 are images, 55 and 56 are skipped, 57 to 76 are audio.
    std::vector<std::string> all = links;
    all.insert(all.end(), music.begin(), music.end());
    ASSERT_EQ(all.size(), 77u);
    ASSERT_FALSE(all[2].empty());

    std::vector<std::array<double, 3>> enemyColours;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i == 55 || i == 56) continue;  // filler the game skips
        ASSERT_EQ(all[i].rfind(server.httpsUrl() + "/content/", 0), 0u) << i << " " << all[i];
        const auto reply = servertest::get(all[i], server.certificate());
        ASSERT_EQ(reply.status, 200) << all[i];
        // The length is -1 when the server announces none, so this also demands a Content-Length
        // header.
        EXPECT_EQ(reply.contentLength, static_cast<double>(reply.body.size())) << all[i];
        if (i < 55) {
            EXPECT_EQ(reply.contentType, "image/png") << all[i];
            int w = 0, h = 0, n = 0;
            ASSERT_TRUE(
                stbi_info_from_memory(reinterpret_cast<const unsigned char*>(reply.body.data()),
                                      static_cast<int>(reply.body.size()), &w, &h, &n))
                << all[i];
            EXPECT_GE(w, 64);
            EXPECT_GE(h, 64);
            if (i < 15) enemyColours.push_back(meanColour(reply.body));
        } else {
            EXPECT_EQ(reply.contentType, "audio/mpeg") << all[i];
            const double seconds = mp3Seconds(reply.body);
            EXPECT_GE(seconds, 29.5) << all[i];
            EXPECT_LE(seconds, 90.5) << all[i];
        }
    }
    // The three enemy families look apart: each skin's mean colour is nearer its own family's
    // mean than any other family's.
    ASSERT_EQ(enemyColours.size(), 15u);
    std::array<std::array<double, 3>, 3> family{};
    // Skins come in runs of five, so i / 5 is the family: skin 7 belongs to family 1. Adding a
    // fifth of each colour leaves the mean in place.
    for (std::size_t i = 0; i < 15; ++i)
        for (std::size_t k = 0; k < 3; ++k) family[i / 5][k] += enemyColours[i][k] / 5;
    auto distance = [](const auto& a, const auto& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    };
    for (std::size_t i = 0; i < 15; ++i)
        for (std::size_t f = 0; f < 3; ++f)
            if (f != i / 5) {
                // Strictly less, so a tie between two families fails too.
                EXPECT_LT(distance(enemyColours[i], family[i / 5]),
                          distance(enemyColours[i], family[f]))
                    << "skin " << i;
            }
}

TEST(ContentImages, EnemiesStandOnAClearGroundAndTheRestFillTheirFrame) {
    // An enemy's skin covers its whole box in the level: a creature on an opaque
    // square would show as a tile. The billboards, clothes, hair and portraits
    // fill theirs.
    struct Picture {
        std::string what, png;
        bool clear;
    };
    std::vector<Picture> pictures;
    for (char family : {'T', 'M', 'B'})
        for (int n = 1; n <= 5; ++n)
            pictures.push_back(
                {fmt::format("{}{}", family, n), server::enemySkinPng(family, n), true});
    pictures.push_back({"banner", server::bannerPng(2, 3), false});
    pictures.push_back({"skin", server::characterSkinPng(4), false});
    pictures.push_back({"hair", server::hairPng(5), false});
    pictures.push_back({"portrait", server::portraitPng(6), false});
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.what);
        int w = 0, h = 0, n = 0;
        // Four channels are requested, so a picture stored without alpha reads as 255 throughout:
        // it passes as filled and fails as clear.
        unsigned char* px =
            stbi_load_from_memory(reinterpret_cast<const unsigned char*>(p.png.data()),
                                  static_cast<int>(p.png.size()), &w, &h, &n, 4);
        ASSERT_TRUE(px);
        auto alpha = [&](int x, int y) { return px[(y * w + x) * 4 + 3]; };
        EXPECT_EQ(alpha(w / 2, h / 2), 255) << "the middle is drawn";
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(alpha(x, y), p.clear ? 0 : 255) << "corner " << x << ", " << y;
        stbi_image_free(px);
    }
}

TEST_P(ContentPack, ListsNameTheLeaderboardAndMasterAddresses) {
    LiveServer server(on(testsupport::withArgs({"--public-host", "localhost"})));
    Client client(server);
    const auto score = server::splitFields(client.https("/games/Varnholt/shootout_score").body);
    ASSERT_EQ(score.size(), 8u);
    const std::string base = "http://localhost:" + std::to_string(server.httpPort());
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(score[static_cast<std::size_t>(slot)],
                  base + "/game/leaderboard/slot" + std::to_string(slot) + ".php?");
    }
    // The prefixes work as the game appends to them, and the downloads are plain GETs.
    EXPECT_EQ(servertest::get(score[3] + "name=Ann*Kai*6500").body, "ok");
    EXPECT_EQ(servertest::get(score[5]).body, "1500*3000*4500*6500*7500");
    EXPECT_EQ(servertest::get(score[6]).body, "Rook*Aldo*Mira*Brynn*Tess*Cato*Ann*Kai*Varn*Eskil");
    EXPECT_NE(servertest::get(score[7]).body.find("*3*Ann*Kai*6500"), std::string::npos);

    const auto links = server::splitFields(client.https("/games/Varnholt/shootout.php").body);
    EXPECT_EQ(links[0].rfind("https://localhost:" + std::to_string(server.httpsPort()) + "/", 0),
              0u);
    // The certificate names localhost, so the lists' host is trusted as well.
    EXPECT_EQ(servertest::get(links[0], server.certificate()).status, 200);
    const auto master = server::splitFields(client.https("/plexa_varnholt_master.php").body);
    ASSERT_EQ(master.size(), 3u);
    EXPECT_EQ(servertest::get(master[2], server.certificate()).body,
              client.https("/games/Varnholt/shootout_score").body);
}

}  // namespace
