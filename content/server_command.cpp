#include "content/server_command.h"

#include <fmt/format.h>

#include <array>

#include "content/builtin_looks.h"
#include "content/character_slot_data.h"
#include "platform/net/http.h"
#include "state/leaderboard_lists.h"
#include "state/server_index.h"

namespace game {

namespace {

using SC = ServerCommand;

// The families of like fields, in declaration order. One list each, so that the
// inspector, the built-in looks and the tables below cannot drift apart.
// clang-format off
#define VARNHOLT_SKIN_MATERIALS(X)                                                                  \
    X(T1) X(T2) X(T3) X(T4) X(T5) X(M1) X(M2) X(M3) X(M4) X(M5) X(B1) X(B2) X(B3) X(B4) X(B5)      \
    X(Ban11) X(Ban12) X(Ban13) X(Ban14) X(Ban21) X(Ban22) X(Ban23) X(Ban24) X(Ban31) X(Ban32)      \
    X(Ban33) X(Ban34) X(Ban41) X(Ban42) X(Ban43) X(Ban44) X(chat1) X(chat2) X(chat3) X(chat4)      \
    X(chat5) X(chat6) X(chat7) X(chat8) X(Hai1) X(Hai2) X(Hai3) X(Hai4) X(Hai5) X(Hai6) X(Hai7)    \
    X(Hai8)
#define VARNHOLT_PORTRAITS(X) X(Por1) X(Por2) X(Por3) X(Por4) X(Por5) X(Por6) X(Por7) X(Por8)
#define VARNHOLT_CLIPS(X)                                                                           \
    X(mu1) X(mu2) X(mu3) X(mu4) X(mu5) X(mu6) X(mu7) X(mu8) X(mu9) X(mu10) X(mu11) X(mu12) X(mu13) \
    X(mu14) X(mu15) X(mu16) X(mu17) X(mu18) X(mu19) X(mu20)
// The order has to match the skins followed by the portraits, because step n takes its address and
// its target from the same index, n - 1. Turl1 feeds T1, and Port1, the 48th address, feeds Por1.
#define VARNHOLT_IMAGE_URLS(X)                                                                       \
    X(Turl1) X(Turl2) X(Turl3) X(Turl4) X(Turl5) X(Murl1) X(Murl2) X(Murl3) X(Murl4) X(Murl5)        \
    X(Burl1) X(Burl2) X(Burl3) X(Burl4) X(Burl5) X(Ban1Url1) X(Ban1Url2) X(Ban1Url3) X(Ban1Url4)     \
    X(Ban2Url1) X(Ban2Url2) X(Ban2Url3) X(Ban2Url4) X(Ban3Url1) X(Ban3Url2) X(Ban3Url3)              \
    X(Ban3Url4) X(Ban4Url1) X(Ban4Url2) X(Ban4Url3) X(Ban4Url4) X(Char1) X(Char2) X(Char3) X(Char4)  \
    X(Char5) X(Char6) X(Char7) X(Char8) X(Hair1) X(Hair2) X(Hair3) X(Hair4) X(Hair5) X(Hair6)        \
    X(Hair7) X(Hair8) X(Port1) X(Port2) X(Port3) X(Port4) X(Port5) X(Port6) X(Port7) X(Port8)
#define VARNHOLT_SONG_URLS(X)                                                                      \
    X(song1) X(song2) X(song3) X(song4) X(song5) X(song6) X(song7) X(song8) X(song9) X(song10)     \
    X(song11) X(song12) X(song13) X(song14) X(song15) X(song16) X(song17) X(song18) X(song19)      \
    X(song20)
// clang-format on

#define VARNHOLT_MEMBER(name) &SC::name,
#define VARNHOLT_NAMED(name) {#name, &SC::name},

// Steps 1 to 47 of the pass fill these, 48 to 55 the portraits, 57 to 76 the clips.
constexpr std::array<SC::MaterialRef SC::*, 47> kSkins{VARNHOLT_SKIN_MATERIALS(VARNHOLT_MEMBER)};
// The sizes are written out by hand. A family list longer than its size does not compile, but a
// shorter one would leave null member pointers at the end.
constexpr std::array<SC::ImageRef SC::*, 8> kPortraits{VARNHOLT_PORTRAITS(VARNHOLT_MEMBER)};
constexpr std::array<SC::ClipRef SC::*, 20> kClips{VARNHOLT_CLIPS(VARNHOLT_MEMBER)};
// Positions 0 to 54 of the lists, then 57 to 76 (55 and 56 are not read).
constexpr std::array<std::string SC::*, 55> kImageUrls{VARNHOLT_IMAGE_URLS(VARNHOLT_MEMBER)};
constexpr std::array<std::string SC::*, 20> kSongUrls{VARNHOLT_SONG_URLS(VARNHOLT_MEMBER)};
// With this offset a track's step equals its list position: step 57 reads position 57 and step 76
// reads position 76, so 77 entries fill the whole layout.
constexpr std::size_t kFirstSongPosition = 57;

struct NamedMaterial {
    std::string_view name;
    SC::MaterialRef SC::*member;
};
const NamedMaterial kNamedMaterials[] = {
    VARNHOLT_SKIN_MATERIALS(VARNHOLT_NAMED){"defaultTex", &SC::defaultTex},
    {"defaultEnemyTex", &SC::defaultEnemyTex}};

// 15 enemy skins, 16 banners, 16 character textures, 8 portraits, the music index and 20 tracks.
constexpr int kSteps = 76;
constexpr int kLastEnemyStep = 15;
constexpr int kLastSkinStep = 47;
constexpr int kLastPortraitStep = 55;
constexpr int kMusicIndexStep = 56;

// The prefix becomes part of the texture's name, which sourceOf() reports, so a built-in look can
// be recognised there.
std::string builtinName(std::string_view name) { return "builtin:" + std::string(name); }

// A built-in look: one colour per family, a little lighter for every member.
glm::vec4 builtinColor(std::string_view name, int member) {
    float shade = 0.1f * float(member % 5);
    switch (name[0]) {
        case 'T':
            return {0.75f + shade / 2, 0.25f, 0.2f, 1.0f};
        case 'M':
            return {0.25f, 0.65f + shade / 2, 0.3f, 1.0f};
        case 'B':
            return name.starts_with("Ban") ? glm::vec4{0.5f + shade, 0.5f + shade, 0.55f, 1.0f}
                                           : glm::vec4{0.25f, 0.35f, 0.75f + shade / 2, 1.0f};
        case 'c':
            return {0.85f, 0.65f - shade / 2, 0.5f, 1.0f};
        case 'H':
            return {0.35f + shade / 2, 0.22f, 0.12f, 1.0f};
        default:
            return {0.7f, 0.7f, 0.7f, 1.0f};
    }
}

SC::MaterialRef builtinMaterial(std::string_view name, glm::vec4 color) {
    auto material = std::make_shared<engine::Material>(std::string(name));
    // Enemies wear a painted skin of their family until one is downloaded.
    if (std::optional<EnemyLook> look = familyLook(name))
        material->mainTexture = paintEnemySkin(*look, builtinName(name));
    else if (std::optional<int> design = posterDesign(name))
        material->mainTexture = paintPoster(*design, builtinName(name));
    else if (name == "defaultTex")
        material->mainTexture = paintFallback(builtinName(name));
    else
        material->mainTexture = engine::Texture::solid(color, 8, 8, builtinName(name));
    return material;
}

// The kinds of content in the order the pass fetches them, by their steps.
struct PassKind {
    const char* name;
    int first, last;
};
constexpr PassKind kPassKinds[] = {
    {"Enemy skins", 1, 15}, {"Banners", 16, 31},    {"Character skins", 32, 39}, {"Hair", 40, 47},
    {"Portraits", 48, 55},  {"Music list", 56, 56}, {"Music", 57, 76},
};

// Failures of the last character skin and the last hair do not count as a
// server failure.
bool failureSetsFlag(int step) { return step != 39 && step != 47; }

// Returns a reference into the store, valid for steps 1 to 76; step 77 would index past the last
// song.
const std::string& addressOf(const SC& store, int step) {
    if (step <= kLastPortraitStep) return store.*kImageUrls[std::size_t(step - 1)];
    if (step == kMusicIndexStep) return store.GlobalMusic;
    return store.*kSongUrls[std::size_t(step - kMusicIndexStep - 1)];
}

}  // namespace

// ---- construction and the inspector ------------------------------------------------

ServerCommand::ServerCommand()
    : globalLink(serverUrl(ServerRole::content, "/games/Varnholt/shootout.php")),
      MasterLink(serverUrl(ServerRole::content, "/plexa_varnholt_master.php")),
      scoreLink(serverUrl(ServerRole::content, "/games/Varnholt/shootout_score")),
      musicLink(serverUrl(ServerRole::content, "/games/Varnholt/shootout_music.php")) {}

#define VARNHOLT_FIELD(name) .field(#name, &SC::name)
#define VARNHOLT_SOURCE(name) .property(#name, &SC::source<&SC::name>)

void ServerCommand::describe(engine::Describer<ServerCommand>& d) {
    d VARNHOLT_FIELD(data) VARNHOLT_FIELD(connectionStatus) VARNHOLT_FIELD(disableMe)
        VARNHOLT_FIELD(globalList) VARNHOLT_FIELD(globalLink) VARNHOLT_FIELD(MasterLink)
            VARNHOLT_FIELD(scoreLink) VARNHOLT_FIELD(globalScore) VARNHOLT_FIELD(musicLink)
                VARNHOLT_FIELD(masterData) VARNHOLT_FIELD(globalMusicDistrib)
                    VARNHOLT_SKIN_MATERIALS(VARNHOLT_SOURCE) VARNHOLT_PORTRAITS(VARNHOLT_SOURCE)
                        VARNHOLT_CLIPS(VARNHOLT_SOURCE) VARNHOLT_SOURCE(defaultTex)
                            VARNHOLT_SOURCE(defaultEnemyTex) VARNHOLT_SOURCE(defaultIm)
                                VARNHOLT_FIELD(offlineMode) VARNHOLT_FIELD(offlineChosen)
                                    VARNHOLT_IMAGE_URLS(VARNHOLT_FIELD) VARNHOLT_FIELD(GlobalMusic)
                                        VARNHOLT_SONG_URLS(VARNHOLT_FIELD)
                                            VARNHOLT_FIELD(noConnection);
    d.method("startRoutine", &SC::startRoutine)
        .method("Distribute", &SC::Distribute)
        .method("resetConnection", &SC::resetConnection)
        .method("Download", &SC::Download)
        .method("Upload", &SC::Upload);
}

// A missing material or texture gives an empty name instead of a null access.
std::string ServerCommand::sourceOf(const MaterialRef& material) {
    return material && material->mainTexture ? material->mainTexture->name() : "";
}
std::string ServerCommand::sourceOf(const ImageRef& image) {
    engine::RawImage* raw = image.get();
    return raw && raw->texture ? raw->texture->name() : "";
}
std::string ServerCommand::sourceOf(const ClipRef& clip) { return clip ? clip->name() : ""; }

bool ServerCommand::isDownloaded(const MaterialRef& material) {
    const std::string source = sourceOf(material);
    return !source.empty() && !source.starts_with("builtin:");
}

void ServerCommand::onCreate() {
    int member = 0;
    for (const NamedMaterial& m : kNamedMaterials) {
        MaterialRef& field = this->*m.member;
        if (!field) field = builtinMaterial(m.name, builtinColor(m.name, member));
        ++member;
    }

    // The portrait elements live under the persistent object, hidden: scenes show
    // their textures on elements of their own.
    bool missing = !defaultIm.get();
    for (auto portrait : kPortraits) missing = missing || !(this->*portrait).get();
    if (!missing) return;
    engine::GameObject& holder = world().createObject("ContentPortraits", &gameObject());
    holder.setActive(false);
    auto element = [&](const std::string& name, glm::vec4 color) {
        auto& image = world().createObject(name, &holder).addComponent<engine::RawImage>();
        image.texture = engine::Texture::solid(color, 8, 8, builtinName(name));
        return ImageRef(&image);
    };
    for (std::size_t i = 0; i < kPortraits.size(); ++i) {
        ImageRef& field = this->*kPortraits[i];
        if (!field.get()) {
            // Until a download fills it, a portrait is a figure's silhouette.
            field = element("Por" + std::to_string(i + 1),
                            {0.5f, 0.45f + 0.05f * float(i), 0.6f, 1.0f});
            field.get()->texture =
                paintFallbackPortrait(builtinName("Por" + std::to_string(i + 1)));
        }
    }
    if (!defaultIm.get()) {
        defaultIm = element("defaultIm", {0.55f, 0.55f, 0.55f, 1.0f});
        defaultIm.get()->texture = paintFallbackPortrait(builtinName("defaultIm"));
    }
}

// ---- the watch -----------------------------------------------------------------------

void ServerCommand::update() {
    // This runs in every scene, before the check below, and replaces the three fetches with new
    // unstarted ones each frame. WWWData() starts whichever it finds valid.
    if (auto* slots = getComponent<CharacterSlotData>()) {
        lh = slots->GetHairData();
        l = slots->GetSlotData();
        lb = slots->GetBeardData();
    }
    if (world().activeSceneName() != "LoadingAssets") return;
    // During a pass disableMe is false, so a failure noted at an early step is cleared by the next
    // update here. What counts at the end of the pass is a failure that no update has come after,
    // normally that of the last track.
    if (connectionStatus && !disableMe) connectionStatus = false;
    // noConnection acts as a latch: without it the scene would be requested again on each frame.
    if (disableMe && !noConnection) {
        noConnection = true;
        world().loadScene("NoConnection");
    }
}

// ---- server lists ---------------------------------------------------------------------

void ServerCommand::startRoutine() { engine::Component::startRoutine(Shootout()); }

engine::Routine ServerCommand::Shootout() {
    auto request = engine::httpGet(globalLink);
    co_await request;
    // A failed link list does not stop the routine. disableMe lets update() leave the loading
    // scene while the other two lists are still fetched.
    if (request->failed()) {
        disableMe = true;
        request.reset();
    } else {
        auto entries = splitServerText(request->text());
        request.reset();
        // One entry is added per frame, so a list of 57 entries takes 57 frames to arrive.
        for (auto& entry : entries) {
            globalList.push_back(std::move(entry));
            co_await engine::nextFrame();
        }
    }

    // The music and score lists are taken as they come, failed or not.
    request = engine::httpGet(musicLink);
    co_await request;
    auto music = splitServerText(request->text());
    request.reset();
    for (auto& entry : music) {
        // Music entries go behind the link entries in the same list, so their positions depend on
        // its length: after 57 link entries the first one lands at position 57, where Distribute()
        // expects it.
        globalList.push_back(std::move(entry));
        co_await engine::nextFrame();
    }

    request = engine::httpGet(scoreLink);
    co_await request;
    auto scores = splitServerText(request->text());
    request.reset();
    for (auto& entry : scores) {
        globalScore.push_back(std::move(entry));
        co_await engine::nextFrame();
    }

    Distribute();
}

void ServerCommand::Distribute() {
    // A list shorter than its layout reads as empty addresses past its end: those
    // downloads fail at once and take their fallbacks, and since the last track is
    // then missing too, the pass ends in "NoConnection" in offline mode.
    auto at = [this](std::size_t position) {
        return position < globalList.size() ? globalList[position] : std::string();
    };
    auto& log = world().log();
    if (at(2).empty()) {
        log.info("Data 1");
        connectionStatus = false;
        disableMe = true;
        engine::Component::startRoutine(WWWData());
        log.info("Data 2");
    } else {
        log.info("Data 3");
    }
    for (std::size_t p = 0; p < kImageUrls.size(); ++p) this->*kImageUrls[p] = at(p);
    GlobalMusic = "";
    for (std::size_t i = 0; i < kSongUrls.size(); ++i)
        this->*kSongUrls[i] = at(kFirstSongPosition + i);
    engine::Component::startRoutine(WWWData());
}

// ---- the download pass ---------------------------------------------------------------

engine::Routine ServerCommand::WWWData() {
    if (offlineMode) {
        connectionStatus = true;
        if (!offlineChosen) world().loadScene("NoConnection");
        co_return;
    }
    connectionStatus = false;
    if (auto* scores = getComponent<LeaderboardLists>()) {
        scores->downloadNames();
        scores->downloadScore();
    }
    disableMe = false;
    // Two passes may start from one set of fetches; each fetch runs once.
    for (engine::Routine* fetch : {&l, &lb, &lh})
        if (fetch->valid()) engine::Component::startRoutine(*fetch);

    showProgress(1, 0);
    auto request = engine::httpGet(addressOf(*this, 1));
    std::deque<PendingImage> images;
    for (int step = 1; step <= kSteps; ++step) {
        co_await request;
        applyDecodedImages(images);
        // The outcome counts every image, so the last decodings are waited for
        // before the last step is taken in; the pass then reads its outcome at
        // once, with no frame between in which the loading screen's watch could
        // clear what the last step set.
        if (step == kSteps)
            while (!images.empty()) {
                co_await images.front().decoding;
                applyDecodedImages(images);
            }
        if (step <= kLastPortraitStep)
            receiveImage(step, *request, images);
        else if (step == kMusicIndexStep)
            applyMusicIndex(*request);
        else
            applyTrack(step, *request);
        request.reset();
        if (step == kSteps) {
            progress.done = kSteps;
            break;
        }
        showProgress(step + 1, step);
        // The first downloads give the loading screen a frame each to show up.
        if (step <= 3) co_await engine::nextFrame();
        request = engine::httpGet(addressOf(*this, step + 1));
    }
    if (connectionStatus) offlineMode = true;
    // A player who went on offline meanwhile is somewhere of their own choosing.
    if (offlineChosen) co_return;
    world().loadScene(connectionStatus ? "NoConnection" : "Menu");
}

void ServerCommand::showProgress(int step, int done) {
    for (const PassKind& kind : kPassKinds)
        if (step >= kind.first && step <= kind.last)
            progress = {kind.name, step - kind.first + 1, kind.last - kind.first + 1, done, kSteps};
    data = progress.text();
}

void ServerCommand::receiveImage(int step, engine::HttpRequest& request,
                                 std::deque<PendingImage>& images) {
    // Images are decoded on the client's workers while the next steps download.
    // A failed request, or a body whose header already shows that it is no image,
    // ends its decoding at once and takes its fallback now.
    auto decoding = request.decodeOnWorkers<engine::Texture>();
    if (decoding->done())
        applyImage(step, *decoding);
    else
        images.push_back({step, std::move(decoding)});
}

void ServerCommand::applyDecodedImages(std::deque<PendingImage>& images) {
    while (!images.empty() && images.front().decoding->done()) {
        applyImage(images.front().step, *images.front().decoding);
        images.pop_front();
    }
}

void ServerCommand::applyImage(int step, engine::DecodingOf<engine::Texture>& decoding) {
    // A body that is not an image is a failed download like any other.
    std::string error;
    std::shared_ptr<engine::Texture> texture = decoding.take(&error);
    if (step <= kLastSkinStep) {
        const MaterialRef& target = this->*kSkins[std::size_t(step - 1)];
        const MaterialRef& fallback = step <= kLastEnemyStep ? defaultEnemyTex : defaultTex;
        if (target) {
            if (texture)
                target->mainTexture = texture;
            else if (fallback)
                target->mainTexture = fallback->mainTexture;
        }
    } else {
        engine::RawImage* target = (this->*kPortraits[std::size_t(step - kLastSkinStep - 1)]).get();
        engine::RawImage* fallback = defaultIm.get();
        if (target) {
            if (texture)
                target->texture = texture;
            else if (fallback)
                target->texture = fallback->texture;
        }
    }
    if (!texture) {
        if (failureSetsFlag(step)) connectionStatus = true;
        if (step <= 2) world().log().info("ERROR: " + error);
    }
}

void ServerCommand::applyMusicIndex(const engine::HttpRequest& request) {
    if (request.failed()) {
        connectionStatus = true;
        return;
    }
    for (auto& entry : splitServerText(request.text()))
        globalMusicDistrib.push_back(std::move(entry));
}

void ServerCommand::applyTrack(int step, engine::HttpRequest& request) {
    // Tracks are streamed: the clip keeps the body's compressed bytes (which move
    // there) and is in its field, ready to play, once its frames have been looked
    // over; it is decoded only as it plays. A failed track leaves its field.
    std::shared_ptr<engine::AudioClip> clip;
    if (!request.failed())
        clip = engine::AudioClip::streamed(request.takeBytes(), nullptr,
                                           engine::withoutQuery(request.url()));
    if (!clip) {
        connectionStatus = true;
        return;
    }
    this->*kClips[std::size_t(step - kMusicIndexStep - 1)] = clip;
}

// ---- connection tests ------------------------------------------------------------------

void ServerCommand::resetConnection() { engine::Component::startRoutine(testConnection()); }

engine::Routine ServerCommand::testConnection() {
    if (offlineMode) co_return;
    auto request = engine::httpGet(Turl1);
    co_await request;
    // The server answered: that is all the test asks. A body that is no image
    // leaves the fallback in its place, but the server did not fail.
    std::string error = request->error();
    const bool answered = error.empty();
    std::shared_ptr<engine::Texture> texture;
    if (answered) {
        texture = request->decoded<engine::Texture>(&error);
        if (!texture) world().log().info("The connection test's image could not be read: " + error);
    }
    if (T1) {
        if (texture)
            T1->mainTexture = texture;
        else if (defaultEnemyTex)
            T1->mainTexture = defaultEnemyTex->mainTexture;
    }
    connectionStatus = !answered;
    request.reset();
}

// Looks just at whether the request failed, not at the body. A failure sets disableMe, which
// update() turns into the "NoConnection" scene while the loading scene is active; success does not
// clear disableMe.
engine::Routine ServerCommand::testConnection2() {
    if (offlineMode) co_return;
    auto request = engine::httpGet(Turl1);
    co_await request;
    if (request->failed())
        disableMe = true;
    else
        connectionStatus = false;
    request.reset();
}

// ---- the leaderboard gates -----------------------------------------------------------

void ServerCommand::Download() {
    if (connectionStatus) return;
    if (auto* board = getComponent<LeaderboardLists>()) board->refetchShortLists(*this);
}

void ServerCommand::Upload() {
    if (connectionStatus) return;
    if (auto* board = getComponent<LeaderboardLists>()) board->Upload();
}

// ---- helpers -----------------------------------------------------------------------------

std::shared_ptr<engine::Material> contentMaterial(engine::World& w, std::string_view name) {
    engine::GameObject* persistent = w.find(kPersistentObjectName);
    auto* store = persistent ? persistent->getComponent<ServerCommand>() : nullptr;
    return store ? store->sharedMaterial(name) : nullptr;
}

std::string PassProgress::text() const {
    return kind.empty() ? std::string() : fmt::format("{} {}/{}", kind, ofKind, kindTotal);
}

ServerCommand::MaterialRef ServerCommand::sharedMaterial(std::string_view name) const {
    for (const NamedMaterial& m : kNamedMaterials)
        if (m.name == name) return this->*m.member;
    return nullptr;
}

bool ServerCommand::setSharedMaterial(std::string_view name, MaterialRef material) {
    for (const NamedMaterial& m : kNamedMaterials)
        if (m.name == name) {
            this->*m.member = std::move(material);
            return true;
        }
    return false;
}

void ServerCommand::showOnOwnMaterial(engine::Renderer& renderer, std::string_view name) const {
    if (MaterialRef material = sharedMaterial(name))
        renderer.material().mainTexture = material->mainTexture;
}

engine::RawImage* ServerCommand::portrait(int number) const {
    if (number < 1 || number > int(kPortraits.size())) return nullptr;
    return (this->*kPortraits[std::size_t(number - 1)]).get();
}

}  // namespace game
