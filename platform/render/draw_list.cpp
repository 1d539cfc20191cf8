#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "platform/render/ui_draw.h"
#include "platform/ui/canvas.h"

namespace engine {

const std::shared_ptr<Texture>& glowTexture() {
    static const std::shared_ptr<Texture> glow = [] {
        constexpr int n = 64;
        auto t = std::make_shared<Texture>(n, n, "glow");
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (float(x) + 0.5f) / n * 2.0f - 1.0f,
                      dy = (float(y) + 0.5f) / n * 2.0f - 1.0f;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(1.0f - r, 0.0f, 1.0f);
                t->setPixel(x, y, {1.0f, 1.0f, 1.0f, a * a});
            }
        return t;
    }();
    return glow;
}

Viewport letterbox(int outW, int outH, int w, int h) {
    if (outW <= 0 || outH <= 0 || w <= 0 || h <= 0) return {};
    // Compare the aspect ratios in integers so an exact fit has no one-pixel bar.
    Viewport v;
    if (std::int64_t(outW) * h > std::int64_t(outH) * w) {
        v.height = outH;
        v.width = int(std::int64_t(outH) * w / h);
    } else {
        v.width = outW;
        v.height = int(std::int64_t(outW) * h / w);
    }
    v.x = (outW - v.width) / 2;
    v.y = (outH - v.height) / 2;
    return v;
}

glm::vec2 outputToScreen(const Viewport& v, glm::vec2 out, glm::vec2 screen) {
    if (v.width <= 0 || v.height <= 0) return {0.0f, 0.0f};
    float x = (out.x - float(v.x)) / float(v.width) * screen.x;
    float yDown = (out.y - float(v.y)) / float(v.height) * screen.y;
    return {std::clamp(x, 0.0f, screen.x), std::clamp(screen.y - yDown, 0.0f, screen.y)};
}

namespace {

struct Sortable {
    float z;
    std::uint64_t seq;
    int sub;  ///< order of the pieces of one object (legs before the body)
    DrawCommand command;
};

const Camera* mainCamera(const World& world) {
    const Camera* found = nullptr;
    std::uint64_t best = ~std::uint64_t(0);
    world.forEachObject([&](const GameObject& o) {
        if (o.isTemplate() || !o.activeInHierarchy() || o.seq() >= best) return;
        if (auto* c = o.getComponent<Camera>(); c && c->isLive()) {
            found = c;
            best = o.seq();
        }
    });
    return found;
}

const Animator* poseSource(const Renderer& r) {
    // Characters carry the animator on their root, the skin further down.
    const Animator* a = r.gameObject().getComponentInParent<Animator>();
    if (!a || !a->isLive()) return nullptr;
    if (&a->gameObject() == &r.gameObject() || r.type().isA(SkinnedMeshRenderer::staticType()))
        return a;
    return nullptr;
}

glm::vec4 darker(glm::vec4 c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

/// How far a leg swings (degrees, toward the facing `side`): in opposite phase
/// with the other as the body runs; in the air the front one reaches forward and
/// the back one trails.
float legSwing(const Pose& pose, bool front, float side) {
    constexpr float kTuckFront = -40.0f, kTuckBack = 25.0f;
    if (pose.airborne) return (front ? kTuckFront : kTuckBack) * side;
    return (front ? pose.stride : -pose.stride) * side;
}

class Builder {
public:
    Builder(const World& world, const Canvas* canvas) : world_(world), canvas_(canvas) {}

    DrawList build() {
        // The world hands out its settings only through the mutable accessor; this only reads them.
        const GraphicsSettings& g = const_cast<World&>(world_).graphics();
        list_.screen = {float(std::clamp(g.width, 16, 4096)),
                        float(std::clamp(g.height, 16, 4096))};
        list_.quality = g.currentPreset();
        camera_ = mainCamera(world_);
        if (camera_) {
            list_.background = camera_->background;
            buildWorld();
        }
        drawCanvas(world_, canvas_, list_);
        return std::move(list_);
    }

private:
    glm::vec2 toScreen(glm::vec3 p) const {
        glm::vec3 s = camera_->worldToScreenPoint(p);
        // worldToScreenPoint measures against the settings' size; map to ours.
        glm::vec2 size = camera_->screenSize();
        return {s.x / size.x * list_.screen.x, list_.screen.y - s.y / size.y * list_.screen.y};
    }
    float pixelsPerUnit() const {
        return list_.screen.y / (2.0f * std::max(camera_->orthographicSize, 1e-4f));
    }

    struct Placement {
        glm::vec2 centre;
        float z;
        float angle;  ///< clockwise degrees
        glm::vec2 scale;
        bool flipX;
        bool facingRight;
    };

    Placement place(const Transform& t) const {
        glm::mat4 m = t.localToWorld();
        glm::vec3 right(m[0]), up(m[1]), forward(m[2]), pos(m[3]);
        Placement p;
        p.centre = toScreen(pos);
        p.z = pos.z;
        p.scale = {glm::length(right), glm::length(up)};
        // The roll shows as a turn on screen; a turn about y (a character facing
        // left or right) shows as a mirror image instead of a squashed box.
        p.angle = (std::fabs(up.x) + std::fabs(up.y) > 1e-6f)
                      ? -glm::degrees(std::atan2(-up.x, up.y))
                      : 0.0f;
        float det = right.x * up.y - right.y * up.x;
        float full = p.scale.x * p.scale.y;
        if (std::fabs(det) > 0.25f * full)
            p.flipX = det < 0.0f;
        else
            p.flipX = forward.x < 0.0f;
        p.facingRight = !p.flipX;
        return p;
    }

    void add(float z, std::uint64_t seq, int sub, DrawCommand c) {
        sorted_.push_back({z, seq, sub, std::move(c)});
    }

    void buildWorld() {
        const float ppu = pixelsPerUnit();
        const QualityPreset& q = list_.quality;
        world_.forEachObject([&](const GameObject& o) {
            if (o.isTemplate() || !o.activeInHierarchy() || o.pendingDestroy()) return;
            bool placed = false;
            Placement p{};
            auto placement = [&]() -> const Placement& {
                if (!placed) p = place(o.transform());
                placed = true;
                return p;
            };
            for (const auto& c : o.components()) {
                if (!c->isLive()) continue;
                const TypeInfo& t = c->type();
                if (t.isA(Renderer::staticType()))
                    addRenderer(static_cast<const Renderer&>(*c), placement(), ppu, o.seq());
                else if (t.isA(Light::staticType()) && q.glow > 0.0f)
                    addLight(static_cast<const Light&>(*c), placement(), ppu, o.seq());
                else if (t.isA(TextMesh::staticType()))
                    addLabel(static_cast<const TextMesh&>(*c), placement(), ppu, o.seq());
            }
        });
        addParticles(ppu);
        // Farther (larger z) first; ties in the order the objects were made.
        std::stable_sort(sorted_.begin(), sorted_.end(), [](const Sortable& a, const Sortable& b) {
            if (a.z != b.z) return a.z > b.z;
            if (a.seq != b.seq) return a.seq < b.seq;
            return a.sub < b.sub;
        });
        list_.world.reserve(sorted_.size());
        // A shaken view moves the whole world, the interface stays put.
        const glm::vec2 shake = world_.effects().shakeOffset() * glm::vec2(ppu, -ppu);
        for (auto& s : sorted_) {
            std::visit([&](auto& c) { c.centre += shake; }, s.command);
            list_.world.push_back(std::move(s.command));
        }
    }

    void addParticles(float ppu) {
        // Just in front of what they burst from; in the order they were made.
        std::uint64_t seq = 0;
        for (const Particle& p : world_.effects().particles()) {
            DrawQuad quad;
            quad.centre = toScreen(p.at);
            quad.size = glm::vec2(p.size * ppu * (p.glow ? 2.5f : 1.0f));
            quad.color = p.color;
            if (p.glow) {
                quad.texture = glowTexture();
                quad.blend = Blend::Add;
            }
            add(p.at.z - 0.6f, ++seq, 0, std::move(quad));
        }
    }

    void addRenderer(const Renderer& r, const Placement& p, float ppu, std::uint64_t seq) {
        DrawQuad quad;
        glm::vec2 size = r.size;
        quad.color = glm::vec4(1.0f);
        if (const Material* m = r.drawnMaterial()) {
            quad.color = m->color;
            quad.texture = m->mainTexture;
        }
        const Mesh* pieces = nullptr;  // a mesh made of parts
        if (r.type().isA(SkinnedMeshRenderer::staticType())) {
            if (const auto& mesh = static_cast<const SkinnedMeshRenderer&>(r).sharedMesh) {
                quad.color *= mesh->tint;
                if (!mesh->parts.empty())
                    pieces = mesh.get();
                else
                    size = mesh->size;
            }
        }
        quad.size = size * p.scale * ppu;
        quad.centre = p.centre;
        quad.angle = p.angle;
        quad.flipX = p.flipX;
        if (r.alongMotion) alongMotion(r, quad);
        // Tinted toward a flash, and lit by it: a picture brightens, a plain shape
        // takes its colour.
        const glm::vec4 flash = world_.effects().anyFlash()
                                    ? world_.effects().flashOn(r.gameObject())
                                    : glm::vec4(0.0f);
        if (flash.w > 0.0f)
            quad.color =
                glm::vec4(glm::mix(glm::vec3(quad.color), glm::vec3(flash), flash.w), quad.color.w);
        const Animator* a = poseSource(r);
        const Pose pose = a ? a->pose() : Pose{};
        if (pieces) {
            addParts(*pieces, quad, p, ppu, pose, flash, seq);
            return;
        }
        addFlashLight(quad, flash, p.z, seq);
        if (a) {
            addPose(pose, quad, p, seq);
            return;
        }
        add(p.z, seq, 1, std::move(quad));
    }

    /// The light of a flash over what it tints, drawn just in front of it.
    void addFlashLight(const DrawQuad& lit, glm::vec4 flash, float z, std::uint64_t seq,
                       int sub = 6) {
        if (flash.w <= 0.0f) return;
        DrawQuad light = lit;
        light.color = {flash.x, flash.y, flash.z, flash.w * 0.7f * lit.color.w};
        light.blend = Blend::Add;
        add(z - 1e-4f, seq, sub, std::move(light));
    }

    static void alongMotion(const Renderer& r, DrawQuad& quad) {
        const RigidBody* body = r.gameObject().getComponentInParent<RigidBody>();
        if (!body) return;
        glm::vec2 v(body->velocity);
        if (glm::length(v) < 1e-3f) return;
        // Clockwise on screen, where y points down.
        quad.angle = -glm::degrees(std::atan2(v.y, v.x));
        quad.flipX = false;
    }

    /// The pieces of a mesh: placed on the object, mirrored to its facing side,
    /// swung by their limbs, then leant, turned and bobbed with the body about
    /// the object's origin.
    void addParts(const Mesh& mesh, const DrawQuad& look, const Placement& p, float ppu,
                  const Pose& pose, glm::vec4 flash, std::uint64_t seq) {
        const float side = p.facingRight ? 1.0f : -1.0f;
        const glm::vec2 scale = p.scale * ppu;
        const float lift = pose.bob * mesh.size.y * scale.y;
        auto turn = [](glm::vec2 v, float degrees) {  // clockwise on screen (y down)
            float c = std::cos(glm::radians(degrees)), s = std::sin(glm::radians(degrees));
            return glm::vec2(v.x * c - v.y * s, v.x * s + v.y * c);
        };
        int sub = 0;
        for (const MeshPart& part : mesh.parts) {
            DrawQuad quad = look;
            if (!part.textured) quad.texture = nullptr;
            quad.color *= part.tint;
            quad.uv = part.uv;
            quad.ellipse = part.shape == MeshPart::Shape::Ellipse;
            quad.size = part.size * scale;
            quad.flipX = p.flipX;
            // Screen offsets from the object's origin, y down.
            glm::vec2 centre{part.centre.x * side * scale.x, -part.centre.y * scale.y};
            float angle = -part.angle * side;
            float swing = 0.0f;
            switch (part.limb) {
                case MeshPart::Limb::FrontLeg:
                    swing = legSwing(pose, true, side);
                    break;
                case MeshPart::Limb::BackLeg:
                    swing = legSwing(pose, false, side);
                    break;
                case MeshPart::Limb::FrontArm:
                    swing = -0.6f * pose.stride * side;
                    // Reloading raises the near arm toward the gun.
                    if (pose.reloading) swing -= pose.reloadTurn * side;
                    break;
                case MeshPart::Limb::BackArm:
                    swing = 0.6f * pose.stride * side;
                    break;
                case MeshPart::Limb::Body:
                    break;
            }
            if (swing != 0.0f) {
                glm::vec2 pivot{part.joint.x * side * scale.x, -part.joint.y * scale.y};
                centre = pivot + turn(centre - pivot, swing);
                angle += swing;
            }
            float body = pose.lean * side + p.angle;
            centre = turn(centre, body);
            quad.angle = angle + body;
            quad.centre = p.centre + centre - glm::vec2(0.0f, lift);
            const float z = p.z - part.depth * 1e-4f;
            addFlashLight(quad, flash, z, seq, 1000 + sub);
            add(z, seq, sub++, std::move(quad));
        }
    }

    void addPose(const Pose& pose, DrawQuad body, const Placement& p, std::uint64_t seq) {
        float side = p.facingRight ? 1.0f : -1.0f;
        glm::vec2 bodySize = body.size;
        body.centre.y -= pose.bob * bodySize.y;
        body.angle += pose.lean * side;
        // Two legs hang from the hips and swing in opposite phase; in the air the
        // front one reaches forward and the back one trails.
        for (int leg = 0; leg < 2; ++leg) {
            DrawQuad l;
            l.size = {bodySize.x * 0.24f, bodySize.y * 0.42f};
            float swing = legSwing(pose, leg == 0, side);
            float rad = glm::radians(swing);
            glm::vec2 hip = body.centre +
                            glm::vec2((leg == 0 ? -0.12f : 0.12f) * bodySize.x, 0.38f * bodySize.y);
            l.centre = hip + glm::vec2(-std::sin(rad), std::cos(rad)) * (l.size.y * 0.5f);
            l.angle = swing;
            l.color = darker(body.color, 0.55f);
            add(p.z, seq, leg, std::move(l));
        }
        glm::vec2 centre = body.centre;
        float bodyAngle = body.angle;
        glm::vec4 color = body.color;
        add(p.z, seq, 2, std::move(body));
        if (pose.reloading) {
            // The magazine swings at the front of the body while reloading.
            DrawQuad mag;
            mag.size = {bodySize.x * 0.18f, bodySize.y * 0.3f};
            mag.centre = centre + glm::vec2(side * bodySize.x * 0.55f, bodySize.y * 0.05f);
            mag.angle = bodyAngle + pose.reloadTurn * side;
            mag.color = glm::vec4(0.95f, 0.8f, 0.2f, color.w);
            add(p.z - 1e-4f, seq, 3, std::move(mag));
        }
    }

    void addLight(const Light& light, const Placement& p, float ppu, std::uint64_t seq) {
        DrawQuad glow;
        glow.centre = p.centre;
        glow.size = glm::vec2(light.range * 2.0f * ppu);
        glow.texture = glowTexture();
        float strength = std::clamp(light.intensity * list_.quality.glow, 0.0f, 4.0f);
        glow.color = {light.color.x, light.color.y, light.color.z,
                      std::min(1.0f, light.color.w * strength)};
        glow.blend = Blend::Add;
        // A glow lights what lies around it, so it goes just in front of its own object.
        add(p.z - 1e-3f, seq, 4, std::move(glow));
    }

    void addLabel(const TextMesh& label, const Placement& p, float ppu, std::uint64_t seq) {
        if (label.text.empty()) return;
        DrawText text;
        text.text = label.text;
        text.pixelSize =
            std::clamp(int(std::lround(label.characterSize * p.scale.y * ppu)), 4, 200);
        text.centre = p.centre;
        text.color = label.color;
        add(p.z, seq, 5, std::move(text));
    }

    const World& world_;
    const Canvas* canvas_;
    const Camera* camera_ = nullptr;
    DrawList list_;
    std::vector<Sortable> sorted_;
};

}  // namespace

DrawList buildDrawList(const World& world, const Canvas* canvas) {
    return Builder(world, canvas).build();
}

}  // namespace engine
