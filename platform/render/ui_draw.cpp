/*
 * Turns the canvas elements of a world into a flat list of draw commands, in which later commands
 * lie over earlier ones. `drawCanvas` makes a `CanvasDrawer` for one pass: each element gets a
 * fade and an offset from its nearest live transition, its own method appends commands, and `fade`
 * then rewrites just those commands. Panels on their way out follow, then the focus ring, then an
 * opened dropdown's list. The shapes all go through `quad`, text goes in as commands of its own,
 * and the shadow textures outlive the pass in a static map.
 */
#include "platform/render/ui_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <glm/trigonometric.hpp>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <variant>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/ui/canvas.h"
#include "platform/ui/theme.h"

namespace engine {

namespace {

/// Towards white (`by` > 0) or black (`by` < 0), keeping the alpha.
glm::vec4 shifted(glm::vec4 c, float by) {
    // Moves each channel by a share of the way left to go, so `by` from -1 to 1 keeps colours in
    // range: 0.2 shifted by 0.05 gives 0.24, and 0.4 shifted by -0.45 gives 0.22.
    glm::vec3 rgb(c);
    rgb = by >= 0.0f ? rgb + (glm::vec3(1.0f) - rgb) * by : rgb * (1.0f + by);
    return {rgb, c.w};
}

// The weights add up to 1, so white gives 1 and black 0; `button` picks its label's ink by this.
float luminance(glm::vec4 c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }

// Scales the alpha the colour already has and does not replace it: 0.5 with `alpha` 0.6 becomes
// 0.3.
glm::vec4 withAlpha(glm::vec4 c, float alpha) { return {c.x, c.y, c.z, c.w * alpha}; }

// A checked cast by the engine's own type information: null when the element is not a `T`, else a
// borrowed pointer to the same element.
template <class T>
const T* as(const UiElement& e) {
    return e.type().isA(T::staticType()) ? static_cast<const T*>(&e) : nullptr;
}

/// The transition that carries an element: its own object's or the nearest
/// one's above it.
const Transition* transitionOf(const UiElement& e) {
    // A transition that is not live does not end the search; the walk goes on to the parents.
    for (const GameObject* o = &e.gameObject(); o; o = o->parent())
        if (const auto* t = o->getComponent<Transition>(); t && t->isLive()) return t;
    return nullptr;
}

// Keeps references to the world, its theme and the list, so it must not outlive them. `canvas` may
// be null: the elements are still drawn, but without hover, press, selection or focus ring.
class CanvasDrawer {
public:
    CanvasDrawer(const World& world, const Canvas* canvas, DrawList& list)
        : world_(world),
          canvas_(canvas),
          theme_(world.canvas().theme()),
          list_(list),
          now_(world.time().unscaledTime) {}

    void draw() {
        // The walk only notes the open dropdown and the focused element, since their overlays must
        // be appended after everything else. If several dropdowns are expanded, the last one in
        // the walk gets its list drawn.
        const Dropdown* open = nullptr;
        const UiElement* focused = nullptr;
        float focusedAlpha = 1.0f;
        glm::vec2 focusedOffset{0.0f};
        for (const UiElement* e : Canvas::elements(world_)) {
            float alpha = 1.0f;
            glm::vec2 offset{0.0f};
            if (const Transition* t = transitionOf(*e)) comingIn(*t, alpha, offset);
            element(*e, alpha, offset, true);
            if (auto* d = as<Dropdown>(*e); d && d->expanded) open = d;
            // The null check has to come first, because `uncovered` uses `canvas_` without testing
            // it.
            if (canvas_ && canvas_->selected() == e && uncovered(*e)) {
                focused = e;
                focusedAlpha = alpha;
                focusedOffset = offset;
            }
        }
        goingOut();
        // The focus ring and an opened list lie over everything else.
        if (focused) {
            // The ring takes the fade and offset noted for its element, so that the two arrive
            // together while a panel slides in.
            std::size_t first = list_.ui.size();
            focusRing(centreOf(*focused), focused->size + glm::vec2(2.0f * grownBy(*focused)));
            fade(first, focusedAlpha, focusedOffset);
        }
        if (open) openList(*open);
    }

private:
    using Align = Text::Align;

    /// Draws one element: its commands are made, then faded and moved together.
    void element(const UiElement& e, float alpha, glm::vec2 offset, bool live) {
        if (alpha <= 0.0f) return;
        // Everything appended from this index on belongs to this element, which is how `fade`
        // finds its commands without touching earlier ones.
        std::size_t first = list_.ui.size();
        const glm::vec2 c = centreOf(e);
        // An element of an outgoing panel is never shown as selected, even if the canvas still
        // holds it as such.
        const bool selected = live && canvas_ && canvas_->selected() == &e;
        if (auto* t = as<Text>(e))
            text(*t, c);
        else if (auto* i = as<Image>(e))
            quad(c, e.size, e.color, i->radius).texture = i->sprite;
        else if (auto* r = as<RawImage>(e))
            picture(c, e.size, e.color, r->texture);
        else if (auto* p = as<Panel>(e))
            panel(*p, c);
        else if (auto* b = as<Button>(e))
            button(*b, c, live, selected);
        else if (auto* f = as<InputField>(e))
            field(*f, c);
        else if (auto* d = as<Dropdown>(e))
            dropdown(*d, c);
        else if (auto* s = as<Slider>(e))
            slider(*s, c, live);
        fade(first, alpha, offset);
    }

    /// Fades and moves the commands from `first` on together.
    void fade(std::size_t first, float alpha, glm::vec2 offset) {
        // The lambda is instantiated for each kind of command, so the `if constexpr` keeps the
        // second colour to `DrawQuad` alone. Both ends of a shaded quad must fade, or its lower
        // part would stay solid.
        for (std::size_t k = first; k < list_.ui.size(); ++k)
            std::visit(
                [&](auto& command) {
                    command.centre += offset;
                    command.color.w *= alpha;
                    if constexpr (std::is_same_v<std::decay_t<decltype(command)>, DrawQuad>)
                        if (command.shaded()) command.bottomColor.w *= alpha;
                },
                list_.ui[k]);
    }

    /// Nothing lies over the element's middle (a panel opened over it hides its focus).
    bool uncovered(const UiElement& e) const {
        // The hit may be the element itself or something below it in the object tree, such as a
        // label on a button, so the walk climbs from the hit towards the root. No hit at all also
        // counts as uncovered. The position goes in unflipped, in the canvas's own rows.
        const UiElement* top = canvas_->hitTest(e.screenPosition());
        for (const GameObject* o = top ? &top->gameObject() : nullptr; o; o = o->parent())
            if (o == &e.gameObject()) return true;
        return !top;
    }

    void comingIn(const Transition& t, float& alpha, glm::vec2& offset) const {
        // The two kinds run opposite ways. With `in` at 0.25 a veil keeps 0.75 of its alpha and
        // goes on thinning, while a panel has 0.25 of its alpha and, if it rises, still sits three
        // quarters of the slide below its place.
        const UiTheme::Motion& m = theme_.motion;
        if (t.kind == Transition::Kind::Veil) {
            alpha *= 1.0f - t.in(now_, m.screenIn);
            return;
        }
        float in = t.in(now_, m.panelIn);
        alpha *= in;
        if (t.rise) offset.y += m.slide * (1.0f - in);  // the drawing's y runs down
    }

    /// Panels hidden a moment ago, drawn fading out over what they uncovered;
    /// nothing in them answers any more.
    void goingOut() {
        world_.forEachObject([&](const GameObject& o) {
            const auto* t = o.getComponent<Transition>();
            if (!t || t->kind != Transition::Kind::Panel || o.activeSelf() || o.isTemplate() ||
                o.pendingDestroy())
                return;
            // A panel fades out by itself only while its parent is still showing; if the parent
            // went too, the panel would linger over whatever took the parent's place.
            if (o.parent() && !o.parent()->activeInHierarchy()) return;
            float left = t->out(now_, theme_.motion.panelOut);
            if (left <= 0.0f) return;
            // The lambda takes itself as a parameter in order to recurse. The root is exempt from
            // the active test because being switched off is what brought it here; children
            // switched off on their own stay hidden.
            auto visit = [&](auto& self, const GameObject& x, bool root) -> void {
                if (!root && !x.activeSelf()) return;
                // Elements are drawn with `live` false, so buttons and sliders ignore the pointer,
                // and with no offset: a panel leaves by fading in place.
                for (const auto& c : x.components())
                    if (c->type().isA(UiElement::staticType()))
                        element(static_cast<const UiElement&>(*c), left, {0.0f, 0.0f}, false);
                for (const GameObject* child : x.children()) self(self, *child, false);
            };
            visit(visit, o, true);
        });
    }

    // On a screen 720 high, an element at y 100 comes out at 620.
    glm::vec2 centreOf(const UiElement& e) const {
        glm::vec2 s = e.screenPosition();
        // The game counts screen rows from the bottom, the drawing from the top.
        return {s.x, list_.screen.y - s.y};
    }

    // Must match what `button` adds on each side when selected, or the ring would sit too close to
    // the enlarged face.
    float grownBy(const UiElement& e) const {
        return as<Button>(e) ? theme_.button.focusGrow : 0.0f;
    }

    // ---- pieces ---------------------------------------------------------------------

    /// A plain rounded box; the other shapes are made from it.
    DrawQuad& quad(glm::vec2 c, glm::vec2 size, glm::vec4 color, float radius = 0.0f) {
        DrawQuad q;
        q.centre = c;
        q.size = size;
        q.color = color;
        q.radius = radius;
        list_.ui.push_back(std::move(q));
        // Callers set their extra field through this reference at once and do not keep it, since
        // appending further commands may move the stored ones.
        return std::get<DrawQuad>(list_.ui.back());
    }
    void picture(glm::vec2 c, glm::vec2 size, glm::vec4 color, std::shared_ptr<Texture> texture) {
        quad(c, size, color).texture = std::move(texture);
    }
    /// Shading from `top` at the top edge to `bottom` at the bottom.
    void shaded(glm::vec2 c, glm::vec2 size, glm::vec4 top, glm::vec4 bottom, float radius) {
        quad(c, size, top, radius).bottomColor = bottom;
    }
    void ellipse(glm::vec2 c, glm::vec2 size, glm::vec4 color) {
        quad(c, size, color).ellipse = true;
    }
    void bar(glm::vec2 c, glm::vec2 size, float degrees, glm::vec4 color) {
        quad(c, size, color).angle = degrees;
    }

    /// A soft shadow round a box, `softness` pixels wide outside its edge: its
    /// corners and its four sides as pictures of their own (the middle lies under
    /// the box), so the drawing copies a few pixels instead of filling the box's
    /// area again and again.
    void shadow(glm::vec2 c, glm::vec2 size, float radius, glm::vec2 offset, float softness) {
        // The radius is rounded here and again for `half`, so that the whole-pixel pieces meet
        // without gaps. For a 200 by 100 box with radius 10 and softness 20, `edge` is 30 and
        // `half` is (90, 40): the top left piece is centred at (-105, -55) and reaches 20 pixels
        // beyond the box.
        const ShadowPieces& pieces =
            shadowPieces(int(std::round(radius)), int(std::round(softness)));
        const float edge = float(pieces.edge);
        const glm::vec2 half = size * 0.5f - glm::vec2(std::round(radius));
        const glm::vec2 centre = c + offset;
        const glm::vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};
        for (int k = 0; k < 4; ++k) {
            // Gives top left, top right, bottom right, bottom left for k from 0 to 3, the order in
            // which `shadowPieces` fills `corners`.
            const glm::vec2 side{k == 1 || k == 2 ? 1.0f : -1.0f, k >= 2 ? 1.0f : -1.0f};
            picture(centre + side * (half + glm::vec2(edge * 0.5f)), glm::vec2(edge), tint,
                    pieces.corners[std::size_t(k)]);
        }
        // What is left between the corners. A box 40 wide with radius 20 has nothing left across,
        // so its top and bottom strips are skipped.
        const float across = std::max(0.0f, 2.0f * half.x), down = std::max(0.0f, 2.0f * half.y);
        if (across > 0.0f) {
            // The side textures are one pixel long along the edge and are stretched to the side's
            // length, so one set serves boxes of every size.
            picture(centre - glm::vec2(0.0f, half.y + edge * 0.5f), {across, edge}, tint,
                    pieces.top);
            picture(centre + glm::vec2(0.0f, half.y + edge * 0.5f), {across, edge}, tint,
                    pieces.bottom);
        }
        if (down > 0.0f) {
            picture(centre - glm::vec2(half.x + edge * 0.5f, 0.0f), {edge, down}, tint,
                    pieces.left);
            picture(centre + glm::vec2(half.x + edge * 0.5f, 0.0f), {edge, down}, tint,
                    pieces.right);
        }
    }

    struct ShadowPieces {
        int edge = 0;  ///< the corner's radius and the softness together
        std::array<std::shared_ptr<Texture>, 4> corners;  ///< top left, clockwise
        std::shared_ptr<Texture> top, bottom, left, right;
    };
    /// The pieces of the theme's shadow for a corner radius and softness, made once.
    const ShadowPieces& shadowPieces(int radius, int softness) {
        const glm::vec4 colour = theme_.colors.shadow;
        // The colour is part of the key, so a theme with another shadow colour gets pieces of its
        // own instead of the cached ones.
        const auto key = std::make_tuple(radius, softness, int(colour.x * 255), int(colour.y * 255),
                                         int(colour.z * 255), int(colour.w * 255));
        // Shared by all drawers and kept until the program ends. Adding to a `std::map` leaves its
        // other entries where they are, so references returned earlier stay valid.
        static std::map<decltype(key), ShadowPieces> made;
        auto [it, fresh] = made.try_emplace(key);
        ShadowPieces& p = it->second;
        if (!fresh) return p;
        radius = std::max(radius, 0);
        // At least 1, because `dark` divides by it and the textures need a size above zero.
        softness = std::max(softness, 1);
        p.edge = radius + softness;
        const int n = p.edge;
        // How dark a point is at `outside` pixels beyond the box's rounded edge.
        auto dark = [&](float outside) {
            // Squaring makes the shadow drop quickly and then trail off: with softness 20, a point
            // 10 pixels out has a quarter of the full alpha and one at 20 has none. Points inside
            // the edge give a negative `outside` and clamp to full.
            const float t = std::clamp(1.0f - outside / float(softness), 0.0f, 1.0f);
            return glm::vec4(glm::vec3(colour), colour.w * t * t);
        };
        // A corner: the box's corner circle has its centre at the piece's inner corner.
        for (int k = 0; k < 4; ++k) {
            auto t = std::make_shared<Texture>(n, n, "shadow corner");
            const float cx = k == 1 || k == 2 ? 0.0f : float(n);
            const float cy = k >= 2 ? 0.0f : float(n);
            // Distances are measured from pixel centres, hence the halves. In the top left piece
            // with n 30 and radius 10, pixel (29, 29) lies within the corner circle and is fully
            // dark, while (0, 29) is about 19.5 pixels out and nearly clear.
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    t->setPixel(x, y,
                                dark(std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) -
                                     float(radius)));
            p.corners[std::size_t(k)] = std::move(t);
        }
        // `acrossRows` makes the shade change from row to row and not from column to column;
        // `outward` says that the distance from the box grows with the index, as it does at the
        // bottom and right.
        auto strip = [&](int w, int h, bool acrossRows, bool outward) {
            auto t = std::make_shared<Texture>(w, h, "shadow side");
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Pixels from the box's edge, which is the strip's inner side.
                    const int along = acrossRows ? y : x;
                    // With n 30, index 0 gives 0.5 when outward and 29.5 otherwise, so opposite
                    // sides mirror each other. The strip starts `radius` pixels inside the box's
                    // edge, hence the subtraction below, which lines its shading up with the
                    // corners.
                    const float from = outward ? float(along) + 0.5f : float(n - along) - 0.5f;
                    t->setPixel(x, y, dark(from - float(radius)));
                }
            return t;
        };
        p.top = strip(1, n, true, false);
        p.bottom = strip(1, n, true, true);
        p.left = strip(n, 1, false, false);
        p.right = strip(n, 1, false, true);
        return p;
    }

    // A `caret` of -1 draws none. `text` fills its own command because it also has a scroll
    // position to pass.
    void label(const std::string& text, int size, glm::vec2 c, glm::vec2 box, Align align,
               glm::vec4 color, int caret = -1, bool singleLine = false) {
        DrawText t;
        t.text = text;
        t.pixelSize = std::clamp(size, 4, 200);
        t.centre = c;
        t.box = box;
        t.align = align;
        t.color = color;
        t.caret = caret;
        t.singleLine = singleLine;
        list_.ui.push_back(std::move(t));
    }

    /// The largest size up to the theme's that fits `text` on one line of `box`.
    int fittingSize(const std::string& text, glm::vec2 box) const {
        const UiTheme::Type& type = theme_.type;
        // Starts from half the box's height, so a box 48 high starts at 24 if the theme's range
        // allows it. The inner `std::max` keeps the upper bound from falling below the lower one,
        // which `std::clamp` does not permit.
        int size = std::clamp(int(box.y * 0.5f), type.minimum, std::max(type.button, type.minimum));
        // The text fits when measuring it at the box's width gives no more height than measuring
        // it at width 0. The minimum size is returned without a test, so very long text may still
        // not fit.
        for (; size > type.minimum; --size)
            if (measureTextHeight(world_, text, size, int(box.x)) <=
                measureTextHeight(world_, text, size, 0))
                break;
        return size;
    }

    // ---- the elements -------------------------------------------------------------

    void text(const Text& t, glm::vec2 c) {
        if (t.text.empty()) return;
        const auto* count = t.getComponent<CountUp>();
        DrawText d;
        // A live `CountUp` only changes the string that is drawn; the element's own text stays as
        // it is.
        d.text =
            count && count->isLive() ? count->shown(t.text, now_, theme_.motion.countUp) : t.text;
        d.pixelSize = std::clamp(t.fontSize, 4, 200);
        d.centre = c;
        d.box = t.size;
        d.align = t.align;
        d.color = t.color;
        const auto* view = t.getComponent<ScrollView>();
        // Clamped for the drawing alone; the view's stored position is not written back.
        if (view && view->isLive()) d.scroll = std::clamp(view->scroll, 0.0f, view->maxScroll());
        list_.ui.push_back(std::move(d));
        if (view && view->isLive() && view->maxScroll() > 0.0f) scrollBar(*view, c);
    }

    /// Where a long text stands: a thin bar at the right of its box.
    void scrollBar(const ScrollView& view, glm::vec2 c) {
        const float width = 4.0f, whole = view.size.y;
        // The share of the whole text that is in view. A box 200 high with 300 more to scroll
        // shows 0.4, which makes the thumb 80 long; the floor of 24 keeps it visible for very long
        // texts.
        const float shown = whole / (whole + view.maxScroll());
        const float thumb = std::max(24.0f, whole * shown);
        const float along = view.maxScroll() > 0.0f ? view.scroll / view.maxScroll() : 0.0f;
        const float x = c.x + view.size.x * 0.5f - width;
        quad({x, c.y}, {width, whole}, withAlpha(theme_.colors.muted, 0.25f), width * 0.5f);
        // The thumb travels only the length it does not fill. In the 200 high box with an 80 long
        // thumb, halfway along puts its centre at -100 + 40 + 60 = 0, the middle of the box.
        const float top = c.y - whole * 0.5f + thumb * 0.5f + (whole - thumb) * along;
        quad({x, top}, {width, thumb}, withAlpha(theme_.colors.muted, 0.8f), width * 0.5f);
    }

    void panel(const Panel& p, glm::vec2 c) {
        const float r = theme_.panelRadius;
        if (p.shadow) shadow(c, p.size, r, theme_.shadowOffset, theme_.shadowSoftness);
        // The frame is a larger box laid under the face, so it shows only as a rim; adding `edge`
        // to its radius keeps the rim equally wide round the corners.
        const float edge = p.framed ? theme_.edgeWidth : 0.0f;
        if (edge > 0.0f)
            quad(c, p.size + glm::vec2(2.0f * edge), theme_.colors.panelEdge, r + edge);
        // Lit a little from above, as the city's lights fall.
        shaded(c, p.size, shifted(p.color, 0.05f), shifted(p.color, -0.15f), r);
    }

    const ControlState& stateOf(const Button& b, bool live, bool selected) const {
        const UiTheme::Button& s = theme_.button;
        // The order is the priority: disabled beats pressed, pressed beats hovered, and the focus
        // look shows only when the pointer is doing neither.
        if (!b.interactable) return s.disabled;
        if (live && canvas_ && canvas_->pressed(b)) return s.pressed;
        if (live && canvas_ && canvas_->hovered(b)) return s.hover;
        return selected ? s.focus : s.normal;
    }

    /// A face standing on a darker base: at rest the face covers the button and
    /// the base shows below it as its depth; a press sinks the face onto the base.
    void button(const Button& b, glm::vec2 c, bool live, bool selected) {
        const UiTheme::Button& style = theme_.button;
        const ControlState& state = stateOf(b, live, selected);
        const glm::vec2 size = b.size + glm::vec2(selected ? 2.0f * style.focusGrow : 0.0f);
        const float depth = style.normal.raise;
        const float r = std::min(theme_.radius, size.y * 0.5f);
        // At rest `raise` equals `depth` and the face sits exactly on the button's centre. With a
        // depth of 4 and a pressed raise of 1, the face moves down by 3.
        const glm::vec2 face = c + glm::vec2(0.0f, depth - state.raise);
        const glm::vec4 colour = withAlpha(shifted(b.color, state.lighten), state.alpha);
        // Half the depth down and the whole depth taller puts the base's top level with the
        // resting face's top and its bottom `depth` pixels lower, where it shows.
        const glm::vec2 base = c + glm::vec2(0.0f, depth * 0.5f);
        const glm::vec2 baseSize = size + glm::vec2(0.0f, depth);
        if (b.interactable)
            quad(base + glm::vec2(0.0f, 2.0f), baseSize + glm::vec2(2.0f),
                 withAlpha(theme_.colors.shadow, 0.6f * colour.w), r + 1.0f);
        quad(base, baseSize, withAlpha(shifted(colour, -0.45f), colour.w), r);
        quad(face, size, colour, r);
        // A sheen over the top of the face, fading out before its middle.
        const glm::vec2 sheen{size.x - 4.0f, size.y * 0.42f};
        // Begins 2 pixels below the face's top and is inset by 2 at either side, which is why its
        // radius is smaller by 2 as well.
        shaded(face - glm::vec2(0.0f, (size.y - sheen.y) * 0.5f - 2.0f), sheen,
               {1.0f, 1.0f, 1.0f, 0.2f * colour.w}, {1.0f, 1.0f, 1.0f, 0.0f},
               std::max(0.0f, r - 2.0f));
        if (b.label.empty()) return;
        // Judged on the colour after the state's lightening, so the ink suits what is on screen. A
        // face of (0.9, 0.8, 0.2) has luminance 0.76 and gets the dark ink.
        const glm::vec4 ink = luminance(colour) > 0.55f ? theme_.colors.darkInk : theme_.colors.ink;
        const glm::vec2 box = size - glm::vec2(12.0f, 0.0f);
        // Placed at `face` and not at `c`, so the label sinks with a press.
        label(b.label, fittingSize(b.label, box), face, box, Align::Center,
              withAlpha(ink, b.interactable ? 1.0f : 0.7f), -1, true);
    }

    /// A sunken well: the edge lights up in the focus colour while it takes typing.
    void fieldFace(glm::vec2 c, glm::vec2 size, bool focused) {
        // The edge is a full-size box with a smaller one on top, so the thicker focused edge grows
        // inwards and the control keeps its outer size.
        const float r = std::min(theme_.radius, size.y * 0.5f);
        const float edge = focused ? 2.0f : 1.0f;
        quad(c, size, focused ? theme_.colors.focus : theme_.colors.fieldEdge, r);
        shaded(c, size - glm::vec2(2.0f * edge), theme_.colors.field,
               shifted(theme_.colors.field, 0.06f), std::max(0.0f, r - edge));
    }

    void field(const InputField& f, glm::vec2 c) {
        fieldFace(c, f.size, f.focused);
        const bool placeholder = f.text.empty() && !f.placeholder.empty();
        // Lit for the first 0.6 of each second of the shared clock.
        const bool caretOn = f.focused && std::fmod(now_, 1.0) < 0.6;
        const glm::vec2 box = f.size - glm::vec2(2.0f * theme_.space.gap, 0.0f);
        // Over a placeholder the caret stands at 0, before the hint, since nothing has been typed
        // yet.
        label(placeholder ? f.placeholder : f.displayText(), textSize(f.size), c, box, Align::Left,
              placeholder ? theme_.colors.muted : theme_.colors.fieldInk,
              caretOn ? (placeholder ? 0 : int(f.caretCharacters())) : -1, true);
    }

    // A control 40 high gets size 18, within the theme's limits.
    int textSize(glm::vec2 box) const {
        return std::clamp(int(box.y * 0.45f), theme_.type.minimum, theme_.type.subheading);
    }

    /// A chevron pointing down (or up, `flip`), centred.
    void chevron(glm::vec2 c, float size, glm::vec4 color, bool flip = false) {
        // For size 12 each arm is 7.44 long and its centre lies 2.4 from the middle; tilted by 45
        // degrees it reaches about 2.6 inwards, so the two arms just meet.
        const float w = std::max(2.0f, size * 0.22f), arm = size * 0.62f;
        const float tilt = flip ? -45.0f : 45.0f;
        bar(c + glm::vec2(-size * 0.2f, 0.0f), {arm, w}, tilt, color);
        bar(c + glm::vec2(size * 0.2f, 0.0f), {arm, w}, -tilt, color);
    }

    void dropdown(const Dropdown& d, glm::vec2 c) {
        fieldFace(c, d.size, d.expanded);
        // A value outside the options, such as -1, shows an empty line instead of indexing past
        // the list.
        const std::string current =
            d.value >= 0 && d.value < int(d.options.size()) ? d.options[std::size_t(d.value)] : "";
        const float arrowRoom = std::min(d.size.y, 36.0f);
        // The box gives up the arrow's room on the right only: it is narrower by `arrowRoom` and
        // its centre moves left by half of that, so the text still starts one gap from the left
        // edge.
        const glm::vec2 box{d.size.x - 2.0f * theme_.space.gap - arrowRoom, d.size.y};
        label(current, textSize(d.size), c - glm::vec2(arrowRoom * 0.5f, 0.0f), box, Align::Left,
              theme_.colors.fieldInk, -1, true);
        chevron(c + glm::vec2(d.size.x * 0.5f - arrowRoom * 0.5f - 4.0f, 0.0f), 12.0f,
                theme_.colors.muted, d.expanded);
    }

    void openList(const Dropdown& d) {
        const int n = int(d.options.size());
        // Without this an empty list would ask for the centre of option -1.
        if (n == 0) return;
        glm::vec2 first = d.optionCentre(0), last = d.optionCentre(n - 1);
        first.y = list_.screen.y - first.y;
        last.y = list_.screen.y - last.y;
        const glm::vec2 size{d.size.x, d.size.y * float(n)};
        // Halfway between the first and last rows, so it holds whichever way the list opens; both
        // centres are flipped first to the drawing's rows.
        const glm::vec2 c = (first + last) * 0.5f;
        const float r = std::min(theme_.radius, d.size.y * 0.5f);
        shadow(c, size, r, theme_.shadowOffset * 0.5f, theme_.shadowSoftness * 0.6f);
        quad(c, size + glm::vec2(2.0f), theme_.colors.fieldEdge, r + 1.0f);
        quad(c, size, theme_.colors.listFace, r);
        for (int i = 0; i < n; ++i) {
            glm::vec2 oc = d.optionCentre(i);
            oc.y = list_.screen.y - oc.y;
            // The highlight goes in before the row's label, so the text stays on top; a value
            // outside the list highlights nothing.
            if (i == d.value)
                quad(oc, d.size - glm::vec2(6.0f, 4.0f), theme_.colors.listChosen, r - 2.0f);
            label(d.options[std::size_t(i)], textSize(d.size), oc,
                  d.size - glm::vec2(2.0f * theme_.space.gap, 0.0f), Align::Left,
                  theme_.colors.listInk, -1, true);
        }
    }

    void slider(const Slider& s, glm::vec2 c, bool live) {
        const float track = std::max(4.0f, s.size.y * 0.25f);
        const float left = c.x - s.size.x * 0.5f;
        quad(c, {s.size.x, track}, theme_.colors.track, track * 0.5f);
        // A slider 200 wide at 0.25 fills 50 pixels: the bar is centred 25 from the left end and
        // the knob sits at 50. Values outside 0 to 1 stop at the ends.
        const float filled = s.size.x * std::clamp(s.value, 0.0f, 1.0f);
        if (filled > 0.0f)
            quad({left + filled * 0.5f, c.y}, {filled, track}, s.color, track * 0.5f);
        const bool held = live && canvas_ && canvas_->pressed(s);
        // A slider 30 high has a knob of 24, which swells to 27.6 while held.
        const float knob = std::clamp(s.size.y * 0.8f, 8.0f, 26.0f) * (held ? 1.15f : 1.0f);
        const glm::vec2 at{left + filled, c.y};
        ellipse(at + glm::vec2(0.0f, 2.0f), glm::vec2(knob + 2.0f),
                withAlpha(theme_.colors.shadow, 0.7f));
        ellipse(at, glm::vec2(knob), theme_.colors.knob);
        ellipse(at, glm::vec2(knob * 0.4f), s.color);
    }

    /// The focus shows by shape and motion as well as colour: a ring of four
    /// edges that breathes, and a marker either side pointing in.
    void focusRing(glm::vec2 c, glm::vec2 size) {
        const UiTheme::Focus& f = theme_.focus;
        // Swings between 0 and 1, once in `period` seconds; a period of zero gives a still ring
        // and avoids the division.
        const float breath =
            f.period > 0.0f ? 0.5f + 0.5f * std::sin(float(now_) * 6.2831853f / f.period) : 0.0f;
        // Measured to the middle of the ring's lines, hence half the width on top: their inner
        // sides keep `gap` from the box at rest and `pulse` more at full breath.
        const glm::vec2 half = size * 0.5f + glm::vec2(f.gap + f.pulse * breath + f.width * 0.5f);
        const float w = f.width;
        // Each edge runs on past the corner by half its width, round-ended, so the
        // four meet in rounded corners.
        quad(c - glm::vec2(0, half.y), {2.0f * half.x + w, w}, theme_.colors.focus, w * 0.5f);
        quad(c + glm::vec2(0, half.y), {2.0f * half.x + w, w}, theme_.colors.focus, w * 0.5f);
        quad(c - glm::vec2(half.x, 0), {w, 2.0f * half.y + w}, theme_.colors.focus, w * 0.5f);
        quad(c + glm::vec2(half.x, 0), {w, 2.0f * half.y + w}, theme_.colors.focus, w * 0.5f);
        const float marker = 8.0f;
        // A square turned by 45 degrees stands on its corner, so one corner points at the element
        // from each side.
        for (float side : {-1.0f, 1.0f})
            bar(c + glm::vec2(side * (half.x + w + marker), 0.0f), glm::vec2(marker), 45.0f,
                theme_.colors.ink);
    }

    const World& world_;
    const Canvas* canvas_;
    const UiTheme& theme_;
    DrawList& list_;
    // Read once from the unscaled clock, so everything in one pass agrees on its fades, caret and
    // ring.
    double now_;
};

}  // namespace

// `list.screen` must be set beforehand, as its height is used to flip every position. Commands are
// appended after those already in `list.ui`.
void drawCanvas(const World& world, const Canvas* canvas, DrawList& list) {
    CanvasDrawer(world, canvas, list).draw();
}

}  // namespace engine
