/*
 * Helpers that the scene builders use to put objects, colliders, pictures and controls into a
 * world. Each creates an object or adds a component, fills it from its arguments or a layout, and
 * returns a reference so that the caller can adjust it further. The world helpers build on
 * `object` and `look`, while the screen controls take their colours from the theme through
 * `toneColor`.
 */
#include "scenes/builders.h"

#include "content/banners.h"
#include "content/server_command.h"
#include "state/persistent_object.h"

namespace game {

engine::GameObject& object(engine::World& w, const std::string& name, glm::vec3 at,
                           engine::GameObject* parent) {
    // The position set below is local, so with a parent `at` counts from that parent.
    engine::GameObject& o = w.createObject(name, parent);
    o.transform().localPosition = at;
    return o;
}

engine::Camera& camera(engine::World& w) {
    return object(w, "Main Camera", {0.0f, 0.0f, -10.0f}).addComponent<engine::Camera>();
}

engine::BoxCollider& box(engine::GameObject& o, glm::vec3 size, bool trigger, glm::vec3 center) {
    auto& c = o.addComponent<engine::BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    c.center = center;
    return c;
}

engine::Renderer& look(engine::GameObject& o, glm::vec2 size,
                       std::shared_ptr<engine::Material> material) {
    auto& r = o.addComponent<engine::Renderer>();
    r.size = size;
    r.sharedMaterial = std::move(material);
    return r;
}

std::shared_ptr<engine::Material> textured(const std::string& name,
                                           std::shared_ptr<engine::Texture> picture,
                                           glm::vec4 tint) {
    auto m = std::make_shared<engine::Material>(name, tint);
    m->mainTexture = std::move(picture);
    return m;
}

engine::Renderer& look(engine::GameObject& o, glm::vec2 size, glm::vec4 color) {
    // Each call makes a new material named after the object, so recolouring it leaves other
    // objects alone.
    return look(o, size, std::make_shared<engine::Material>(o.name(), color));
}

engine::GameObject& banner(engine::World& w, const std::string& name, int place, glm::vec3 at,
                           glm::vec2 size) {
    constexpr float kFrame = 0.12f;
    // The frame lies 0.05 further from the camera at z = -10, so it shows only as a border. A 3 by
    // 2 banner gets a frame of 3.24 by 2.24.
    engine::GameObject& frame = object(w, name + " Frame", at + glm::vec3(0.0f, 0.0f, 0.05f));
    look(frame, size + glm::vec2(2.0f * kFrame), {0.08f, 0.08f, 0.1f, 1.0f});
    engine::GameObject& b = object(w, name, at);
    // Place 3 asks for "Ban31". Without such a material the banner is plain grey.
    auto shown = contentMaterial(w, "Ban" + std::to_string(place) + "1");
    auto& r = shown ? look(b, size, shown) : look(b, size, {0.5f, 0.5f, 0.55f, 1.0f});
    auto& handler = b.addComponent<BannerHandler>();
    handler.banNum = place;
    handler.s1 = &r;
    return b;
}

glm::vec4 toneColor(Tone tone, bool onButton) {
    const auto& c = kTheme.colors;
    switch (tone) {
        case Tone::Accent:
            return c.accent;
        case Tone::Muted:
            return c.muted;
        case Tone::Danger:
            return c.danger;
        case Tone::Error:
            return c.error;
        case Tone::Success:
            return c.success;
        case Tone::Plain:
            break;
    }
    // Only Plain gets here, because its colour depends on whether it fills a button or colours
    // text.
    return onButton ? c.plain : c.ink;
}

engine::Text& label(engine::World& w, const LabelLayout& layout, engine::GameObject* parent) {
    auto& t = w.createObject(layout.name, parent).addComponent<engine::Text>();
    t.text = layout.text;
    t.fontSize = layout.fontSize;
    t.size = layout.size;
    t.color = toneColor(layout.tone);
    t.align = layout.align;
    // Text must not catch presses meant for a control beneath it.
    t.raycastTarget = false;
    t.setScreenPosition(layout.at);
    return t;
}

engine::Image& image(engine::World& w, const ImageLayout& layout, engine::GameObject* parent) {
    auto& i = w.createObject(layout.name, parent).addComponent<engine::Image>();
    i.size = layout.size;
    i.color = layout.color;
    i.radius = layout.radius;
    i.setScreenPosition(layout.at);
    return i;
}

engine::Button& button(engine::World& w, const ButtonLayout& layout, engine::GameObject* parent) {
    auto& b = w.createObject(layout.name, parent).addComponent<engine::Button>();
    b.label = layout.text;
    b.size = layout.size;
    b.color = toneColor(layout.tone, true);
    b.isDefault = layout.key == Key::Default;
    b.isCancel = layout.key == Key::Cancel;
    b.setScreenPosition(layout.at);
    return b;
}

engine::Button& button(engine::World& w, const ButtonLayout& layout, engine::Component& target,
                       engine::GameObject* parent) {
    engine::Button& b = button(w, layout, parent);
    // A layout without a method leaves the button unbound, for the caller to bind.
    if (layout.method) b.bind(target, layout.method);
    return b;
}

}  // namespace game
