/*
 * Builds the drifting night city behind a menu screen and the interface pieces that stand on it,
 * from layout structs and the theme's sizes and colours. The city is placed in world units about
 * the screen's middle, while the interface is placed in screen pixels with y growing upward.
 * Larger pieces are made of smaller ones: a text panel opens a panel, which makes its dim, card
 * and title, then adds scrolling text and a button as children. Creation order matters, because a
 * later element lies over an earlier one. Panels are returned inactive, so callers can add
 * children before showing them.
 */
#include "scenes/menu_look.h"

#include <fmt/format.h>

#include <algorithm>

#include "art/city_art.h"
#include "art/menu_art.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "ui/city_life.h"
#include "ui/slider_value.h"

namespace game::menu {

namespace {

/// The camera shows 10 units of height, as in the level.
constexpr float kPixelsPerUnit = art::kPixelsPerUnit;
// The width of the view in world units, which is both the spacing of a layer's two copies and the
// distance after which the layer repeats.
constexpr float kScreenUnits = engine::kScreenWidth / kPixelsPerUnit;

/// Screen pixels from the top left (the pictures' way) to world units about the
/// screen's middle.
glm::vec2 fromPicture(glm::vec2 pixels) {
    // Picture y grows downward and world y upward, hence the swapped subtraction: a point above
    // the screen's middle has the smaller pixel y and comes out positive.
    return {(pixels.x - kScreenCentre.x) / kPixelsPerUnit,
            (kScreenCentre.y - pixels.y) / kPixelsPerUnit};
}

// The city, back to front: depth, and the pace of each drifting layer.
constexpr float kSkyDepth = 9.5f, kGlowDepth = 9.4f, kFarDepth = 9.0f, kFallerDepth = 8.6f,
                kFrontDepth = 8.0f;
// The far skyline moves slower than the street front, 0.12 against 0.3, which makes it look more
// distant.
constexpr float kFarPace = 0.12f, kFrontPace = 0.3f;  // units a second
/// Where the level's moon stands in its sky picture.
constexpr glm::vec2 kMoon{640.0f, 92.0f};
/// The skylines stand on the bottom of the screen, the far one a little higher.
constexpr float kFarBottom = 462.0f;
/// Every how many of the street front's windows lights up and goes dark by itself.
constexpr std::size_t kLivelyWindowEvery = 7;

engine::Renderer& look(engine::World& world, const std::string& name, glm::vec3 at, glm::vec2 size,
                       std::shared_ptr<engine::Texture> picture,
                       engine::GameObject* parent = nullptr, glm::vec4 tint = glm::vec4(1.0f)) {
    return game::look(object(world, name, at, parent), size,
                      textured(name, std::move(picture), tint));
}

/// A layer of two copies of `picture`, side by side, for `CityLife` to drift.
CityLife::Layer layer(engine::World& world, const std::string& name, float centreY, float depth,
                      std::shared_ptr<engine::Texture> picture, glm::vec2 pixels, float pace,
                      std::vector<engine::GameObject*>* copies = nullptr) {
    // The copies are children of one holder, so moving the holder carries both and their spacing
    // cannot change.
    auto& holder = object(world, name, {0.0f, centreY, depth});
    for (int k = 0; k < 2; ++k) {
        // The copies stand at x 0 and one screen width to the right. The picture has to be a
        // screen wide for them to meet without a gap or an overlap.
        auto& copy = look(world, fmt::format("{} {}", name, k + 1), {kScreenUnits * float(k), 0, 0},
                          pixels / kPixelsPerUnit, picture, &holder);
        if (copies) copies->push_back(&copy.gameObject());
    }
    // The repeat distance equals the spacing of the copies: once the holder has moved that far,
    // one copy stands where the other began, and the holder can jump back unseen.
    return {&holder, pace, kScreenUnits};
}

}  // namespace

void backdrop(engine::World& world, City city) {
    camera(world).background = {0.03f, 0.04f, 0.11f, 1.0f};
    look(world, "Sky", {0.0f, 0.0f, kSkyDepth}, engine::kScreenSize / kPixelsPerUnit, art::sky());
    auto& glow = look(world, "Moon Glow", {fromPicture(kMoon), kGlowDepth}, glm::vec2(4.6f),
                      engine::glowTexture(), nullptr, {1.0f, 0.9f, 0.72f, 0.45f});
    const glm::vec2 far{engine::kScreenWidth, 220.0f};
    // The layer wants the height of its centre, so half the picture is taken off its bottom edge:
    // 462 - 220 / 2 = 352 pixels from the top.
    CityLife::Layer farLayer =
        layer(world, "Far Skyline", fromPicture({0, kFarBottom - far.y / 2}).y, kFarDepth,
              art::farSkyline(), far, kFarPace);
    const art::StreetFront& front = art::menuStreetFront();
    const glm::vec2 size = art::kStreetFrontSize;
    std::vector<engine::GameObject*> copies;
    CityLife::Layer frontLayer =
        layer(world, "Street Front", fromPicture({0, engine::kScreenHeight - size.y / 2}).y,
              kFrontDepth, front.picture, size, kFrontPace, &copies);
    // A still city has its sky, glow and both skylines by now; without the CityLife component it
    // gets no falling enemy and no separate window pieces.
    if (city == City::Still) return;

    auto& life = world.createObject("City Life").addComponent<CityLife>();
    life.moonGlow = &glow;
    life.layers = {farLayer, frontLayer};
    // It waits out of sight: the view ends 5 units above the middle, and a figure 1.1 high centred
    // at 6 reaches down only to 5.45. Its depth puts it behind the street front and before the far
    // skyline.
    auto& faller = look(world, "Falling Enemy", {0.0f, 6.0f, kFallerDepth}, glm::vec2(1.1f),
                        art::skin(art::Family::Bubble));
    life.faller = &faller.gameObject();
    // Some of its windows live: each drawn over both copies, so the wrap never shows.
    for (std::size_t i = 0; i < front.windows.size(); i += kLivelyWindowEvery) {
        const glm::vec4& r = front.windows[i];
        // A window's rectangle holds its left, top, right and bottom edges in picture pixels,
        // turned here into an offset from the picture's middle with y upward. On a picture 800 by
        // 200, edges 100, 40, 120, 60 give (110 - 400, 100 - 50), or (-290, 50).
        const glm::vec2 middle{(r.x + r.z) / 2 - size.x / 2, size.y / 2 - (r.y + r.w) / 2};
        CityLife::Window window;
        window.lit = front.lit[i];
        // Each piece is a child of its copy and so drifts with it. The depth of -0.01 brings it
        // just in front of the wall, where it covers the painted window.
        for (int k = 0; k < 2; ++k)
            window.looks[k] = &game::look(
                object(world, "Window", {middle / kPixelsPerUnit, -0.01f}, copies[std::size_t(k)]),
                glm::vec2(r.z - r.x, r.w - r.y) / kPixelsPerUnit,
                window.lit ? art::kWindowLit : art::kWindowDark);
        life.windows.push_back(window);
    }
    life.lit = art::kWindowLit;
    life.dark = art::kWindowDark;
}

engine::SceneBuilder comingIn(engine::SceneBuilder build) {
    // The wrapped builder is kept inside the returned one, so the screen can be built again each
    // time it opens.
    return [build = std::move(build)](engine::World& world) {
        build(world);
        // Made last, so it lies over everything the screen holds (and under the
        // notices that lie over every screen); it fades to show them and never
        // takes a press.
        const glm::vec4 dark = kTheme.colors.dim;
        // The veil takes the dim's colour but full opacity, so the screen starts wholly covered.
        auto& veil = image(
            world,
            {"Screen Veil", kScreenCentre, engine::kScreenSize, {dark.x, dark.y, dark.z, 1.0f}});
        veil.raycastTarget = false;
        veil.navigable = false;
        veil.gameObject().addComponent<engine::Transition>().kind = engine::Transition::Kind::Veil;
    };
}

engine::Image& logo(engine::World& world, glm::vec2 at, float scale, engine::GameObject* parent) {
    auto& i = image(world, {"Logo", at, art::kLogoSize * scale, glm::vec4(1.0f)}, parent);
    i.sprite = art::logo();
    i.raycastTarget = false;
    return i;
}

void title(engine::World& world, const LabelLayout& layout, engine::GameObject* parent) {
    const std::string shadowName = std::string(layout.name) + " Shadow";
    // Only the name, place and colour of the copy differ, so the shadow keeps the title's text,
    // box and font. The name points into the local string, which therefore has to be declared
    // before it and outlive the label call.
    LabelLayout shadow = layout;
    shadow.name = shadowName.c_str();
    shadow.at += glm::vec2(2.0f, -3.0f);
    // The shadow is made first so that the title lies over it, 2 pixels to the right and 3 down.
    label(world, shadow, parent).color = kTheme.colors.shadow;
    label(world, layout, parent);
}

engine::Panel& card(engine::World& world, const CardLayout& layout, engine::GameObject* parent) {
    auto& p = world.createObject(layout.name, parent).addComponent<engine::Panel>();
    p.size = layout.size;
    p.color = kTheme.colors.panel;
    p.setScreenPosition(layout.at);
    return p;
}

engine::GameObject& panel(engine::World& world, const PanelLayout& layout) {
    auto& p = world.createObject(layout.name);
    p.addComponent<engine::Transition>();
    const std::string dimName = std::string(layout.name) + " Backdrop";
    auto& dim =
        image(world, {dimName.c_str(), kScreenCentre, engine::kScreenSize, kTheme.colors.dim}, &p);
    // The dim fades with the panel but does not rise with it.
    dim.gameObject().addComponent<engine::Transition>().rise = false;
    const std::string boxName = std::string(layout.name) + " Box";
    card(world, {boxName.c_str(), layout.at, layout.size}, &p);
    const float heading = float(kTheme.type.heading);
    title(world,
          {"Title",
           layout.heading,
           {layout.at.x, layout.at.y + layout.size.y / 2 - 34.0f},
           {layout.size.x - 2 * kTheme.space.padding, heading * 1.5f},
           kTheme.type.heading},
          &p);
    // Hidden only after its own parts are made. Whatever opens the panel has to make it active.
    p.setActive(false);
    return p;
}

// The heading is centred 34 pixels below the card's top and the contents begin at 64. A card 400
// high centred at y 240 has its top at 440, its heading at 406 and its contents from 376 down.
float contentTop(const PanelLayout& layout) { return layout.at.y + layout.size.y / 2 - 64.0f; }

engine::Text& caption(engine::World& world, const ControlLayout& layout,
                      engine::GameObject* parent) {
    const std::string name = std::string(layout.name) + " Label";
    const float h = kTheme.space.target;
    // At the left, the caption's box ends one gap before the control's left edge, and right
    // alignment brings the words up against it.
    if (layout.captionWidth > 0.0f)
        return label(world,
                     {name.c_str(),
                      layout.caption,
                      {layout.at.x - layout.width / 2 - kTheme.space.gap - layout.captionWidth / 2,
                       layout.at.y},
                      {layout.captionWidth, h},
                      kTheme.type.body,
                      Tone::Plain,
                      engine::Text::Align::Right},
                     parent);
    // Above, the box is 22 high and centred 12 over the control's top edge, which leaves 1 pixel
    // between them.
    return label(world,
                 {name.c_str(),
                  layout.caption,
                  {layout.at.x, layout.at.y + h / 2 + 12.0f},
                  {layout.width, 22.0f},
                  kTheme.type.caption,
                  Tone::Muted,
                  engine::Text::Align::Left},
                 parent);
}

namespace {
template <class Control>
Control& control(engine::World& world, const ControlLayout& layout, engine::GameObject* parent) {
    // The null test has to come before the look at the first character. A null or empty caption
    // makes no label at all.
    if (layout.caption && *layout.caption) caption(world, layout, parent);
    auto& c = world.createObject(layout.name, parent).addComponent<Control>();
    c.size = {layout.width, kTheme.space.target};
    c.setScreenPosition(layout.at);
    return c;
}
}  // namespace

engine::InputField& field(engine::World& world, const ControlLayout& layout, bool masked,
                          engine::GameObject* parent) {
    auto& f = control<engine::InputField>(world, layout, parent);
    f.password = masked;
    return f;
}

engine::Dropdown& dropdown(engine::World& world, const ControlLayout& layout,
                           std::vector<std::string> options, engine::GameObject* parent) {
    auto& d = control<engine::Dropdown>(world, layout, parent);
    d.options = std::move(options);
    return d;
}

engine::Slider& slider(engine::World& world, const ControlLayout& layout,
                       engine::GameObject* parent) {
    auto& s = control<engine::Slider>(world, layout, parent);
    s.color = kTheme.colors.accent;
    const std::string name = std::string(layout.name) + " Value";
    constexpr float kValueWidth = 64.0f;
    // The label starts empty, since its text depends on the slider, which is handed to SliderValue
    // below.
    auto& value = label(
        world,
        {name.c_str(),
         "",
         // Clear of the knob, which stands out past the end at 100 %.
         {layout.at.x + layout.width / 2 + kTheme.space.target / 2 + kValueWidth / 2, layout.at.y},
         {kValueWidth, kTheme.space.target},
         kTheme.type.body,
         Tone::Muted,
         engine::Text::Align::Left},
        parent);
    value.gameObject().addComponent<SliderValue>().slider = &s;
    return s;
}

engine::Text& scrollingText(engine::World& world, const LabelLayout& layout,
                            engine::GameObject* parent) {
    auto& t = label(world, layout, parent);
    // Set after the label is made, so it overrides whatever alignment the layout carries.
    t.align = engine::Text::Align::Left;
    t.gameObject().addComponent<engine::ScrollView>().size = layout.size;
    return t;
}

TextPanel textPanel(engine::World& world, const PanelLayout& layout, const std::string& text,
                    const ButtonLayout& close, engine::Component& target) {
    engine::GameObject& p = panel(world, layout);
    const float top = contentTop(layout) + 12.0f;
    // Above its way back, or the card's foot when the way back stands below the card.
    const float bottom = std::max(close.at.y + close.size.y / 2 + kTheme.space.gap,
                                  layout.at.y - layout.size.y / 2 + kTheme.space.padding);
    const std::string name = std::string(layout.name) + "Text";
    // The box fills the space from bottom to top, so the card must be tall enough to keep top
    // above bottom. With top at 388 and bottom at 102 it is 286 high, centred at 245.
    engine::Text& body =
        scrollingText(world,
                      {name.c_str(),
                       text.c_str(),
                       {layout.at.x, (top + bottom) / 2},
                       {layout.size.x - 2 * kTheme.space.padding - 8.0f, top - bottom},
                       kTheme.type.body},
                      &p);
    button(world, close, target, &p);
    return {p, body};
}

}  // namespace game::menu
