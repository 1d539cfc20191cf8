/*
 * Gives UI elements their hit area, runs a button's bound method and keeps text, choice and slider
 * value within their limits.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace engine {

glm::vec2 UiElement::screenPosition() const { return glm::vec2(transform().position()); }

void UiElement::setScreenPosition(glm::vec2 position) {
    glm::vec3 p = transform().position();
    transform().setPosition({position.x, position.y, p.z});
}

bool UiElement::contains(glm::vec2 point) const {
    glm::vec2 centre = screenPosition();
    // Edges count as inside: width 100 centred at x 50 covers 0 to 100.
    return std::fabs(point.x - centre.x) <= size.x * 0.5f && std::fabs(point.y - centre.y) <= size.y * 0.5f;
}

// Returns an empty string once the method has been called, else a message that Canvas::press logs.
std::string Button::press() {
    if (!interactable) return "the button \"" + gameObject().name() + "\" does not take input";
    Component* behaviour = target.get();
    if (!behaviour) return "the button \"" + gameObject().name() + "\" is bound to nothing";
    const MethodInfo* m = behaviour->type().method(method);
    if (!m) return "the button \"" + gameObject().name() + "\" names no method " + method;
    world().guarded(*behaviour, method.c_str(), [&] { m->call(*behaviour); });
    return {};
}

void InputField::setText(std::string value) {
    // Zero or less means no limit.
    if (characterLimit > 0 && int(value.size()) > characterLimit) value.resize(std::size_t(characterLimit));
    text = std::move(value);
    caret = text.size();
}

bool Dropdown::select(int index) {
    // A refused index leaves the list as it was.
    if (index < 0 || index >= int(options.size())) return false;
    value = index;
    expanded = false;
    return true;
}

// Callers may step past the ends: 0.95 plus a step of 0.1 is stored as 1.
void Slider::setValue(float v) { value = std::clamp(v, 0.0f, 1.0f); }

}  // namespace engine
