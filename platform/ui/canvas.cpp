#include "platform/ui/canvas.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <utility>

namespace engine {

std::unique_ptr<UiDispatch> makeUiDispatch(World& world) { return std::make_unique<Canvas>(world); }
Canvas& World::canvas() { return static_cast<Canvas&>(*canvas_); }
const Canvas& World::canvas() const { return static_cast<const Canvas&>(*canvas_); }

using Kind = InputEvent::Kind;

void Canvas::queue(InputEvent event) {
    if (observer_) observer_->observe(event);
    queue_.push_back(std::move(event));
}

void Canvas::pointerDown(int pointer, glm::vec2 at) {
    queue(InputEvent::pointer(Kind::PointerDown, pointer, at));
}
void Canvas::pointerMove(int pointer, glm::vec2 at) {
    queue(InputEvent::pointer(Kind::PointerMove, pointer, at));
}
void Canvas::pointerUp(int pointer, glm::vec2 at) {
    queue(InputEvent::pointer(Kind::PointerUp, pointer, at));
}
void Canvas::pointerHover(glm::vec2 at) { queue(InputEvent::pointer(Kind::PointerHover, 0, at)); }
void Canvas::textInput(std::string typed) { queue(InputEvent::text(std::move(typed))); }
void Canvas::editKey(EditKey key) { queue(InputEvent::edit(key)); }
void Canvas::navigate(NavKey key) { queue(InputEvent::navigate(key)); }
void Canvas::wheel(float notches) { queue(InputEvent::wheel(notches)); }

void Canvas::dispatch() {
    cues_.clear();
    if (touchesPress_) followTouches(world_.input().touches());
    flush();
}

void Canvas::flush() {
    // A handler may queue more (it may not, today), so take the batch first.
    std::vector<InputEvent> batch;
    batch.swap(queue_);
    for (const InputEvent& e : batch) {
        switch (e.kind) {
            case Kind::PointerDown:
                apply(Down{e.id, e.position});
                break;
            case Kind::PointerMove:
                apply(Move{e.id, e.position});
                break;
            case Kind::PointerUp:
                apply(Up{e.id, e.position});
                break;
            case Kind::PointerHover:
                apply(Hover{e.position});
                break;
            case Kind::Text:
                apply(Typed{e.name});
                break;
            case Kind::EditKey:
                apply(Key{e.editKey});
                break;
            case Kind::Navigate:
                apply(Nav{e.navKey});
                break;
            case Kind::Wheel:
                apply(Wheel{e.value});
                break;
            default:
                break;  // the input's own events never reach the queue
        }
    }
}

void Canvas::followTouches(const std::vector<Touch>& touches) {
    // These presses come from touches the observer heard already (a replay plays
    // the touches back, and they press again).
    InputObserver* heard = std::exchange(observer_, nullptr);
    for (const Touch& t : touches) {
        bool known = followed_.count(t.fingerId) > 0;
        bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (!known) pointerDown(t.fingerId, t.position);
        if (over) {
            pointerUp(t.fingerId, t.position);
            followed_.erase(t.fingerId);
            continue;
        }
        if (known && t.position != followed_[t.fingerId]) pointerMove(t.fingerId, t.position);
        followed_[t.fingerId] = t.position;
    }
    // A touch that vanished without ending (the input was cleared) lets go too.
    for (auto it = followed_.begin(); it != followed_.end();) {
        bool present = std::any_of(touches.begin(), touches.end(),
                                   [&](const Touch& t) { return t.fingerId == it->first; });
        if (!present) {
            pointerUp(it->first, it->second);
            it = followed_.erase(it);
        } else {
            ++it;
        }
    }
    observer_ = heard;
}

std::vector<UiElement*> Canvas::elements(const World& world) {
    std::vector<const GameObject*> roots;
    world.forEachObject([&](const GameObject& o) {
        if (!o.parent() && o.activeInHierarchy() && !o.isTemplate() && !o.pendingDestroy())
            roots.push_back(&o);
    });
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->seq() < b->seq(); });
    std::vector<UiElement*> out;
    auto visit = [&](auto& self, const GameObject& o) -> void {
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        for (const auto& c : o.components())
            if (c->isLive() && c->type().isA(UiElement::staticType()))
                out.push_back(static_cast<UiElement*>(c.get()));
        for (const GameObject* child : o.children()) self(self, *child);
    };
    for (const GameObject* r : roots) visit(visit, *r);
    std::stable_partition(out.begin(), out.end(), [](const UiElement* e) { return !e->overlay; });
    return out;
}

UiElement* Canvas::hitTest(glm::vec2 at) const {
    auto all = elements(world_);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->contains(at)) return *it;
    return nullptr;
}

namespace {
/// The element that acts on a press: the hit element's own control, else the
/// nearest one up the hierarchy (a button's label passes the press to the button).
Component* handlerFor(UiElement* hit) {
    for (GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (!c->isLive()) continue;
            const TypeInfo& t = c->type();
            if (t.isA(Button::staticType()) || t.isA(InputField::staticType()) ||
                t.isA(Dropdown::staticType()) || t.isA(Slider::staticType()) ||
                t.isA(Draggable::staticType()) || t.isA(ScrollView::staticType()))
                return c.get();
        }
    }
    return nullptr;
}

template <class T>
T* as(Component* c) {
    return c && c->type().isA(T::staticType()) ? static_cast<T*>(c) : nullptr;
}
}  // namespace

Dropdown* Canvas::openDropdown() const {
    Dropdown* open = nullptr;
    for (UiElement* e : elements(world_))
        if (auto* d = as<Dropdown>(e); d && d->expanded) open = d;
    return open;
}

void Canvas::setFocus(InputField* field) {
    InputField* old = focus_.get();
    if (old == field) return;
    if (old) old->focused = false;
    focus_ = field;
    if (field) {
        field->focused = true;
        field->end();
    }
}

void Canvas::apply(const Down& e) {
    // An opened list lies over everything and takes the next press wherever it lands.
    if (Dropdown* open = openDropdown()) {
        int option = open->optionAt(e.at);
        if (option >= 0)
            open->choose(option);
        else
            open->expanded = false;
        cues_.push_back(option >= 0 ? UiCue::Press : UiCue::Back);
        return;
    }
    if (e.pointer == 0) hover_ = e.at;
    Component* handler = handlerFor(hitTest(e.at));
    // A press takes the keyboard focus along only into a field, where typing
    // goes; elsewhere the pointer needs no focus ring.
    select(as<InputField>(handler));
    if (!handler) return;
    Capture capture{handler, {0.0f, 0.0f}};
    if (auto* d = as<Dropdown>(handler)) {
        d->expanded = !d->options.empty();
        cues_.push_back(UiCue::Press);
        return;
    }
    if (auto* s = as<Slider>(handler)) s->setFromScreen(e.at);
    if (as<ScrollView>(handler)) capture.grab = e.at;
    if (auto* b = as<Button>(handler); b && !b->interactable) return;
    if (auto* drag = as<Draggable>(handler)) {
        auto* image = drag->getComponent<UiElement>();
        if (!image) return;
        drag->dragging = true;
        drag->rest = image->screenPosition();
        capture.grab = e.at - drag->rest;
    }
    captures_[e.pointer] = capture;
}

void Canvas::apply(const Move& e) {
    if (e.pointer == 0) hover_ = e.at;
    auto it = captures_.find(e.pointer);
    if (it == captures_.end()) return;
    Component* handler = it->second.handler.get();
    if (auto* s = as<Slider>(handler); s && s->isLive()) s->setFromScreen(e.at);
    if (auto* view = as<ScrollView>(handler); view && view->isLive()) {
        // The text follows the finger: dragging up brings the lines below into view.
        view->scrollBy(e.at.y - it->second.grab.y);
        it->second.grab = e.at;
    }
    if (auto* drag = as<Draggable>(handler); drag && drag->isLive()) {
        if (auto* image = drag->getComponent<UiElement>()) {
            glm::vec2 offset =
                glm::clamp(e.at - it->second.grab - drag->rest, -drag->range, drag->range);
            image->setScreenPosition(drag->rest + offset);
        }
    }
}

void Canvas::apply(const Up& e) {
    if (e.pointer == 0) hover_ = e.at;
    auto it = captures_.find(e.pointer);
    if (it == captures_.end()) return;
    Capture capture = it->second;
    captures_.erase(it);
    Component* handler = capture.handler.get();
    if (!handler || !handler->isLive()) return;
    // A click is a press and a release on the same button, as players expect:
    // sliding off before lifting cancels it.
    if (auto* b = as<Button>(handler); b && b->interactable && b->contains(e.at)) press(*b);
    if (auto* drag = as<Draggable>(handler)) {
        drag->dragging = false;
        if (auto* image = drag->getComponent<UiElement>(); image && drag->returnOnRelease)
            image->setScreenPosition(drag->rest);
    }
}

void Canvas::apply(const Typed& e) {
    if (InputField* f = focus_.get(); f && f->isLive()) f->insert(e.text);
}

void Canvas::select(Component* control) {
    selected_ = control;
    setFocus(as<InputField>(control));
}

Component* Canvas::selected() const {
    Component* c = selected_.get();
    return c && c->isLive() && c->gameObject().activeInHierarchy() ? c : nullptr;
}

std::vector<Component*> Canvas::selectables() const {
    std::vector<Component*> out;
    for (UiElement* e : elements(world_)) {
        // The focus reaches only what the pointer could press: nothing under an
        // open panel's backdrop.
        if (!e->navigable || !reachable(*e)) continue;
        auto* b = as<Button>(e);
        auto* d = as<Dropdown>(e);
        if ((b && b->interactable) || as<InputField>(e) || (d && !d->options.empty()) ||
            as<Slider>(e) || as<ScrollView>(e))
            out.push_back(e);
    }
    return out;
}

void Canvas::moveFocus(int step) {
    std::vector<Component*> all = selectables();
    if (all.empty()) return;
    auto at = std::find(all.begin(), all.end(), selected());
    std::ptrdiff_t n = std::ptrdiff_t(all.size());
    std::ptrdiff_t next =
        at == all.end() ? (step > 0 ? 0 : n - 1) : ((at - all.begin()) + step + n) % n;
    select(all[std::size_t(next)]);
    cues_.push_back(UiCue::Focus);
}

void Canvas::moveFocus(glm::vec2 direction) {
    std::vector<Component*> all = selectables();
    if (all.empty()) return;
    Component* from = selected();
    if (!from || std::find(all.begin(), all.end(), from) == all.end()) {
        select(all.front());  // the first press shows where the focus is
        cues_.push_back(UiCue::Focus);
        return;
    }
    glm::vec2 origin = static_cast<UiElement*>(from)->screenPosition();
    // Controls within a cone of that direction first, then anything on that side;
    // straight ahead beats a nearer control off to the side.
    Component* best = nullptr;
    for (bool cone : {true, false}) {
        float bestScore = 0.0f;
        for (Component* c : all) {
            glm::vec2 delta = static_cast<UiElement*>(c)->screenPosition() - origin;
            float along = glm::dot(delta, direction);
            float aside = glm::length(delta - along * direction);
            if (c == from || along < 1.0f || (cone && aside > 2.0f * along)) continue;
            float score = along + 2.0f * aside;
            if (!best || score < bestScore) {
                best = c;
                bestScore = score;
            }
        }
        if (best) break;
    }
    if (best) {
        select(best);
        cues_.push_back(UiCue::Focus);
    }
}

void Canvas::press(Button& b) {
    cues_.push_back(b.isCancel ? UiCue::Back : UiCue::Press);
    std::string error = b.press();
    if (!error.empty()) world_.log().error(error);
}

bool Canvas::pressSelected() {
    Component* c = selected();
    if (auto* b = as<Button>(c)) {
        press(*b);
        return true;
    }
    if (auto* d = as<Dropdown>(c)) {
        // A press on an open list takes the entry its keys moved to.
        if (d->expanded)
            d->choose(d->value);
        else
            d->expanded = !d->options.empty();
        cues_.push_back(UiCue::Press);
        return true;
    }
    if (auto* f = as<InputField>(c)) {
        setFocus(f);
        return true;
    }
    return false;
}

bool Canvas::reachable(UiElement& element) const {
    return handlerFor(hitTest(element.screenPosition())) == &element;
}

void Canvas::pressDefault() {
    for (UiElement* e : elements(world_)) {
        auto* b = dynamic_cast<Button*>(e);
        // Only the open panel's own: a button under its backdrop belongs to the
        // screen behind it, however it was reached before the panel opened.
        if (!b || !b->isDefault || !b->interactable || !reachable(*b)) continue;
        press(*b);
        return;
    }
}

void Canvas::goBack() {
    if (Dropdown* open = openDropdown()) {
        open->expanded = false;
        cues_.push_back(UiCue::Back);
        return;
    }
    // The topmost way back: a panel's Close before the screen's Back beneath it.
    auto all = elements(world_);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* b = dynamic_cast<Button*>(*it);
        if (!b || !b->isCancel || !b->interactable) continue;
        press(*b);
        return;
    }
}

void Canvas::apply(const Key& e) {
    // Moving between controls, pressing and going back work with or without a focused field.
    if (e.key == EditKey::Tab || e.key == EditKey::BackTab) {
        moveFocus(e.key == EditKey::Tab ? 1 : -1);
        return;
    }
    if (e.key == EditKey::Enter) {
        // On a field, Enter sends the main button of the panel it is on; the
        // field keeps the focus and the typing, so a refused sign-in can be
        // mended where it stands.
        Component* c = selected();
        if (c && !as<InputField>(c) && pressSelected()) return;
        pressDefault();
        return;
    }
    InputField* f = focus_.get();
    if (e.key == EditKey::Escape && !(f && f->isLive())) {
        goBack();
        return;
    }
    if (!f || !f->isLive()) return;
    switch (e.key) {
        case EditKey::Backspace:
            f->backspace();
            break;
        case EditKey::Delete:
            f->deleteForward();
            break;
        case EditKey::Left:
            f->moveLeft();
            break;
        case EditKey::Right:
            f->moveRight();
            break;
        case EditKey::Home:
            f->home();
            break;
        case EditKey::End:
            f->end();
            break;
        case EditKey::Escape:
            setFocus(nullptr);
            break;
        default:
            break;
    }
}

void Canvas::apply(const Hover& e) { hover_ = e.at; }

void Canvas::apply(const Wheel& e) {
    // The text under the mouse, else the focused one.
    auto* view = hover_ ? as<ScrollView>(handlerFor(hitTest(*hover_))) : nullptr;
    if (!view) view = as<ScrollView>(selected());
    // A notch away from the player (positive) goes back up the text.
    if (view) view->scrollBy(-e.notches * view->step);
}

void Canvas::apply(const Nav& e) {
    Component* current = selected();
    auto* list = as<Dropdown>(current);
    auto* slider = as<Slider>(current);
    auto* view = as<ScrollView>(current);
    auto step = [&](glm::vec2 direction, int entry, float amount) {
        // An open list moves its choice (its entries hang downwards), a slider its
        // value and a scrolled text its lines.
        if (list && list->expanded && entry != 0) {
            list->value = std::clamp(list->value + entry, 0, int(list->options.size()) - 1);
        } else if (view && entry != 0 &&
                   view->scroll != view->scrolledBy(float(entry) * view->step)) {
            // At either end of the text the focus moves on, so it is never stuck there.
            view->scrollBy(float(entry) * view->step);
        } else if (slider && amount != 0.0f) {
            slider->setValue(slider->value + amount);
        } else {
            moveFocus(direction);
        }
    };
    switch (e.key) {
        case NavKey::Up:
            step({0.0f, 1.0f}, -1, 0.0f);
            break;
        case NavKey::Down:
            step({0.0f, -1.0f}, 1, 0.0f);
            break;
        case NavKey::Left:
            step({-1.0f, 0.0f}, 0, -kSliderStep);
            break;
        case NavKey::Right:
            step({1.0f, 0.0f}, 0, kSliderStep);
            break;
        case NavKey::Press:
            pressSelected();
            break;
        case NavKey::Back:
            goBack();
            break;
    }
}

bool Canvas::pressed(const Component& element) const {
    for (const auto& [pointer, capture] : captures_)
        if (capture.handler.get() == &element) return true;
    return false;
}

bool Canvas::hovered(const Component& element) const {
    return hover_ && handlerFor(hitTest(*hover_)) == &element;
}

}  // namespace engine
