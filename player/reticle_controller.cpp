#include "player/reticle_controller.h"

#include "platform/core/lookup.h"
#include "platform/render/animation.h"
#include "platform/render/effects.h"
#include "player/guns.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

namespace {

// The look axes step the markers by a fixed amount each frame once pushed
// past the threshold.
constexpr double kLookThreshold = 0.4;
constexpr float kLookStep = 1.4f;
// The torso target stays this far above the backdrop node under touch aiming.
constexpr float kTorsoHeight = 1.0f;

const AimNames kPlayerOne{"Player", "Guns", "Reload", "Fire1", "HorizontalLook", "VerticalLook"};
const AimNames kPlayerTwo{"Player 2",         "Guns2",         "Reload3", "FireP2",
                          "HorizontalLook 2", "VerticalLook 2"};

bool joysticks() { return persistentComponent<SceneHandler>().joys; }

/// The first collider a touch's ray meets; null for none.
const engine::Collider* touched(const engine::Camera& camera, const engine::Touch& touch,
                                engine::LayerMask layers, glm::vec3& viewport,
                                engine::RaycastHit& hit) {
    viewport = camera.screenToViewportPoint(glm::vec3(touch.position, 0.0f));
    if (!camera.world().physics().raycast(camera.viewportPointToRay(viewport), kTouchRayReach,
                                          layers, hit))
        return nullptr;
    return hit.collider;
}

/// The first collider a touch's ray meets, if it is the backdrop.
bool touchHitsWall(const engine::Camera& camera, const engine::Touch& touch,
                   engine::LayerMask layers, glm::vec3& viewport, engine::RaycastHit& hit) {
    const engine::Collider* first = touched(camera, touch, layers, viewport, hit);
    return first && first->compareTag("Wall");
}

}  // namespace

void ReticleControllerBase::describe(engine::Describer<ReticleControllerBase>& d) {
    d.field("pos", &ReticleControllerBase::pos)
        .field("shooting", &ReticleControllerBase::shooting)
        .field("reload", &ReticleControllerBase::reload)
        .field("lowOnAmmu", &ReticleControllerBase::lowOnAmmu)
        .field("machineGun", &ReticleControllerBase::machineGun)
        .field("canShoot", &ReticleControllerBase::canShoot)
        .field("bulletsToUse", &ReticleControllerBase::bulletsToUse)
        .field("ammuReserve", &ReticleControllerBase::ammuReserve)
        .field("clipSize", &ReticleControllerBase::clipSize)
        .field("reloadCount", &ReticleControllerBase::reloadCount)
        .field("fireRate", &ReticleControllerBase::fireRate)
        .field("reloadSpeed", &ReticleControllerBase::reloadSpeed)
        .field("layers", &ReticleControllerBase::layers)
        .field("player", &ReticleControllerBase::player)
        .field("reloadController", &ReticleControllerBase::reloadController)
        .field("fireRateController", &ReticleControllerBase::fireRateController)
        .field("camera", &ReticleControllerBase::camera)
        .field("reticle", &ReticleControllerBase::reticle)
        .field("backBoard", &ReticleControllerBase::backBoard)
        .method("manualReload", &ReticleControllerBase::manualReload)
        .method("fullReload", &ReticleControllerBase::fullReload)
        .method("ammuReserveSystem", &ReticleControllerBase::ammuReserveSystem);
}

void ReticleControllerBase::update() {
    player = &engine::objectNamed(names_->playerObject);
    player->require<engine::Animator>().setBool("Reloading", reload);
    reloadCount = clipSize - bulletsToUse;
    if (bulletsToUse == 0 && ammuReserve != 0) reload = true;  // an empty clip reloads by itself
    lowOnAmmu = ammuReserve <= clipSize;
    // The timers start counting when their objects become active; activating an
    // active one changes nothing.
    if (reload) reloadController->setActive(true);
    if (!canShoot) fireRateController->setActive(true);
    if (world().input().buttonDown(names_->reloadButton)) reload = true;
    // However a reload came (an empty clip, the button, a control), it is heard once.
    if (reload && !reloadHeard_) engine::react(*player, engine::Happening::Reloading);
    reloadHeard_ = reload;
    if (joysticks())
        aimByAxes();
    else
        aimByTouch();
}

void ReticleControllerBase::aimByTouch() {
    const engine::Camera& cam = *camera;
    // Every touch counts, wherever it is; the last one on the wall decides. A
    // touch that misses the wall leaves the decision as it stands, but one that
    // a control's shield took (the pause or game-over panel came up under a
    // held finger, the finger slid onto a pad) decides nothing any more: a held
    // finger would otherwise fire after every frame, time frozen or not.
    for (const engine::Touch& touch : world().input().touches()) {
        engine::RaycastHit hit;
        const engine::Collider* first = touched(cam, touch, layers, pos, hit);
        if (first && first->compareTag(kTouchShieldTag) && touch.fingerId == decidedBy_) {
            shooting = false;
            decidedBy_ = -1;
        }
        if (!first || !first->compareTag("Wall")) continue;
        reticle->transform().setPosition({hit.point.x, hit.point.y, 0.0f});
        bool ready = bulletsToUse >= 1 && !reload;
        if (!canShoot)
            shooting = false;
        else if (!machineGun)
            shooting = ready && touch.phase == engine::TouchPhase::Began;
        else
            shooting = ready && touch.phase != engine::TouchPhase::Ended;
        decidedBy_ = touch.fingerId;
    }
}

void ReticleControllerBase::aimByAxes() {
    engine::Input& in = world().input();
    // A held button keeps firing whenever canShoot returns; machineGun plays no part here.
    shooting = canShoot && bulletsToUse >= 1 && !reload && in.button(names_->fireButton);
    engine::Transform& t = reticle->transform();
    glm::vec3 p = t.position();
    double x = in.axis(names_->lookX);
    double y = in.axis(names_->lookY);
    // Each axis is tested on its own, so a diagonal push moves a full step on both: x = 0.5 and y
    // = -0.5 add 1.4 to p.x and p.y.
    if (x >= kLookThreshold) p.x += kLookStep;
    if (x <= -kLookThreshold) p.x -= kLookStep;
    if (y >= kLookThreshold) p.y -= kLookStep;  // the look stick reads positive when pushed down
    if (y <= -kLookThreshold) p.y += kLookStep;
    t.setPosition(p);
}

void ReticleControllerBase::lateUpdate() {
    if (!shooting) return;
    bulletsToUse -= 1;
    auto* gun = dynamic_cast<GunsBase*>(player->componentNamed(names_->gunType));
    if (!gun)
        throw engine::MissingReference("\"" + player->name() + "\" has no " + names_->gunType);
    gun->startRoutine(gun->muzzleFlash());
    canShoot = false;
}

// The reserve is not checked here, so the caller must make sure it holds at least reloadCount
// rounds. With 12 of 30 left and 90 in reserve, the clip returns to 30 and the reserve drops to
// 72.
void ReticleControllerBase::fullReload() {
    bulletsToUse = clipSize;
    ammuReserve -= reloadCount;
}

void ReticleControllerBase::ammuReserveSystem() {
    bulletsToUse = ammuReserve;
    ammuReserve = 0;
}

ReticleController::ReticleController() : ReticleControllerBase(kPlayerOne) {}
ReticleController2::ReticleController2() : ReticleControllerBase(kPlayerTwo) {}

// ---- the torso target -------------------------------------------------------------------

void TorsoTargetBase::describe(engine::Describer<TorsoTargetBase>& d) {
    d.field("pos", &TorsoTargetBase::pos)
        .field("camera", &TorsoTargetBase::camera)
        .field("reticle", &TorsoTargetBase::reticle)
        .field("backBoard", &TorsoTargetBase::backBoard)
        .field("layers", &TorsoTargetBase::layers);
}

void TorsoTargetBase::update() {
    engine::Input& in = world().input();
    engine::Transform& t = transform();
    if (!joysticks()) {
        const engine::Camera& cam = *camera;
        for (const engine::Touch& touch : in.touches()) {
            engine::RaycastHit hit;
            if (!touchHitsWall(cam, touch, layers, pos, hit)) continue;
            t.setPosition(
                {hit.point.x, backBoard->transform().position().y + kTorsoHeight, hit.point.z});
        }
        return;
    }
    glm::vec3 p = t.position();
    double x = in.axis(names_->lookX);
    double y = in.axis(names_->lookY);
    if (y >= kLookThreshold) p.y -= kLookStep;
    if (y <= -kLookThreshold) p.y += kLookStep;
    if (x >= kLookThreshold) p.x += kLookStep;
    if (x <= -kLookThreshold) p.x -= kLookStep;
    t.setPosition(p);
}

TorsoTarget::TorsoTarget() : TorsoTargetBase(kPlayerOne) {}
TorsoTarget2::TorsoTarget2() : TorsoTargetBase(kPlayerTwo) {}

void BulletAim::update() { transform().lookAt(reticleAim->transform().position()); }

}  // namespace game
