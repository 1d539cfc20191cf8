#pragma once
/// Guns, the cool-down and reload timers, and the lifetime of every projectile.

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace game {

class ReticleControllerBase;

/// What tells player one's gun from player two's.
struct GunNames {
    const char* flash;
    const char* chamber;
    const char* reticle;
    /// The gun's own type, which the bullets copied from a template lose.
    const char* gunType;
};

/// The gun both players share: a muzzle flash, then a bullet pushed out of the
/// chamber toward the aim.
class GunsBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(GunsBase, engine::Behaviour)
    int speed = 1500;
    engine::Weak<engine::RigidBody> Rigid;
    engine::Weak<engine::GameObject> Bullet;
    engine::Weak<engine::GameObject> flash;
    engine::Weak<engine::GameObject> chamber;
    std::shared_ptr<engine::AudioClip> clip;

    static void describe(engine::Describer<GunsBase>& d);

    void start() override;
    void update() override;

    /// The flash shows, 0.06 s later the bullet leaves, 0.15 s after that the
    /// flash goes out (in game time).
    engine::Routine muzzleFlash();
    /// A shot that takes no ammunition (for a button or an animation event).
    void spawnBullet();

protected:
    explicit GunsBase(const GunNames& names) : names_(&names) {}

private:
    void disable();
    void showFlash(bool on);
    void spawnBullet2();
    const GunNames* names_;
};

class Guns : public GunsBase {
    VARNHOLT_COMPONENT(Guns, GunsBase)
    Guns();
};

class Guns2 : public GunsBase {
    VARNHOLT_COMPONENT(Guns2, GunsBase)
    Guns2();
};

/// Which reticle controller a timer serves.
struct TimerNames {
    const engine::TypeInfo& (*controllerType)();
};

/// What the cool-down and the reload share: a timer on an inactive child of the
/// reticle that starts timing when it is activated, waits `speed` seconds of game
/// time, reports to the reticle controller it serves and deactivates its object.
/// `speed` follows the controller's value in every frame the timer is active.
class ReticleTimer : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(ReticleTimer, engine::Behaviour)
    float speed = 0.0f;
    static void describe(engine::Describer<ReticleTimer>& d) {
        d.field("speed", &ReticleTimer::speed);
    }
    /// The wait begins here, in the frame of the activation: the first per-frame
    /// call of an object activated during the per-frame pass comes a frame later.
    void onEnable() override;
    void update() override;

protected:
    explicit ReticleTimer(const TimerNames& names) : names_(&names) {}
    /// The controller's value that `speed` follows.
    virtual float duration(const ReticleControllerBase& controller) const = 0;
    /// What the end of the wait does to the controller.
    virtual void complete(ReticleControllerBase& controller) = 0;

private:
    ReticleControllerBase& served() const;
    engine::Routine wait(engine::Weak<ReticleControllerBase> controller, double seconds);
    const TimerNames* names_;
};

/// The cool-down between shots: each activation lets the next shot through
/// `speed` seconds after it began.
class FireRateControllerBase : public ReticleTimer {
    VARNHOLT_ABSTRACT_COMPONENT(FireRateControllerBase, ReticleTimer)

protected:
    using ReticleTimer::ReticleTimer;

private:
    float duration(const ReticleControllerBase& controller) const override;
    void complete(ReticleControllerBase& controller) override;
};

class FireRateController : public FireRateControllerBase {
    VARNHOLT_COMPONENT(FireRateController, FireRateControllerBase)
    FireRateController();
};

class FireRateController1 : public FireRateControllerBase {
    VARNHOLT_COMPONENT(FireRateController1, FireRateControllerBase)
    FireRateController1();
};

/// The reload: each activation refills the clip `speed` seconds after it began.
class ReloadingBase : public ReticleTimer {
    VARNHOLT_ABSTRACT_COMPONENT(ReloadingBase, ReticleTimer)
    bool re = false;
    static void describe(engine::Describer<ReloadingBase>& d) { d.field("re", &ReloadingBase::re); }

protected:
    using ReticleTimer::ReticleTimer;

private:
    float duration(const ReticleControllerBase& controller) const override;
    void complete(ReticleControllerBase& controller) override;
};

class Reloading : public ReloadingBase {
    VARNHOLT_COMPONENT(Reloading, ReloadingBase)
    Reloading();
};

class Reloading1 : public ReloadingBase {
    VARNHOLT_COMPONENT(Reloading1, ReloadingBase)
    Reloading1();
};

/// Marks the weapon holder; it has nothing to do yet.
class WeaponSwitch : public engine::Behaviour {
    VARNHOLT_COMPONENT(WeaponSwitch, engine::Behaviour)
};

/// The lifetime of a projectile: gone after 1.3 s, on touching a player, and, for
/// the players' shots, on touching an enemy.
class destroyOb : public engine::Behaviour {
    VARNHOLT_COMPONENT(destroyOb, engine::Behaviour)
    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
    engine::Routine destroyTime();
};

/// How long a projectile lives, in game seconds.
inline constexpr double kProjectileLifetime = 1.3;

}  // namespace game
