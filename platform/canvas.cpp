/*
 * Turns queued pointer, text and key events into actions on UI elements. Input only joins a queue;
 * `dispatch` adds what the touches stand for and then applies everything in order. A press looks
 * for a control from the hit element upwards and captures it under the pointer's number, so later
 * moves and the release go to that control, whatever lies beneath the pointer by then. Focus is
 * separate from capture: one field receives the typed text and editing keys. Both are held weakly,
 * since an element can disappear between two events.
 */
#include "platform/canvas.h"

#include <algorithm>

namespace engine {

void Canvas::pointerDown(int pointer, glm::vec2 at) { queue_.push_back(Down{pointer, at}); }
void Canvas::pointerMove(int pointer, glm::vec2 at) { queue_.push_back(Move{pointer, at}); }
void Canvas::pointerUp(int pointer, glm::vec2 at) { queue_.push_back(Up{pointer, at}); }
void Canvas::textInput(std::string typed) { queue_.push_back(Typed{std::move(typed)}); }
void Canvas::editKey(EditKey key) { queue_.push_back(Key{key}); }

void Canvas::dispatch() {
    // Must come before the flush for a touch to act in its own frame. Its events join the queue
    // behind those already waiting.
    if (touchesPress_) followTouches(world_.input().touches());
    flush();
}

void Canvas::flush() {
    // A handler may queue more (it may not, today), so take the batch first.
    std::vector<Event> batch;
    batch.swap(queue_);
    for (const Event& e : batch) std::visit([this](const auto& ev) { apply(ev); }, e);
}

// Compares the touches with those of the last call. A finger first seen at (10, 10) queues a
// press, at (12, 10) a move, and when it ends a release; one that rests queues nothing.
void Canvas::followTouches(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        bool known = followed_.count(t.fingerId) > 0;
        bool over = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (!known) pointerDown(t.fingerId, t.position);
        if (over) {
            pointerUp(t.fingerId, t.position);
            followed_.erase(t.fingerId);
            // Skips the recording below, which would put the finished touch back in the map: a new
            // touch with the same id would then count as known and not press.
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
}

std::vector<UiElement*> Canvas::elements(const World& world) {
    std::vector<const GameObject*> roots;
    world.forEachObject([&](const GameObject& o) {
        if (!o.parent() && o.activeInHierarchy() && !o.isTemplate() && !o.pendingDestroy())
            roots.push_back(&o);
    });
    // Sorting by `seq` makes the order independent of how the world walks its objects.
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->seq() < b->seq(); });
    std::vector<UiElement*> out;
    auto visit = [&](auto& self, const GameObject& o) -> void {
        // An inactive or dying object cuts off its whole subtree, not just its own elements.
        if (!o.activeInHierarchy() || o.pendingDestroy()) return;
        for (const auto& c : o.components())
            if (c->isLive() && c->type().isA(UiElement::staticType()))
                out.push_back(static_cast<UiElement*>(c.get()));
        for (const GameObject* child : o.children()) self(self, *child);
    };
    for (const GameObject* r : roots) visit(visit, *r);
    // Overlays go last, so they lie on top, with the order inside both groups kept: A, B
    // (overlay), C becomes A, C, B.
    std::stable_partition(out.begin(), out.end(), [](const UiElement* e) { return !e->overlay; });
    return out;
}

UiElement* Canvas::hitTest(glm::vec2 at) const {
    auto all = elements(world_);
    // Walks from the top of the drawing down. An element with `raycastTarget` off lets the pointer
    // through to whatever lies below it.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->contains(at)) return *it;
    return nullptr;
}

namespace {
/// The element that acts on a press: the hit element's own control, else the
/// nearest one up the hierarchy (a button's label passes the press to the button).
Component* handlerFor(UiElement* hit) {
    // Controls that are not live are passed over, so the search can go on to a parent. On one
    // object the first match in component order wins.
    for (GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (!c->isLive()) continue;
            const TypeInfo& t = c->type();
            if (t.isA(Button::staticType()) || t.isA(InputField::staticType()) ||
                t.isA(Dropdown::staticType()) || t.isA(Slider::staticType()) ||
                t.isA(Draggable::staticType()))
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

// Runs through the whole list without stopping, so if several are expanded the topmost one is
// returned.
Dropdown* Canvas::openDropdown() const {
    Dropdown* open = nullptr;
    for (UiElement* e : elements(world_))
        if (auto* d = as<Dropdown>(e); d && d->expanded) open = d;
    return open;
}

void Canvas::setFocus(InputField* field) {
    InputField* old = focus_.get();
    // Pressing the field that already has focus must not reach `end()` again.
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
            open->select(option);
        else
            open->expanded = false;
        // Nothing is captured and focus stays as it was, so the release of this press finds no
        // capture and does nothing.
        return;
    }
    Component* handler = handlerFor(hitTest(e.at));
    // Comes before the null check so that a press on empty space, or on any control but an input
    // field, also takes the focus away.
    setFocus(as<InputField>(handler));
    if (!handler) return;
    Capture capture{handler, {0.0f, 0.0f}};
    if (auto* d = as<Dropdown>(handler)) {
        d->expanded = !d->options.empty();
        return;
    }
    if (auto* s = as<Slider>(handler)) s->setFromScreen(e.at);
    // Leaving before the capture means a disabled button neither looks pressed nor clicks on
    // release.
    if (auto* b = as<Button>(handler); b && !b->interactable) return;
    if (auto* drag = as<Draggable>(handler)) {
        auto* image = drag->getComponent<UiElement>();
        if (!image) return;
        drag->dragging = true;
        drag->rest = image->screenPosition();
        // Remembers where the element was gripped, so it does not jump to the pointer: a press at
        // (105, 52) on an element at (100, 50) gives (5, 2).
        capture.grab = e.at - drag->rest;
    }
    captures_[e.pointer] = capture;
}

void Canvas::apply(const Move& e) {
    auto it = captures_.find(e.pointer);
    if (it == captures_.end()) return;
    Component* handler = it->second.handler.get();
    if (auto* s = as<Slider>(handler); s && s->isLive()) s->setFromScreen(e.at);
    if (auto* drag = as<Draggable>(handler); drag && drag->isLive()) {
        if (auto* image = drag->getComponent<UiElement>()) {
            // The offset is measured from the rest position, not the last move, so clamping does
            // not build up error. With rest (100, 50), grab (5, 2) and a range of 20, a pointer at
            // (135, 52) asks for 30 across, gets 20, and the element lands at (120, 50).
            glm::vec2 offset =
                glm::clamp(e.at - it->second.grab - drag->rest, -drag->range, drag->range);
            image->setScreenPosition(drag->rest + offset);
        }
    }
}

void Canvas::apply(const Up& e) {
    auto it = captures_.find(e.pointer);
    if (it == captures_.end()) return;
    Capture capture = it->second;
    // The capture goes before the handler acts, so `pressed` no longer counts this pointer while
    // the button's method runs, and a dead handler leaves no entry behind.
    captures_.erase(it);
    Component* handler = capture.handler.get();
    if (!handler || !handler->isLive()) return;
    // A click is a press and a release on the same button, as players expect:
    // sliding off before lifting cancels it.
    if (auto* b = as<Button>(handler); b && b->interactable && b->contains(e.at)) {
        std::string error = b->press();
        if (!error.empty()) world_.log().error(error);
    }
    if (auto* drag = as<Draggable>(handler)) {
        drag->dragging = false;
        if (auto* image = drag->getComponent<UiElement>(); image && drag->returnOnRelease)
            image->setScreenPosition(drag->rest);
    }
}

void Canvas::apply(const Typed& e) {
    if (InputField* f = focus_.get(); f && f->isLive()) f->insert(e.text);
}

void Canvas::moveFocus(int step) {
    std::vector<InputField*> fields;
    for (UiElement* e : elements(world_))
        if (auto* field = dynamic_cast<InputField*>(e)) fields.push_back(field);
    if (fields.empty()) return;
    // With no focus, or a focused field that is no longer listed, this finds the end: Tab then
    // starts at the first field and Shift+Tab at the last.
    auto at = std::find(fields.begin(), fields.end(), focus_.get());
    std::ptrdiff_t n = std::ptrdiff_t(fields.size());
    // Adding `n` keeps the remainder from going negative: with three fields, stepping back from
    // index 0 gives (0 - 1 + 3) % 3 = 2.
    std::ptrdiff_t next =
        at == fields.end() ? (step > 0 ? 0 : n - 1) : ((at - fields.begin()) + step + n) % n;
    setFocus(fields[std::size_t(next)]);
}

void Canvas::pressDefault() {
    for (UiElement* e : elements(world_)) {
        auto* b = dynamic_cast<Button*>(e);
        // A disabled default button is passed over, and the next one in drawing order gets its
        // chance.
        if (!b || !b->isDefault || !b->interactable) continue;
        std::string error = b->press();
        if (!error.empty()) world_.log().error(error);
        return;
    }
}

void Canvas::apply(const Key& e) {
    // Moving between fields and the main button work with or without a focused field.
    if (e.key == EditKey::Tab || e.key == EditKey::BackTab) {
        moveFocus(e.key == EditKey::Tab ? 1 : -1);
        return;
    }
    if (e.key == EditKey::Enter) {
        // Focus is dropped first, so the button's method already runs with no field focused.
        setFocus(nullptr);
        pressDefault();
        return;
    }
    InputField* f = focus_.get();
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

// Several pointers can hold elements at once, so all captures are searched. Sliding off does not
// end the hold; only the release, or a new capture by the same pointer, does.
bool Canvas::pressed(const Component& element) const {
    for (const auto& [pointer, capture] : captures_)
        if (capture.handler.get() == &element) return true;
    return false;
}

}  // namespace engine
