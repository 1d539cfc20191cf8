/*
 * Falling objects have their vertical speed overwritten each frame and are destroyed from their
 * trigger callbacks. Both behaviours share one fall helper. `ItemFall` just destroys itself on a
 * matching tag, while `ItemFall1` works out which player touched it, pays, reports the pickup and
 * then destroys itself. Payment is one template: the caller picks the player's movement and
 * reticle types, and a `Taker` supplies the matching names.
 */
#include "enemies/pickups.h"

#include "platform/core/lookup.h"
#include "platform/render/effects.h"
#include "player/player_movement.h"
#include "player/reticle_controller.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "state/scene_remover_base.h"

namespace game {

namespace {

/// Forces the vertical velocity, keeping the other two components.
void fall(engine::Behaviour& self, engine::Weak<engine::RigidBody>& rigid, float vertical) {
    // The body is looked up on every call, so the stored reference need not be set beforehand.
    // Rewriting y each frame keeps gravity from building up speed.
    rigid = &self.gameObject().require<engine::RigidBody>();
    rigid->velocity.y = vertical;
}

/// Who takes a pickup: the twins differ only in these names.
struct Taker {
    const char* tag;
    const char* playerObject;
    const char* reticleObject;
};
// Tag and object name are separate strings: player two's tag is "Player2", but the object is
// "Player 2" with a space.
constexpr Taker kPlayerOne{"Player", "Player", "Reticle"};
constexpr Taker kPlayerTwo{"Player2", "Player 2", "Reticle2"};

template <class Movement, class Reticle>
void pay(const ItemFall1& item, const Taker& taker) {
    // The flags are independent, so one item may pay several rewards, in this order.
    if (item.coin) {
        engine::componentOn<SceneRemoverBase>("SceneRemover").CoinGet();
        engine::componentOn<Movement>(taker.playerObject).score += float(item.score);
    }
    if (item.heart) {
        item.s->playOneShot(item.s->clip);
        engine::componentOn<Movement>(taker.playerObject).HP += 1;
    }
    if (item.maxHeart) {
        item.s->playOneShot(item.s->clip);
        Movement& m = engine::componentOn<Movement>(taker.playerObject);
        // The maximum grows before the refill, so the new point is filled too: HP 1 of 3 becomes 4
        // of 4.
        m.maxHP += 1;
        m.HP = m.maxHP;
    }
    if (item.ammo) {
        item.s->playOneShot(item.s->clip);
        Reticle& r = engine::componentOn<Reticle>(taker.reticleObject);
        r.clipSize += 50;
        r.bulletsToUse = r.clipSize;
    }
}

}  // namespace

// ---- ItemFall ---------------------------------------------------------------------------------

void ItemFall::update() { fall(*this, _rigid, difficulty); }

void ItemFall::onTriggerEnter(engine::Collider& other) {
    if (other.compareTag("Bullet") || other.compareTag("Floor") || other.compareTag("Player"))
        world().destroy(gameObject());
}

// ---- ItemFall1 --------------------------------------------------------------------------------

void ItemFall1::describe(engine::Describer<ItemFall1>& d) {
    d.field("_rigid", &ItemFall1::_rigid)
        .field("coin", &ItemFall1::coin)
        .field("heart", &ItemFall1::heart)
        .field("maxHeart", &ItemFall1::maxHeart)
        .field("ammo", &ItemFall1::ammo)
        .field("difficulty", &ItemFall1::difficulty)
        .field("score", &ItemFall1::score)
        .field("s", &ItemFall1::s);
}

// The volume is copied once, here, not on each frame.
void ItemFall1::start() { s->volume = persistentComponent<SceneHandler>().soundEffect; }

void ItemFall1::update() { fall(*this, _rigid, difficulty); }

void ItemFall1::onTriggerEnter(engine::Collider& other) {
    // A pickup already taken (by another collider of the same player in this
    // physics step, say) pays nothing more.
    if (gameObject().pendingDestroy()) return;
    const bool one = other.compareTag(kPlayerOne.tag);
    if (!one && !other.compareTag(kPlayerTwo.tag)) return;
    if (one)
        pay<PlayerMovement, ReticleController>(*this, kPlayerOne);
    else
        pay<Player2Movement, ReticleController2>(*this, kPlayerTwo);
    engine::react(gameObject(), engine::Happening::Taken);
    // From here on the guard at the top turns further contacts away.
    world().destroy(gameObject());
    world().log().info(gameObject().name());
}

}  // namespace game
