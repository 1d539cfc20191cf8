/*
 * Dresses a character model from server data. CharacterSizeHandler binds three SlotLists to the
 * character data in start(), and each update() reads the entry at slotNum from them and passes the
 * values to showCodes, which finds the parts to switch through the kBuilds table. PlayerTexture
 * works apart from this, with one request to the content store at its start.
 */
#include "content/character_models.h"

#include <array>
#include <string>

#include "content/server_command.h"

namespace game {

std::optional<int> SlotList::at(int position) const {
    CharacterSlotData* owner = owner_.get();
    // A default-made SlotList has neither owner nor list, so this test also keeps the null list_
    // from being used.
    if (!owner || position < 0) return std::nullopt;
    const std::vector<int>& list = owner->*list_;
    if (std::size_t(position) >= list.size()) return std::nullopt;
    return list[std::size_t(position)];
}

std::vector<int> SlotList::entries() const {
    CharacterSlotData* owner = owner_.get();
    return owner ? owner->*list_ : std::vector<int>{};
}

namespace {

using CSH = CharacterSizeHandler;
constexpr int kHeavy = 3;

void show(const CSH::ObjectRef& part, bool shown) {
    if (engine::GameObject* o = part.get()) o->setActive(shown);
}

}  // namespace

// Indexed by body value minus one and beard value minus one, so the order must not change: body 2
// with beard 3 reads kBuilds[1].meshes[2], which is AverageF.
const std::array<CSH::BuildFields, 3> CharacterSizeHandler::kBuilds{{
    {{&CSH::Slim, &CSH::SlimB, &CSH::SlimF}, {&CSH::SlimH, &CSH::SlimH2, &CSH::SlimH3}},
    {{&CSH::Average, &CSH::AverageB, &CSH::AverageF},
     {&CSH::AverageH, &CSH::AverageH2, &CSH::AverageH3}},
    {{&CSH::Fat, &CSH::FatB, &CSH::FatF}, {&CSH::FatH, &CSH::FatH2, &CSH::FatH3}},
}};

void CharacterSizeHandler::describe(engine::Describer<CharacterSizeHandler>& d) {
    d.property("l", &CSH::bodyList)
        .property("lb", &CSH::beardList)
        .property("lh", &CSH::hairList)
        .field("slotNum", &CSH::slotNum);
}

void CharacterSizeHandler::start() {
    auto& slots = engine::componentOn<CharacterSlotData>(kPersistentObjectName);
    l = {slots, &CharacterSlotData::num};
    lb = {slots, &CharacterSlotData::numB};
    lh = {slots, &CharacterSlotData::numH};
}

void CharacterSizeHandler::update() { showCodes(l.at(slotNum), lb.at(slotNum), lh.at(slotNum)); }

void CharacterSizeHandler::showCodes(std::optional<int> body, std::optional<int> beard,
                                     std::optional<int> hair) {
    // What was set before a missing value stays.
    if (!body || *body < 1 || *body > 3) return;
    const BuildFields& build = kBuilds[std::size_t(*body - 1)];
    show(mainChain, true);
    show(FatChain, *body == kHeavy);
    show(Chain, *body != kHeavy);

    // A missing beard ends the call before the hair, while a beard outside 1 to 3 only skips the
    // mesh and the hair is still applied.
    if (!beard) return;
    if (*beard >= 1 && *beard <= 3) {
        engine::GameObject* source = (this->*build.meshes[std::size_t(*beard - 1)]).get();
        auto* from = source ? source->getComponent<engine::SkinnedMeshRenderer>() : nullptr;
        if (auto* skin = getComponent<engine::SkinnedMeshRenderer>(); skin && from)
            skin->sharedMesh = from->sharedMesh;
    }

    // Hair 3 shows the piece at index 1 and hides the other two; a value outside 1 to 4 leaves the
    // pieces as they were.
    if (!hair || *hair < 1 || *hair > 4) return;
    // 1 is no hair; 2, 3 and 4 show the first, second or third piece alone.
    for (std::size_t piece = 0; piece < build.hair.size(); ++piece)
        show(this->*build.hair[piece], *hair == int(piece) + 2);
}

void PlayerTexture::start() {
    auto* renderer = getComponent<engine::Renderer>();
    s1 = renderer;
    if (charNum < 1 || charNum > 8 || !renderer) return;
    // Skins are not held back while a server failed: a failed skin download left
    // its fallback image in the shared material.
    contentStore().showOnOwnMaterial(*renderer, "chat" + std::to_string(charNum));
}

}  // namespace game
