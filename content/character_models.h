#pragma once
/// The behaviours on a character model: its build, beard and hair from the
/// server's lists, re-applied every frame so a late list shows at once, and its
/// downloaded skin, put on once.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "content/character_slot_data.h"
#include "platform/core/world.h"
#include "platform/render/render.h"

namespace game {

/// One of the character data's lists, read where it lives so that later appends
/// are seen; empty once its owner is gone.
class SlotList {
public:
    SlotList() = default;
    SlotList(CharacterSlotData& owner, std::vector<int> CharacterSlotData::*list)
        : owner_(owner), list_(list) {}
    /// The entry at `position`; nothing while the list does not hold it.
    std::optional<int> at(int position) const;
    /// A copy of the list as it stands (empty when there is none), for the inspector.
    std::vector<int> entries() const;

private:
    engine::Weak<CharacterSlotData> owner_;
    std::vector<int> CharacterSlotData::*list_ = nullptr;
};

/// Shows a character slot's build (its chains), beard (the body mesh, shared
/// with one of nine mesh sources) and hair (three pieces per build).
class CharacterSizeHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(CharacterSizeHandler, engine::Behaviour)
    using ObjectRef = engine::Weak<engine::GameObject>;

    SlotList l, lb, lh;
    int slotNum = 0;
    // Mesh sources: beard style 1, 2 and 3 of the heavy, middle and slim build.
    ObjectRef Fat, Average, Slim;
    ObjectRef FatB, AverageB, SlimB;
    ObjectRef FatF, SlimF, AverageF;
    // Hair pieces: the first, second and third of each build.
    ObjectRef FatH, SlimH, AverageH;
    ObjectRef FatH2, SlimH2, AverageH2;
    ObjectRef FatH3, SlimH3, AverageH3;
    ObjectRef FatChain, Chain, mainChain;

    /// The fields of each build, in the order of the value codes (slim, middle,
    /// heavy): its mesh sources for beard styles 1 to 3 and its three hair pieces.
    struct BuildFields {
        std::array<ObjectRef CharacterSizeHandler::*, 3> meshes;
        std::array<ObjectRef CharacterSizeHandler::*, 3> hair;
    };
    static const std::array<BuildFields, 3> kBuilds;

    static void describe(engine::Describer<CharacterSizeHandler>& d);
    std::vector<int> bodyList() const { return l.entries(); }
    std::vector<int> beardList() const { return lb.entries(); }
    std::vector<int> hairList() const { return lh.entries(); }

    /// Takes the lists of the character data on "SceneHandler".
    void start() override;
    void update() override;
    /// Shows a body, beard and hair value as the lists' entries do; a missing
    /// value (a list that does not reach the slot yet) ends it there.
    void showCodes(std::optional<int> body, std::optional<int> beard, std::optional<int> hair);
};

/// Puts a character's downloaded skin on this model's renderer alone.
class PlayerTexture : public engine::Behaviour {
    VARNHOLT_COMPONENT(PlayerTexture, engine::Behaviour)
    engine::Weak<engine::Renderer> s1;
    std::shared_ptr<engine::Material> m;
    int charNum = 0;  ///< 1 to 8; any other number keeps the model's own skin

    static void describe(engine::Describer<PlayerTexture>& d) {
        d.field("s1", &PlayerTexture::s1).field("charNum", &PlayerTexture::charNum);
    }
    void start() override;
};

}  // namespace game
