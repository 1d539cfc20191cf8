#pragma once
/// Aiming and ammunition: the reticle that a finger or the look axes move over
/// the backdrop, the decision to fire, the clip and the reserve, and the torso
/// target that the upper body turns toward.

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace game {

/// The tag of the colliders in front of the backdrop that keep a press on a
/// control (the pads, the pause button, the panels) from aiming.
inline constexpr const char* kTouchShieldTag = "Shield";

/// What tells player one's aim from player two's.
struct AimNames {
    const char* playerObject;
    const char* gunType;
    const char* reloadButton;
    const char* fireButton;
    const char* lookX;
    const char* lookY;
};

/// The reticle controller both players share; the twins supply their names.
class ReticleControllerBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(ReticleControllerBase, engine::Behaviour)
    glm::vec3 pos{0.0f};
    bool shooting = false;
    bool reload = false;
    bool lowOnAmmu = false;
    bool machineGun = false;
    bool canShoot = true;
    int bulletsToUse = 30;
    int ammuReserve = 90;
    int clipSize = 30;
    int reloadCount = 0;
    float fireRate = 0.25f;
    float reloadSpeed = 2.0f;
    engine::LayerMask layers = engine::kAllLayers;
    engine::Weak<engine::GameObject> player;
    engine::Weak<engine::GameObject> reloadController;
    engine::Weak<engine::GameObject> fireRateController;
    engine::Weak<engine::Camera> camera;
    engine::Weak<engine::GameObject> reticle;
    engine::Weak<engine::GameObject> backBoard;

    static void describe(engine::Describer<ReticleControllerBase>& d);

    void update() override;
    void lateUpdate() override;

    /// For an on-screen reload button.
    void manualReload() { reload = true; }
    /// A full clip from the reserve.
    void fullReload();
    /// What is left in the reserve becomes the clip.
    void ammuReserveSystem();

protected:
    explicit ReticleControllerBase(const AimNames& names) : names_(&names) {}

private:
    void aimByTouch();
    void aimByAxes();
    const AimNames* names_;
    bool reloadHeard_ = false;  ///< the reload under way has had its reaction
    /// The finger whose touch on the wall decided `shooting` last; -1 for none.
    int decidedBy_ = -1;
};

class ReticleController : public ReticleControllerBase {
    VARNHOLT_COMPONENT(ReticleController, ReticleControllerBase)
    ReticleController();
};

class ReticleController2 : public ReticleControllerBase {
    VARNHOLT_COMPONENT(ReticleController2, ReticleControllerBase)
    ReticleController2();
};

/// The upper body's aim point: follows the finger sideways at a fixed height, or
/// the look axes step by step with the reticle.
class TorsoTargetBase : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(TorsoTargetBase, engine::Behaviour)
    glm::vec3 pos{0.0f};
    engine::Weak<engine::Camera> camera;
    engine::Weak<engine::GameObject> reticle;
    engine::Weak<engine::GameObject> backBoard;
    engine::LayerMask layers = engine::kAllLayers;

    static void describe(engine::Describer<TorsoTargetBase>& d);
    void update() override;

protected:
    explicit TorsoTargetBase(const AimNames& names) : names_(&names) {}

private:
    const AimNames* names_;
};

class TorsoTarget : public TorsoTargetBase {
    VARNHOLT_COMPONENT(TorsoTarget, TorsoTargetBase)
    TorsoTarget();
};

class TorsoTarget2 : public TorsoTargetBase {
    VARNHOLT_COMPONENT(TorsoTarget2, TorsoTargetBase)
    TorsoTarget2();
};

/// Keeps the gun pointed at the reticle.
class BulletAim : public engine::Behaviour {
    VARNHOLT_COMPONENT(BulletAim, engine::Behaviour)
    engine::Weak<engine::GameObject> reticleAim;
    static void describe(engine::Describer<BulletAim>& d) {
        d.field("reticleAim", &BulletAim::reticleAim);
    }
    void update() override;
};

/// The reach of the touch rays, far beyond any playfield.
inline constexpr float kTouchRayReach = 10000.0f;

}  // namespace game
