#pragma once
/// The content store on the persistent object: the addresses of everything the
/// game downloads, the downloaded content itself (images in shared materials and
/// UI images, music clips), and the connection flags the rest of the game
/// consults before it touches a server. At boot it fetches the server lists,
/// turns them into addresses and downloads every skin, banner, portrait and
/// track, showing its progress in `data`.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/lookup.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/net/http.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "state/content_store_base.h"
#include "state/persistent_object_name.h"
#include "state/server_text.h"

namespace game {

/// How far the download pass has come, for the loading screen: the kind of
/// content being fetched, which one of its kind, and how much of the whole
/// pass is done.
struct PassProgress {
    std::string kind;   ///< "Enemy skins", "Banners", ... "Music"; "" before a pass
    int ofKind = 0;     ///< which of its kind is being fetched, 1 to kindTotal
    int kindTotal = 0;  ///< how many of its kind the pass fetches
    int done = 0;       ///< downloads of the whole pass finished so far
    int total = 0;      ///< downloads of the whole pass
    /// The share of the pass done, 0 to 1.
    float share() const { return total > 0 ? float(done) / float(total) : 0.0f; }
    /// "Enemy skins 3/15"; "" before a pass.
    std::string text() const;
    bool operator==(const PassProgress&) const = default;
};

class ServerCommand : public ContentStoreBase {
    VARNHOLT_COMPONENT(ServerCommand, ContentStoreBase)
    using MaterialRef = std::shared_ptr<engine::Material>;
    using ClipRef = std::shared_ptr<engine::AudioClip>;
    using ImageRef = engine::Weak<engine::RawImage>;

    ServerCommand();

    /// The pass's progress as the loading screen shows it: `progress.text()`.
    std::string data;
    PassProgress progress;
    bool connectionStatus = false;
    bool disableMe = false;
    std::vector<std::string> globalList;
    std::string globalLink;
    std::string MasterLink;
    std::string scoreLink;
    std::vector<std::string> globalScore;
    std::string musicLink;
    std::vector<std::string> masterData;
    std::vector<std::string> globalMusicDistrib;

    // Scene values: shared with every model that shows them, so replacing a main
    // texture changes all of those models at once.
    MaterialRef T1, T2, T3, T4, T5;
    MaterialRef M1, M2, M3, M4, M5;
    MaterialRef B1, B2, B3, B4, B5;
    MaterialRef Ban11, Ban12, Ban13, Ban14;
    MaterialRef Ban21, Ban22, Ban23, Ban24;
    MaterialRef Ban31, Ban32, Ban33, Ban34;
    MaterialRef Ban41, Ban42, Ban43, Ban44;
    MaterialRef chat1, chat2, chat3, chat4, chat5, chat6, chat7, chat8;
    MaterialRef Hai1, Hai2, Hai3, Hai4, Hai5, Hai6, Hai7, Hai8;
    ImageRef Por1, Por2, Por3, Por4, Por5, Por6, Por7, Por8;
    ClipRef mu1, mu2, mu3, mu4, mu5, mu6, mu7, mu8, mu9, mu10;
    ClipRef mu11, mu12, mu13, mu14, mu15, mu16, mu17, mu18, mu19, mu20;

    /// The character-data fetches, made afresh (unstarted) every frame; the
    /// download pass starts the set that is current when it begins.
    engine::Routine l, lb, lh;

    MaterialRef defaultTex;
    MaterialRef defaultEnemyTex;
    ImageRef defaultIm;

    bool offlineMode = false;
    /// The player chose to play offline: from then on no download pass sends
    /// them to "NoConnection" or "Menu", wherever they have gone meanwhile.
    bool offlineChosen = false;

    std::string Turl1, Turl2, Turl3, Turl4, Turl5;
    std::string Murl1, Murl2, Murl3, Murl4, Murl5;
    std::string Burl1, Burl2, Burl3, Burl4, Burl5;
    std::string Ban1Url1, Ban1Url2, Ban1Url3, Ban1Url4;
    std::string Ban2Url1, Ban2Url2, Ban2Url3, Ban2Url4;
    std::string Ban3Url1, Ban3Url2, Ban3Url3, Ban3Url4;
    std::string Ban4Url1, Ban4Url2, Ban4Url3, Ban4Url4;
    std::string Char1, Char2, Char3, Char4, Char5, Char6, Char7, Char8;
    std::string Hair1, Hair2, Hair3, Hair4, Hair5, Hair6, Hair7, Hair8;
    std::string Port1, Port2, Port3, Port4, Port5, Port6, Port7, Port8;
    std::string GlobalMusic;
    std::string song1, song2, song3, song4, song5, song6, song7, song8, song9, song10;
    std::string song11, song12, song13, song14, song15, song16, song17, song18, song19, song20;

    bool noConnection = false;

    static void describe(engine::Describer<ServerCommand>& d);

    /// Gives every scene value the scene left empty its built-in look: the
    /// materials, the portrait elements and the three fallbacks.
    void onCreate() override;
    /// The watch: fresh character-data fetches, and in "LoadingAssets" the
    /// clearing of a stale failure and the one-time move to "NoConnection".
    void update() override;

    /// Starts the server-list routine on this component, so it outlives the start scene.
    void startRoutine();
    /// The server-list routine, unstarted.
    engine::Routine Shootout() override;

    /// The leaderboard gates: fetch the leaderboard lists again while they are
    /// short, and hand the last game's score on; neither while a server failed.
    void Download() override;
    void Upload() override;
    const std::vector<std::string>& leaderboardAddresses() const override { return globalScore; }
    /// Copies the list positions into the addresses and starts the download pass.
    void Distribute();
    /// The download pass, unstarted.
    engine::Routine WWWData();
    /// Starts the connection test on this component.
    void resetConnection();
    engine::Routine testConnection();
    engine::Routine testConnection2();

    /// What a material, UI image or clip shows, for the inspector: the address
    /// its image or track came from, "builtin:NAME" for a built-in one, or "".
    static std::string sourceOf(const MaterialRef& material);
    static std::string sourceOf(const ImageRef& image);
    static std::string sourceOf(const ClipRef& clip);
    /// Whether the material shows an image that came from a server (a download,
    /// or the downloaded fallback of a failed one), not a built-in one.
    static bool isDownloaded(const MaterialRef& material);

    /// The shared material of that name (`T1`, `Ban23`, `chat4`, `defaultTex`...),
    /// for scenes that build models which show downloaded images; null for a name
    /// that is none of them.
    MaterialRef sharedMaterial(std::string_view name) const;
    /// Sets the shared material of that name, as a scene value; false for a
    /// name that is none of them.
    bool setSharedMaterial(std::string_view name, MaterialRef material);
    /// Shows the shared material `name` on this renderer only: the renderer's
    /// own material takes the shared one's main texture, so its neighbours keep
    /// theirs. Nothing changes for a name that is none of them.
    void showOnOwnMaterial(engine::Renderer& renderer, std::string_view name) const;
    /// The portrait element `Por1`..`Por8`; null for another number.
    engine::RawImage* portrait(int number) const;

private:
    /// The pass is about to fetch download `step` (1 to 76), with `done` finished.
    void showProgress(int step, int done);
    template <auto Member>
    std::string source() const {
        return sourceOf(this->*Member);
    }
    /// An image of the pass still being decoded while later steps download.
    struct PendingImage {
        int step;
        std::shared_ptr<engine::DecodingOf<engine::Texture>> decoding;
    };
    /// Puts the image of `step` (or its fallback) in place; the body has gone to
    /// `images` when it is still being decoded.
    void receiveImage(int step, engine::HttpRequest& request, std::deque<PendingImage>& images);
    void applyImage(int step, engine::DecodingOf<engine::Texture>& decoding);
    /// Applies the images whose decoding has ended, in the order of their steps.
    void applyDecodedImages(std::deque<PendingImage>& images);
    void applyMusicIndex(const engine::HttpRequest& request);
    void applyTrack(int step, engine::HttpRequest& request);
};

/// The content store on the persistent object; throws MissingReference (which
/// the callback guard logs) when there is none.
inline ServerCommand& contentStore() {
    return engine::componentOn<ServerCommand>(kPersistentObjectName);
}

/// The content store's shared material of that name (`T1`, `Ban23`, `chat4`...),
/// so that what wears it shows the download; null without a content store.
std::shared_ptr<engine::Material> contentMaterial(engine::World& w, std::string_view name);

}  // namespace game
