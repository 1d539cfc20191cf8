#include "platform/core/world.h"

#include <algorithm>
#include <cassert>

#include "platform/sys/quit_signals.h"

namespace engine {

namespace {
World* g_current = nullptr;
/// Every world alive, oldest first: when the current one goes, the newest of
/// the others is current.
std::vector<World*>& liveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}
// Frame times are summed in doubles (90 x 1/30 must be 3 s), and wait lengths
// often come from float fields (0.1f is 0.1000000015 s): a wait ends on the
// frame that reaches its time to within a microsecond, far below a frame.
constexpr double kTimeEpsilon = 1e-6;
constexpr int kMaxFixedStepsPerFrame = 8;

bool skipCallbacks(const Component& c) {
    // An object marked for removal gets no further frame callbacks or routine steps.
    return c.gameObject().pendingDestroy() || !c.isLive();
}
}  // namespace

// ---- lookups for the inspector ------------------------------------------------

GameObject* findObjectByName(std::string_view objectName) {
    return World::exists() ? World::current().find(objectName) : nullptr;
}

Component* findComponentByObjectName(std::string_view objectName, const TypeInfo* type) {
    GameObject* o = findObjectByName(objectName);
    return o ? o->componentOfType(*type) : nullptr;
}

std::string objectNameOf(const GameObject* object) { return object ? object->name() : ""; }
std::string objectNameOf(const Component* component) {
    return component ? component->gameObject().name() : "";
}

// ---- callback lists -------------------------------------------------------------

void World::CallbackList::add(Component* c) {
    if (iterating) {
        pending.push_back(c);
        return;
    }
    if (items.empty() || items.back().seq < c->seq_) {
        items.push_back({c->seq_, c});
        return;
    }
    auto it = std::lower_bound(items.begin(), items.end(), c->seq_,
                               [](const Entry& e, std::uint64_t seq) { return e.seq < seq; });
    if (it != items.end() && it->seq == c->seq_) {
        it->component = c;
        return;
    }
    items.insert(it, {c->seq_, c});
}

void World::CallbackList::remove(Component* c) {
    std::erase(pending, c);
    auto it = std::lower_bound(items.begin(), items.end(), c->seq_,
                               [](const Entry& e, std::uint64_t seq) { return e.seq < seq; });
    if (it == items.end() || it->seq != c->seq_) return;
    if (iterating) {
        it->component = nullptr;  // keeps positions stable during the pass
        holes = true;
    } else {
        items.erase(it);
    }
}

template <class F>
void World::CallbackList::run(F&& f) {
    iterating = true;
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Component* c = items[i].component) f(c);
    iterating = false;
    if (holes) {
        std::erase_if(items, [](const Entry& e) { return e.component == nullptr; });
        holes = false;
    }
    auto added = std::move(pending);
    pending.clear();
    for (Component* c : added) add(c);
}

// ---- world ----------------------------------------------------------------------

namespace detail {
CurrentWorld::CurrentWorld(World* world) : previous_(g_current) { g_current = world; }
CurrentWorld::~CurrentWorld() { g_current = previous_; }
}  // namespace detail

World::World() : canvas_(makeUiDispatch(*this)), effects_(makeSceneEffects(*this)) {
    liveWorlds().push_back(this);
    g_current = this;
}

World::~World() {
    World* const previous = g_current;
    g_current = this;
    for (auto& state : waiting_) state->destroyFrame();
    waiting_.clear();
    for (auto& o : objects_)
        for (auto& c : o->components_)
            for (auto& r : c->routines_) r->destroyFrame();
    std::vector<Handle> roots;
    for (auto& o : objects_)
        if (!o->parent_) roots.push_back(o->handle_);
    for (Handle h : roots)
        if (auto* o = static_cast<GameObject*>(handles().resolve(h))) destroyNow(*o);
    // The objects are gone, so nothing holds a body, a collider or a request any
    // more; the services follow them.
    physics_.reset();
    http_.reset();
    std::erase(liveWorlds(), this);
    g_current = previous != this ? previous : liveWorlds().empty() ? nullptr : liveWorlds().back();
}

World& World::current() {
    assert(g_current && "no world exists");
    return *g_current;
}

bool World::exists() { return g_current != nullptr; }

GameObject& World::makeObject(std::string name, GameObject* parent, bool isTemplate,
                              bool activeSelf) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& o = *owned;
    o.handle_ = handles().allocate(&o);
    o.seq_ = nextSeq_++;
    o.template_ = isTemplate || (parent && parent->template_);
    o.activeSelf_ = activeSelf;
    objectSlots_[&o] = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    }
    o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (!o.template_ && o.activeInHierarchy_) indexAdd(o);
    return o;
}

GameObject& World::createObject(std::string name, GameObject* parent) {
    return makeObject(std::move(name), parent, false, true);
}

GameObject& World::createTemplate(std::string name) {
    return makeObject(std::move(name), nullptr, true, true);
}

void World::created(Component& c) {
    detail::CurrentWorld current(this);
    c.seq_ = nextSeq_++;
    if (c.owner_->template_) return;
    if (building_ > 0) {
        deferredCreates_.push_back(c.handle_);
        return;
    }
    c.created_ = true;
    guarded(c, "onCreate", [&] { c.onCreate(); });
    refreshLive(c);
}

void World::flushDeferredCreates() {
    detail::CurrentWorld current(this);
    // Index loop: onCreate may add components, which run at once (building_ is 0).
    auto list = std::move(deferredCreates_);
    deferredCreates_.clear();
    for (Handle h : list) {
        auto* c = static_cast<Component*>(handles().resolve(h));
        if (!c) continue;
        c->created_ = true;
        guarded(*c, "onCreate", [&] { c->onCreate(); });
        refreshLive(*c);
    }
}

void World::refreshLive(Component& c) {
    GameObject& o = *c.owner_;
    setLive(c, c.created_ && !o.template_ && o.activeInHierarchy_ && c.enabled_ &&
                   !c.pendingDestroy_ && !o.destroyed_);
}

void World::setLive(Component& c, bool live) {
    detail::CurrentWorld current(this);
    if (c.live_ == live) return;
    c.live_ = live;
    unsigned callbacks = c.type().callbacks;
    if (live) {
        if (!c.started_ && (callbacks & kStart)) {
            starts_.add(&c);
        } else {
            c.started_ = true;
            if (callbacks & kUpdate) updates_.add(&c);
            if (callbacks & kLateUpdate) lateUpdates_.add(&c);
        }
        guarded(c, "onEnable", [&] { c.onEnable(); });
    } else {
        starts_.remove(&c);
        updates_.remove(&c);
        lateUpdates_.remove(&c);
        guarded(c, "onDisable", [&] { c.onDisable(); });
    }
}

void World::onActiveChanged(GameObject& object) {
    auto visit = [this](auto& self, GameObject& x, bool parentActive) -> void {
        bool now = x.activeSelf_ && parentActive;
        bool was = x.activeInHierarchy_;
        x.activeInHierarchy_ = now;
        if (was != now && !x.template_) {
            if (now)
                indexAdd(x);
            else
                indexRemove(x);
            for (auto& c : x.components_) {
                if (!now) cancelRoutines(*c);
                refreshLive(*c);
            }
        }
        for (GameObject* child : x.children_) self(self, *child, now);
    };
    visit(visit, object, !object.parent_ || object.parent_->activeInHierarchy_);
}

// ---- name index -------------------------------------------------------------------

void World::indexAdd(GameObject& o) {
    if (o.indexed_) return;
    auto& list = byName_[o.name_];
    auto it = std::lower_bound(list.begin(), list.end(), &o,
                               [](GameObject* a, GameObject* b) { return a->seq_ < b->seq_; });
    list.insert(it, &o);
    o.indexed_ = true;
}

void World::indexRemove(GameObject& o) {
    if (!o.indexed_) return;
    auto found = byName_.find(o.name_);
    if (found != byName_.end()) {
        auto& list = found->second;
        auto it = std::lower_bound(list.begin(), list.end(), &o,
                                   [](GameObject* a, GameObject* b) { return a->seq_ < b->seq_; });
        if (it != list.end() && *it == &o) list.erase(it);
        if (list.empty()) byName_.erase(found);
    }
    o.indexed_ = false;
}

void World::onRenamed(GameObject& object, const std::string& oldName) {
    if (!object.indexed_) return;
    std::string current = std::move(object.name_);
    object.name_ = oldName;
    indexRemove(object);
    object.name_ = std::move(current);
    indexAdd(object);
}

GameObject* World::find(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end() || it->second.empty()) return nullptr;
    return it->second.front();
}

GameObject& World::require(std::string_view name) const {
    if (GameObject* o = find(name)) return *o;
    throw MissingReference("no active object named \"" + std::string(name) + "\"");
}

void World::dontDestroyOnLoad(GameObject& object) { object.root().persistent_ = true; }

// ---- copies of templates ------------------------------------------------------------

GameObject& World::copyShells(const GameObject& src, GameObject* parent,
                              std::unordered_map<std::uint64_t, Handle>& map,
                              std::vector<std::pair<const GameObject*, GameObject*>>& pairs) {
    GameObject& dst = makeObject(src.name_, parent, false, src.activeSelf_);
    dst.tag = src.tag;
    dst.layer = src.layer;
    dst.transform_.localPosition = src.transform_.localPosition;
    dst.transform_.localRotation = src.transform_.localRotation;
    dst.transform_.localScale = src.transform_.localScale;
    map[src.handle_.key()] = dst.handle_;
    pairs.emplace_back(&src, &dst);
    for (GameObject* child : src.children_) copyShells(*child, &dst, map, pairs);
    return dst;
}

GameObject& World::instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                               GameObject* parent) {
    GameObject& copy = instantiate(original, parent);
    copy.transform_.setPosition(position);
    copy.transform_.setRotation(rotation);
    return copy;
}

GameObject& World::instantiate(const GameObject& original, GameObject* parent) {
    // First make every object of the copy and reserve a handle for every component,
    // so that while the components are copied, each reference into the original
    // hierarchy can be redirected to its counterpart in the copy.
    std::unordered_map<std::uint64_t, Handle> map;
    std::vector<std::pair<const GameObject*, GameObject*>> pairs;
    glm::vec3 worldPos = original.transform_.position();
    glm::quat worldRot = original.transform_.rotation();
    GameObject& root = copyShells(original, parent, map, pairs);
    root.transform_.setPosition(worldPos);
    root.transform_.setRotation(worldRot);
    std::vector<Handle> reserved;
    for (auto [src, dst] : pairs)
        for (auto& c : src->components_) {
            if (c->pendingDestroy_) continue;
            Handle h = handles().allocate(nullptr);
            map[c->handle_.key()] = h;
            reserved.push_back(h);
        }
    std::vector<Component*> copies;
    {
        detail::cloneRemap() = &map;
        std::size_t next = 0;
        try {
            for (auto [src, dst] : pairs)
                for (auto& c : src->components_) {
                    if (c->pendingDestroy_) continue;
                    std::unique_ptr<Component> clone = c->clone();
                    clone->owner_ = dst;
                    clone->handle_ = reserved[next++];
                    handles().bind(clone->handle_, clone.get());
                    copies.push_back(clone.get());
                    dst->components_.push_back(std::move(clone));
                }
        } catch (...) {
            detail::cloneRemap() = nullptr;
            throw;
        }
        detail::cloneRemap() = nullptr;
    }
    ++building_;
    for (Component* c : copies) created(*c);
    --building_;
    if (building_ == 0) flushDeferredCreates();
    return root;
}

// ---- removal ----------------------------------------------------------------------------

void World::destroy(GameObject& object) {
    if (object.pendingDestroy_) return;
    auto mark = [](auto& self, GameObject& o) -> void {
        o.pendingDestroy_ = true;
        for (GameObject* child : o.children_) self(self, *child);
    };
    mark(mark, object);
    pendingRemovals_.push_back(object.handle_);
}

void World::destroy(Component& component) {
    if (component.pendingDestroy_) return;
    component.pendingDestroy_ = true;
    pendingComponentRemovals_.push_back(component.handle_);
}

void World::cancelRoutines(Component& c) {
    for (auto& r : c.routines_)
        if (r->owner.refersTo(&c)) r->cancel();
    std::erase_if(c.routines_, [&](const auto& r) { return !r->handle || r->owner.refersTo(&c); });
}

void World::destroyComponentNow(Component& c) {
    detail::CurrentWorld current(this);
    c.pendingDestroy_ = true;
    setLive(c, false);
    for (auto& r : c.routines_) r->cancel();
    c.routines_.clear();
    guarded(c, "onDestroy", [&] { c.onDestroy(); });
    GameObject& o = *c.owner_;
    handles().release(c.handle_);
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void World::destroyNow(GameObject& object) {
    detail::CurrentWorld current(this);
    while (!object.children_.empty()) destroyNow(*object.children_.back());
    object.pendingDestroy_ = true;
    object.destroyed_ = true;
    for (auto& c : object.components_) {
        setLive(*c, false);
        for (auto& r : c->routines_) r->cancel();
        c->routines_.clear();
    }
    for (auto& c : object.components_) guarded(*c, "onDestroy", [&] { c->onDestroy(); });
    indexRemove(object);
    if (object.parent_) std::erase(object.parent_->children_, &object);
    object.parent_ = nullptr;
    for (auto& c : object.components_) handles().release(c->handle_);
    handles().release(object.handle_);
    auto slot = objectSlots_.find(&object);
    if (slot == objectSlots_.end()) return;
    std::size_t index = slot->second;
    objectSlots_.erase(slot);
    std::unique_ptr<GameObject> doomed = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
        objects_[index] = std::move(objects_.back());
        objectSlots_[objects_[index].get()] = index;
    }
    objects_.pop_back();
    // `doomed` goes here, with its components' destructors.
}

void World::flushRemovals() {
    // Handlers of onDestroy may remove more; those go in the same flush.
    while (!pendingRemovals_.empty() || !pendingComponentRemovals_.empty()) {
        auto components = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (Handle h : components)
            if (auto* c = static_cast<Component*>(handles().resolve(h))) destroyComponentNow(*c);
        auto objects = std::move(pendingRemovals_);
        pendingRemovals_.clear();
        for (Handle h : objects)
            if (auto* o = static_cast<GameObject*>(handles().resolve(h))) destroyNow(*o);
    }
}

// ---- scenes --------------------------------------------------------------------------------

void World::registerScene(std::string name, SceneBuilder builder) {
    scenes_[std::move(name)] = std::move(builder);
}

bool World::hasScene(std::string_view name) const { return scenes_.contains(std::string(name)); }

std::vector<std::string> World::sceneNames() const {
    std::vector<std::string> names;
    for (auto& [name, builder] : scenes_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

void World::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        log_.error("Scene \"" + std::string(name) + "\" does not exist");
        return;
    }
    pendingScene_ = std::string(name);
}

std::shared_ptr<SceneLoad> World::loadSceneAsync(std::string_view name) {
    if (pendingAsync_ && pendingAsync_->scene_ == name) return pendingAsync_;
    auto load = std::make_shared<SceneLoad>(std::string(name));
    if (!hasScene(name)) {
        log_.error("Scene \"" + std::string(name) + "\" does not exist");
        return load;  // never finishes, like a load that nothing can complete
    }
    pendingAsync_ = load;
    // Ready at the end of the next frame that begins after this request.
    asyncReadyFrame_ = time_.frameCount + (inFrame_ ? 1 : 2);
    return load;
}

void World::switchSceneNow(std::string_view name) {
    detail::CurrentWorld current(this);
    auto it = scenes_.find(std::string(name));
    if (it == scenes_.end()) {
        log_.error("Scene \"" + std::string(name) + "\" does not exist");
        return;
    }
    std::vector<Handle> doomed;
    for (auto& o : objects_)
        if (!o->parent_ && !o->persistent_) doomed.push_back(o->handle_);
    for (Handle h : doomed)
        if (auto* o = static_cast<GameObject*>(handles().resolve(h))) destroyNow(*o);
    effects_->clear();
    activeScene_ = std::string(name);
    if (replay_) replay_->sceneBuilding(activeScene_);
    SceneBuilder builder = it->second;
    ++building_;
    try {
        builder(*this);
    } catch (const std::exception& e) {
        log_.error("Building scene \"" + activeScene_ + "\" failed: " + e.what());
    }
    --building_;
    flushDeferredCreates();
    if (onSceneLoaded) onSceneLoaded(activeScene_);
}

// ---- routines ------------------------------------------------------------------------------

void World::startRoutine(Component& owner, Routine routine) {
    detail::CurrentWorld current(this);
    std::shared_ptr<RoutineState> state = routine.state();
    if (!state || state->started || !state->handle) {
        log_.guardFailure(owner.type().name + ".startRoutine", "the routine was already started");
        return;
    }
    GameObject& o = owner.gameObject();
    bool creatorGone = state->creator.handle() && !state->creator.get();
    if (!o.activeInHierarchy_ || o.pendingDestroy_ || o.template_ || creatorGone) {
        log_.guardFailure(
            owner.type().name + ".startRoutine",
            "a routine cannot start on the inactive or removed object \"" + o.name_ + "\"");
        return;
    }
    state->started = true;
    state->owner = &owner;
    std::erase_if(owner.routines_, [](const auto& r) { return !r->handle; });
    owner.routines_.push_back(state);
    if (Component* creator = state->creator.get(); creator && creator != &owner) {
        std::erase_if(creator->routines_, [](const auto& r) { return !r->handle; });
        creator->routines_.push_back(state);
    }
    resumeStep(*state);
}

void World::scheduleWait(RoutineState& state) { waiting_.push_back(state.shared_from_this()); }

bool World::resumeStep(RoutineState& state) {
    if (!state.handle || state.cancelled || state.finished) return false;
    auto keep = state.shared_from_this();  // the step may drop every other reference
    state.wait = RoutineState::Wait::None;
    state.operation.reset();
    state.running = true;
    state.handle.resume();
    state.running = false;
    if (state.finished || state.cancelled) state.destroyFrame();
    return true;
}

void World::resumeRoutines() {
    auto current = std::move(waiting_);
    waiting_.clear();
    std::vector<std::shared_ptr<RoutineState>> kept;
    kept.reserve(current.size());
    const std::uint64_t frame = time_.frameCount;
    for (auto& state : current) {
        if (!state->handle || state->cancelled || state->finished) continue;
        Component* owner = state->owner.get();
        bool creatorGone = state->creator.handle() && !state->creator.get();
        if (!owner || creatorGone || skipCallbacksForRoutine(*owner)) {
            state->cancel();
            continue;
        }
        bool ready = false;
        if (frame > state->waitFrame) {
            switch (state->wait) {
                case RoutineState::Wait::Seconds:
                    ready = time_.time + kTimeEpsilon >= state->wakeTime;
                    break;
                case RoutineState::Wait::Frame:
                    ready = true;
                    break;
                case RoutineState::Wait::Operation:
                    ready = !state->operation || state->operation->done();
                    break;
                case RoutineState::Wait::None:
                    ready = true;
                    break;
            }
        }
        if (!ready) {
            kept.push_back(std::move(state));
            continue;
        }
        resumeStep(*state);
    }
    // Waits that began during this pass come after those still waiting from before.
    for (auto& state : waiting_) kept.push_back(std::move(state));
    waiting_ = std::move(kept);
}

bool World::skipCallbacksForRoutine(const Component& owner) const {
    const GameObject& o = owner.gameObject();
    return !o.activeInHierarchy_ || o.pendingDestroy_ || owner.pendingDestroy_;
}

// ---- the frame ------------------------------------------------------------------------------

void World::setTimeScale(float scale) {
    time_.timeScale = std::max(0.0f, scale);
    // A change made during the frame, once its time is set (a hit that ends the
    // game in a contact, a per-frame step), holds for the rest of the frame: a
    // freeze stops game time at once, so nothing after it in the frame moves on
    // by the time the frame started with.
    if (!timeSet_) return;
    time_.deltaTime = time_.unscaledDeltaTime * time_.timeScale;
    time_.time = frameStartTime_ + time_.deltaTime;
}

bool World::quitRequested() const { return quitRequested_ || quitSignalled(); }

void World::endRun() {
    if (runEnded_) return;
    runEnded_ = true;
    // Over a snapshot: a handler may make or remove objects, and those are not asked.
    std::vector<Weak<Component>> live;
    for (const auto& o : objects_)
        for (const auto& c : o->components_)
            if (c->isLive()) live.emplace_back(c.get());
    for (const Weak<Component>& weak : live)
        if (Component* c = weak.get(); c && c->isLive())
            guarded(*c, "onApplicationQuit", [&] { c->onApplicationQuit(); });
}

// ---- services -------------------------------------------------------------------------------

void World::shutDownHttp() { http_.reset(); }

PhysicsStep& World::installPhysics(std::unique_ptr<PhysicsStep> physics) {
    assert(!physics_ && "one physics world per world");
    physics_ = std::move(physics);
    return *physics_;
}

void World::attachPresenter(Presenter* presenter) {
    assert(!presenter_ && "one presenter at a time");
    presenter_ = presenter;
}

void World::detachPresenter(Presenter* presenter) {
    if (presenter_ == presenter) presenter_ = nullptr;
}

void World::attachReplay(ReplayTap* replay) {
    assert(!replay_ && "one replay at a time");
    replay_ = replay;
}

void World::detachReplay(ReplayTap* replay) {
    if (replay_ == replay) replay_ = nullptr;
}

void World::restoreClock(const Clock& clock) {
    time_ = clock.time;
    fixedAccumulator_ = clock.fixedAccumulator;
}

void World::attachAudioMix(AudioMix* mix) {
    assert(!audioMix_ && "one sound output at a time");
    audioMix_ = mix;
}

void World::detachAudioMix(AudioMix* mix) {
    if (audioMix_ == mix) audioMix_ = nullptr;
}

void World::runFixedSteps() {
    if (time_.deltaTime <= 0.0) return;
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    // A step's contacts may freeze time (game over): no further step then.
    while (fixedAccumulator_ + kTimeEpsilon >= Time::kFixedDeltaTime &&
           steps < kMaxFixedStepsPerFrame && time_.timeScale > 0.0f) {
        if (physics_) physics_->fixedStep(Time::kFixedDeltaTime);
        fixedAccumulator_ -= Time::kFixedDeltaTime;
        ++steps;
    }
    // After a long stall, drop the time that could not be caught up.
    fixedAccumulator_ = std::min(fixedAccumulator_, Time::kFixedDeltaTime);
}

void World::runStarts() {
    starts_.run([this](Component* c) {
        if (c->gameObject().pendingDestroy()) return;
        starts_.remove(c);
        c->started_ = true;
        guarded(*c, "start", [&] { c->start(); });
        if (c->live_) {
            unsigned callbacks = c->type().callbacks;
            if (callbacks & kUpdate) updates_.add(c);
            if (callbacks & kLateUpdate) lateUpdates_.add(c);
        }
    });
}

void World::dispatchTrigger(ContactPhase phase, GameObject& o, Collider& other) {
    if (!o.activeInHierarchy_ || o.template_ || o.destroyed_) return;
    // A snapshot: handlers may add components, and removals wait for the frame's end.
    std::vector<Component*> targets;
    for (auto& c : o.components_)
        if (c->type().callbacks & kTrigger) targets.push_back(c.get());
    for (Component* c : targets) {
        switch (phase) {
            case ContactPhase::Enter:
                guarded(*c, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
                break;
            case ContactPhase::Stay:
                guarded(*c, "onTriggerStay", [&] { c->onTriggerStay(other); });
                break;
            case ContactPhase::Leave:
                guarded(*c, "onTriggerExit", [&] { c->onTriggerExit(other); });
                break;
        }
    }
}

void World::endOfFrame() {
    flushRemovals();
    if (!pendingScene_.empty()) {
        std::string scene = std::move(pendingScene_);
        pendingScene_.clear();
        pendingAsync_.reset();  // an immediate switch supersedes a background load
        switchSceneNow(scene);
    } else if (pendingAsync_ && time_.frameCount >= asyncReadyFrame_) {
        auto load = std::move(pendingAsync_);
        pendingAsync_.reset();
        switchSceneNow(load->scene_);
        load->finish();
    }
}

// One frame, in the order the behaviours rely on. Each service is called here by
// name, in its own phase; none joins a phase by being made, so this is all of them:
//   1. replay, input latch, then HTTP poll, then UI dispatch (button, field, slider
//      handlers)
//   3. physics world: fixed steps, each followed by its contacts
//   8. presenter (the window, or headless the pose clocks), then the audio mix, then
//      the replay again
// The other phases run the behaviours only: 2 time, 4 starts, 5 per-frame
// callbacks, 6 routines, 7 after-frame callbacks, 9 removals and the scene switch.
void World::runFrame(double unscaledDeltaTime) {
    detail::CurrentWorld current(this);
    ++time_.frameCount;
    inFrame_ = true;
    // 1. Input for this frame (what the front end or the script driver wrote since
    //    the last one is latched), then the services that bring news from outside:
    //    the HTTP client finishes the requests that are complete (the routines
    //    waiting for them go on in phase 6), then the UI dispatch applies the
    //    pointer and key events (headless: the frame's touches), so button
    //    handlers run here, before any start or per-frame callback. A replay
    //    comes first: a recording closes the frame's input, a playback writes it.
    if (replay_) replay_->frameBegins(unscaledDeltaTime);
    input_.beginFrame();
    if (http_) http_->poll();
    canvas_->dispatch();
    // 2. Time: game time is unscaled time times the time scale.
    time_.unscaledDeltaTime = unscaledDeltaTime;
    time_.deltaTime = unscaledDeltaTime * time_.timeScale;
    frameStartTime_ = time_.time;
    time_.time += time_.deltaTime;
    time_.unscaledTime += unscaledDeltaTime;
    timeSet_ = true;
    // 3. Fixed physics steps of 0.02 s of game time: the physics world steps and
    //    dispatches the step's contacts after each one.
    runFixedSteps();
    // 4. Start callbacks of behaviours not yet started.
    runStarts();
    // 5. Per-frame callbacks, over a snapshot: what goes live during the pass
    //    (an object activated by an update) gets its first update next frame,
    //    while its onEnable has run at once, in the frame of the activation.
    updates_.run([this](Component* c) {
        if (!skipCallbacks(*c)) guarded(*c, "update", [&] { c->update(); });
    });
    // 6. Routines whose wait has ended, in the order they began waiting.
    resumeRoutines();
    // 7. After-frame callbacks.
    lateUpdates_.run([this](Component* c) {
        if (!skipCallbacks(*c)) guarded(*c, "lateUpdate", [&] { c->lateUpdate(); });
    });
    // 8. Drawing: the presenter advances the animators' pose clocks and shows the
    //    frame (headless, the picture is drawn only when a screenshot asks); then
    //    the audio mix takes this frame's sound sources, after everything that
    //    could start or stop one.
    if (presenter_) presenter_->present();
    if (audioMix_) audioMix_->mix();
    //    The replay looks at the frame's outcome before removals and a scene
    //    switch take it away (a game over that restarts the level, say).
    if (replay_) replay_->frameDone();
    // 9. End of frame: removals take effect, then a pending scene switch.
    timeSet_ = false;
    endOfFrame();
    inFrame_ = false;
}

}  // namespace engine
