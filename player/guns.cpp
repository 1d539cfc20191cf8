#include "player/guns.h"

#include "platform/core/lookup.h"
#include "platform/render/render.h"
#include "player/reticle_controller.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"

namespace game {

namespace {

constexpr double kFlashBeforeBullet = 0.06;
constexpr double kFlashAfterBullet = 0.15;

const GunNames kGunOne{"Fire", "Chamber", "Reticle", "Guns"};
const GunNames kGunTwo{"Fire2", "Chamber 2", "Reticle2", "Guns2"};
const TimerNames kTimersOne{&ReticleController::staticType};
const TimerNames kTimersTwo{&ReticleController2::staticType};

/// The nearest controller of the given type on the object or its parents.
ReticleControllerBase& servedController(engine::GameObject& o, const engine::TypeInfo& type) {
    for (engine::GameObject* x = &o; x; x = x->parent())
        if (auto* c = static_cast<ReticleControllerBase*>(x->componentOfType(type))) return *c;
    throw engine::MissingReference("no " + type.name + " on \"" + o.name() + "\" or above it");
}

}  // namespace

void GunsBase::describe(engine::Describer<GunsBase>& d) {
    d.field("speed", &GunsBase::speed)
        .field("Rigid", &GunsBase::Rigid)
        .field("Bullet", &GunsBase::Bullet)
        .field("flash", &GunsBase::flash)
        .field("chamber", &GunsBase::chamber)
        .method("spawnBullet", &GunsBase::spawnBullet);
}

void GunsBase::start() { Rigid = &Bullet->require<engine::RigidBody>(); }

void GunsBase::update() {
    // The hurt and death sounds play on this source too, so they follow this volume.
    gameObject().require<engine::AudioSource>().volume =
        persistentComponent<SceneHandler>().soundEffect;
    flash = &engine::objectNamed(names_->flash);
    chamber = &engine::objectNamed(names_->chamber);
    disable();
}

void GunsBase::showFlash(bool on) {
    engine::GameObject& f = *flash;
    f.require<engine::SpriteRenderer>().setEnabled(on);
    f.require<engine::Light>().setEnabled(on);
}

void GunsBase::disable() { showFlash(false); }

engine::Routine GunsBase::muzzleFlash() {
    // Every frame's update hides the flash again, so a flash started after the
    // updates (as a shot is) shows for that one frame.
    showFlash(true);
    co_await engine::waitSeconds(kFlashBeforeBullet);
    spawnBullet2();
    co_await engine::waitSeconds(kFlashAfterBullet);
    showFlash(false);
}

void GunsBase::spawnBullet() { startRoutine(muzzleFlash()); }

void GunsBase::spawnBullet2() {
    engine::World& w = world();
    engine::GameObject& muzzle = *chamber;
    engine::GameObject& copy =
        w.instantiate(*Bullet, muzzle.transform().position(), glm::quat(1, 0, 0, 0));
    engine::RigidBody& body = copy.require<engine::RigidBody>();
    Rigid = &body;
    body.isKinematic = false;
    body.useGravity = false;
    gameObject().require<engine::AudioSource>().playOneShot(clip);
    // It faces the reticle but flies along the chamber.
    copy.transform().lookAt(engine::objectNamed(names_->reticle).transform().position());
    body.addForce(float(speed) * muzzle.transform().forward());
    if (engine::Component* gun = copy.componentNamed(names_->gunType)) w.destroy(*gun);
    copy.setName("Bullet");
    copy.addComponent<destroyOb>();
}

Guns::Guns() : GunsBase(kGunOne) {}
Guns2::Guns2() : GunsBase(kGunTwo) {}

// ---- timers ---------------------------------------------------------------------------

ReticleControllerBase& ReticleTimer::served() const {
    return servedController(gameObject(), names_->controllerType());
}

void ReticleTimer::onEnable() {
    // One wait per activation: deactivating the object at its end ends the wait
    // and re-arms the timer. (Starting one every frame would come to the same
    // end, but piles up waits for as long as time stands still.)
    ReticleControllerBase& controller = served();
    speed = duration(controller);
    startRoutine(wait(&controller, speed));
}

void ReticleTimer::update() { speed = duration(served()); }

engine::Routine ReticleTimer::wait(engine::Weak<ReticleControllerBase> controller, double seconds) {
    co_await engine::waitSeconds(seconds);
    complete(*controller);
    gameObject().setActive(false);
}

float FireRateControllerBase::duration(const ReticleControllerBase& controller) const {
    return controller.fireRate;
}

void FireRateControllerBase::complete(ReticleControllerBase& controller) {
    controller.canShoot = true;
}

FireRateController::FireRateController() : FireRateControllerBase(kTimersOne) {}
FireRateController1::FireRateController1() : FireRateControllerBase(kTimersTwo) {}

float ReloadingBase::duration(const ReticleControllerBase& controller) const {
    return controller.reloadSpeed;
}

void ReloadingBase::complete(ReticleControllerBase& c) {
    c.reload = false;
    if (c.lowOnAmmu)
        c.ammuReserveSystem();
    else
        c.fullReload();
}

Reloading::Reloading() : ReloadingBase(kTimersOne) {}
Reloading1::Reloading1() : ReloadingBase(kTimersTwo) {}

// ---- projectiles -------------------------------------------------------------------------

void destroyOb::start() { startRoutine(destroyTime()); }

engine::Routine destroyOb::destroyTime() {
    co_await engine::waitSeconds(kProjectileLifetime);
    world().destroy(gameObject());
}

void destroyOb::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag("Player") || other.compareTag("Player2")) world().destroy(gameObject());
    // A player's shot ends at the first enemy; an enemy laser flies through enemies.
    if (gameObject().name() == "Bullet" && other.compareTag("Enemy")) world().destroy(gameObject());
}

}  // namespace game
