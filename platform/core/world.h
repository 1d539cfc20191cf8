#pragma once
/// @file The world: every scene object, the scenes, game time and the frame loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/input/input.h"
#include "platform/sys/files.h"
#include "platform/sys/graphics.h"
#include "platform/sys/log.h"
#include "platform/sys/settings.h"

namespace engine {

/// @brief Frame clock. Game time = unscaled time x time scale.
struct Time {
    double unscaledDeltaTime = 0.0;
    double deltaTime = 0.0;  ///< game time of this frame, 0 while the time scale is 0
    double time = 0.0;       ///< game time since the world began
    double unscaledTime = 0.0;
    float timeScale = 1.0f;
    std::uint64_t frameCount = 0;
    static constexpr double kFixedDeltaTime = 0.02;
    /// The longest frame a run hands to the World: the window counts a stall
    /// (a dragged window, a debugger) as one frame this long, and headless
    /// frames are 1/30 s.
    static constexpr double kLongestFrame = 0.25;
    bool operator==(const Time&) const = default;
};

class Canvas;
class Effects;
class Physics;
class Http;
struct HttpOptions;

/// @brief Where a contact of two colliders stands after a physics step: it began
/// in this step, it goes on, or it ended.
enum class ContactPhase { Enter, Stay, Leave };

/// @brief The physics world as the frame sees it (phase 3). platform/physics/physics.cpp
/// makes the one implementation when the first body or collider goes live.
class PhysicsStep {
public:
    virtual ~PhysicsStep() = default;
    /// One fixed step: Bullet steps, then the step's contacts are dispatched.
    virtual void fixedStep(double dt) = 0;
};

/// @brief The services that the frame calls by name in phase 1 and at a scene
/// change, as core sees them. Each subsystem makes its own and hands it out
/// through the World's accessor, which it defines itself (platform/ui/canvas.cpp,
/// platform/render/effects.cpp, platform/net/http.cpp), so that core includes
/// none of them.
class UiDispatch {
public:
    virtual ~UiDispatch() = default;
    /// Phase 1: applies the pointer and key events queued since the last frame.
    virtual void dispatch() = 0;
};
class SceneEffects {
public:
    virtual ~SceneEffects() = default;
    /// At a scene change: what was showing goes.
    virtual void clear() = 0;
};
class HttpPoll {
public:
    virtual ~HttpPoll() = default;
    /// Phase 1: finishes the requests that are complete.
    virtual void poll() = 0;
};
/// The UI dispatch (a `Canvas`) and the effects (`Effects`) of a new world.
std::unique_ptr<UiDispatch> makeUiDispatch(World& world);
std::unique_ptr<SceneEffects> makeSceneEffects(World& world);

/// @brief What shows the frame (phase 8): the window, or headless, the offscreen
/// renderer. Front ends (platform/sdl) hand one to the World while they run.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void present() = 0;
    /// How tall `text` stands in pixels at `pixelSize`, wrapped at `wrapWidth`
    /// (0: on one line), as this presenter draws it; negative when it cannot say.
    virtual int textHeight(const std::string& text, int pixelSize, int wrapWidth) {
        (void)text, (void)pixelSize, (void)wrapWidth;
        return -1;
    }
};

/// @brief Where the frame's sound goes (phase 8, after the picture): the sound
/// card. Front ends hand one to the World while they run.
class AudioMix {
public:
    virtual ~AudioMix() = default;
    /// Takes this frame's sound sources (plays, stops, volumes) into the mix.
    virtual void mix() = 0;
};

/// @brief The replay service (platform/files/replay.h): a recording hears the input of
/// each frame, a playback writes the recorded input into it. Both see the frame
/// and the scene changes at the same points.
class ReplayTap {
public:
    virtual ~ReplayTap() = default;
    /// Phase 1, before the input latch: what was written since the last frame is
    /// this frame's input, and the frame runs for `unscaledDeltaTime`.
    virtual void frameBegins(double unscaledDeltaTime) = 0;
    /// After phase 8, before removals and a scene switch: the frame's work is done.
    virtual void frameDone() = 0;
    /// A scene is about to be built: the old one is gone, nothing of the new one is made.
    virtual void sceneBuilding(const std::string& scene) = 0;
};

/// @brief What a game's clock holds between two frames.
struct Clock {
    Time time;
    double fixedAccumulator = 0.0;  ///< game time not yet stepped by physics
    bool operator==(const Clock&) const = default;
};

/// A background scene load; finishes when the new scene has replaced the old.
class SceneLoad : public Operation {
public:
    explicit SceneLoad(std::string scene) : scene_(std::move(scene)) {}
    const std::string& scene() const { return scene_; }

private:
    friend class World;
    std::string scene_;
};

using SceneBuilder = std::function<void(World&)>;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world whose work is running: the one whose frame, scene build or
    /// callback runs, else the one made last. Several may live side by side;
    /// each behaviour lives in its object's world.
    static World& current();
    static bool exists();

    // ---- objects ----------------------------------------------------------------
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// A template: not live (no callbacks, not found by name, not in physics);
    /// only its copies are.
    GameObject& createTemplate(std::string name);
    /// Copies an object with every component and child and their field values;
    /// references that point inside the copied hierarchy point into the copy.
    GameObject& instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    /// A copy with the original's own position and rotation.
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    /// Removes at the end of the frame (with children); the running handler goes on.
    void destroy(GameObject& object);
    void destroy(Component& component);
    /// The first active object of that name (oldest first), in O(1).
    GameObject* find(std::string_view name) const;
    /// As find, for objects a behaviour cannot do without: throws MissingReference
    /// (which the callback guard logs) when there is none.
    GameObject& require(std::string_view name) const;
    /// Keeps a root object across scene loads.
    void dontDestroyOnLoad(GameObject& object);
    std::size_t objectCount() const { return objects_.size(); }
    template <class F>
    void forEachObject(F&& f) const {
        for (const auto& o : objects_) f(std::as_const(*o));
    }
    template <class F>
    void forEachObject(F&& f) {
        for (const auto& o : objects_) f(*o);
    }

    // ---- scenes -----------------------------------------------------------------
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;
    /// Replaces the active scene at the end of this frame.
    void loadScene(std::string_view name);
    /// Replaces the active scene on a later frame; repeated requests for the same
    /// scene while it is pending are one load.
    std::shared_ptr<SceneLoad> loadSceneAsync(std::string_view name);
    /// Replaces the active scene now (start-up, tests). Not from inside callbacks.
    void switchSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return activeScene_; }
    std::function<void(const std::string&)> onSceneLoaded;

    // ---- time and the frame loop --------------------------------------------------
    const Time& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    /// From the next frame on; set during a frame, also for the rest of it: a
    /// freeze (0) stops game time, further physics steps and motion at once.
    void setTimeScale(float scale);
    std::uint64_t frame() const { return time_.frameCount; }
    /// One frame in the order of the engine rules, each service called by name in
    /// its phase (world.cpp lists them).
    void runFrame(double unscaledDeltaTime);

    // ---- the services the frame calls (see runFrame) ---------------------------------
    /// UI dispatch: routes pointer and key events to the UI elements in phase 1.
    Canvas& canvas();
    const Canvas& canvas() const;
    /// The game's HTTP client, polled in phase 1; null until installHttp.
    Http* http();
    /// Makes the world's HTTP client, unless it has one already. Returns the client.
    Http& installHttp(const HttpOptions& options);
    Http& installHttp();
    /// Shuts the client down: requests still in flight end as failures.
    void shutDownHttp();
    /// The physics world as the frame steps it in phase 3; null until a body or
    /// collider went live.
    PhysicsStep* physicsStep() { return physics_.get(); }
    /// Queries and settings of this world's physics (platform/physics/physics.h).
    Physics physics();
    PhysicsStep& installPhysics(std::unique_ptr<PhysicsStep> physics);
    /// Front ends hand over their presenter and sound output while they run, and
    /// take them back (detach with the same pointer) before they go.
    void attachPresenter(Presenter* presenter);
    void detachPresenter(Presenter* presenter);
    /// The presenter attached now; null for none.
    Presenter* presenter() const { return presenter_; }
    void attachAudioMix(AudioMix* mix);
    void detachAudioMix(AudioMix* mix);
    /// A replay recording or playback, called in phase 1, after phase 8 and
    /// before each scene is built.
    void attachReplay(ReplayTap* replay);
    void detachReplay(ReplayTap* replay);
    /// The clock between frames; a replay's playback takes over its recording's.
    Clock clock() const { return {time_, fixedAccumulator_}; }
    void restoreClock(const Clock& clock);

    // ---- other services -------------------------------------------------------------
    /// The settings in force: `main` resolves them once and hands them over;
    /// scenes and services read them here.
    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    Input& input() { return input_; }
    Log& log() { return log_; }
    /// The game's random numbers: everything that changes play draws from these.
    Random& random() { return random_; }
    /// Numbers for draws that change only how things look (which banner, which of
    /// a family's skins): kept apart, so that a game plays the same whatever content
    /// arrived and however many things were dressed.
    Random& looksRandom() { return looksRandom_; }
    /// Seeds both streams from one number, each differently.
    void seedRandom(std::uint64_t seed) {
        random_.seed(seed);
        looksRandom_.seed(seed ^ 0x9e3779b97f4a7c15ull);
    }
    Files& files() { return files_; }
    /// A `T` that this world owns, made on first use: what the game keeps for as
    /// long as the world lives (the statistics of its games, say), so that two
    /// worlds in one process keep two.
    template <class T>
    T& service();
    GraphicsSettings& graphics() { return graphics_; }
    /// Bursts, flashes and shakes for the drawing (platform/render/effects.h); a scene
    /// change clears them.
    Effects& effects();
    const Effects& effects() const;
    /// Writes a PNG of the current frame; returns an error text, empty on success.
    /// The front end installs it; without one there is nothing to take a picture of.
    std::function<std::string(const std::string& path)> screenshot;
    void quit() { quitRequested_ = true; }
    /// A behaviour asked to quit, or the process was told to stop (a signal,
    /// see platform/sys/quit_signals.h).
    bool quitRequested() const;
    /// The run ends, however it ends: every live component hears
    /// onApplicationQuit once (under the guard), so that what must outlive the run
    /// (a save) is written while everything still works. Later calls do nothing.
    void endRun();

    // ---- what behaviours, UI elements and the physics world call ------------------
    /// Starts a routine owned by `owner`: its first step runs at once.
    void startRoutine(Component& owner, Routine routine);
    /// Runs a callback under the guard: a failure is logged, the frame goes on.
    template <class F>
    void guarded(const Component& component, const char* callback, F&& f);
    /// Delivers a contact to the behaviours of `self`.
    void dispatchTrigger(ContactPhase phase, GameObject& self, Collider& other);

private:
    friend class GameObject;
    friend class Component;
    friend struct Routine::promise_type;
    void scheduleWait(RoutineState& state);
    void refreshLive(Component& component);
    void onActiveChanged(GameObject& object);
    void onRenamed(GameObject& object, const std::string& oldName);
    void cancelRoutines(Component& component);
    /// Components that get one callback, in creation order. A pass runs over a
    /// snapshot: what is added during it waits for the next pass, what is removed
    /// during it is skipped.
    struct CallbackList {
        struct Entry {
            std::uint64_t seq;
            Component* component;  ///< null once removed during a pass
        };
        std::vector<Entry> items;
        std::vector<Component*> pending;
        bool iterating = false;
        bool holes = false;
        void add(Component* c);
        void remove(Component* c);
        template <class F>
        void run(F&& f);
    };

    GameObject& makeObject(std::string name, GameObject* parent, bool isTemplate, bool activeSelf);
    GameObject& copyShells(const GameObject& src, GameObject* parent,
                           std::unordered_map<std::uint64_t, Handle>& map,
                           std::vector<std::pair<const GameObject*, GameObject*>>& pairs);
    void created(Component& component);
    void flushDeferredCreates();
    bool skipCallbacksForRoutine(const Component& owner) const;
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& component);
    void flushRemovals();
    void setLive(Component& component, bool live);
    void indexAdd(GameObject& object);
    void indexRemove(GameObject& object);
    void runFixedSteps();
    void runStarts();
    void resumeRoutines();
    bool resumeStep(RoutineState& state);
    void endOfFrame();

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::unordered_map<GameObject*, std::size_t> objectSlots_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> byName_;
    std::uint64_t nextSeq_ = 1;

    std::unordered_map<std::string, SceneBuilder> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
    std::shared_ptr<SceneLoad> pendingAsync_;
    std::uint64_t asyncReadyFrame_ = 0;
    int building_ = 0;
    std::vector<Handle> deferredCreates_;

    std::vector<Handle> pendingRemovals_;
    std::vector<Handle> pendingComponentRemovals_;

    CallbackList starts_;
    CallbackList updates_;
    CallbackList lateUpdates_;
    std::vector<std::shared_ptr<RoutineState>> waiting_;
    double fixedAccumulator_ = 0.0;

    Time time_;
    Settings settings_;
    Input input_;
    Log log_;
    Random random_;
    Random looksRandom_;
    Files files_;
    GraphicsSettings graphics_;
    std::unique_ptr<UiDispatch> canvas_;
    std::unique_ptr<SceneEffects> effects_;
    std::unique_ptr<HttpPoll> http_;
    std::unique_ptr<PhysicsStep> physics_;
    Presenter* presenter_ = nullptr;
    AudioMix* audioMix_ = nullptr;
    ReplayTap* replay_ = nullptr;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    bool quitRequested_ = false;
    bool runEnded_ = false;
    bool inFrame_ = false;
    bool timeSet_ = false;  ///< this frame's time is set (phase 2 has run)
    double frameStartTime_ = 0.0;
};

inline World& Component::world() const { return owner_ ? owner_->world() : World::current(); }

namespace detail {
/// Makes a world the current one while its work runs, and the one before it
/// current again after. The world's entry points that run callbacks (its
/// frame, a scene build, a routine's start, an object's creation, liveness
/// and removal) make it current, not each callback, which keeps the frame's
/// callbacks as cheap as with one world.
class CurrentWorld {
public:
    explicit CurrentWorld(World* world);
    ~CurrentWorld();
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;

private:
    World* previous_;
};
}  // namespace detail

template <class F>
void World::guarded(const Component& component, const char* callback, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log_.guardFailure(component.type().name + "." + callback, e.what());
    }
}

template <class T>
T& World::service() {
    std::shared_ptr<void>& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
}

/// @brief A class-wide value that each world keeps apart (`World::service`): a
/// behaviour's static that is game state lives as long as its world. `Owner`
/// tells two of the same type apart.
template <class T, class Owner>
class PerWorld {
public:
    T& operator*() const { return World::current().service<Slot>().value; }
    T* operator->() const { return &**this; }

private:
    struct Slot {
        T value{};
    };
};

}  // namespace engine
