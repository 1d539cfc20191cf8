/*
 * Gives the canvas elements their behaviour: hit tests, button presses, text editing, picking from
 * lists and sliders, scroll bounds and show or hide timing. Geometry is measured from the
 * element's centre with y growing upward. Text fields keep the caret as a byte offset, and two
 * UTF-8 helpers translate between characters and bytes so that edits fall on character boundaries.
 * Transition and CountUp only stamp the time when shown or hidden; their queries compute from that
 * stamp and the `now` passed in, which must come from the same unscaled clock.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/world.h"

namespace engine {

glm::vec2 UiElement::screenPosition() const { return glm::vec2(transform().position()); }

void UiElement::setScreenPosition(glm::vec2 position) {
    glm::vec3 p = transform().position();
    transform().setPosition({position.x, position.y, p.z});
}

// Edges count as inside. With a width of 160 and a reach of 10, points up to 90 pixels from the
// centre hit.
bool UiElement::contains(glm::vec2 point) const {
    glm::vec2 centre = screenPosition();
    return std::fabs(point.x - centre.x) <= size.x * 0.5f + reach.x &&
           std::fabs(point.y - centre.y) <= size.y * 0.5f + reach.y;
}

// Stops at the first error, so methods earlier in the order have already run when a later one
// fails.
std::string Button::press() {
    if (!interactable) return "the button \"" + gameObject().name() + "\" does not take input";
    if (std::string error = call({target, method}); !error.empty()) return error;
    for (const Call& c : then)
        if (std::string error = call(c); !error.empty()) return error;
    return {};
}

std::string Button::call(const Call& c) {
    Component* behaviour = c.target.get();
    if (!behaviour) return "the button \"" + gameObject().name() + "\" is bound to nothing";
    // The name is looked up at each press, so a wrong one shows only as this error text, not when
    // it is bound.
    const MethodInfo* m = behaviour->type().method(c.method);
    if (!m) return "the button \"" + gameObject().name() + "\" names no method " + c.method;
    world().guarded(*behaviour, c.method.c_str(), [&] { m->call(*behaviour); });
    return {};
}

namespace {
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += continuation(c) ? 0 : 1;
    return n;
}

/// Byte offset just past the first `count` characters of `s`.
std::size_t bytesOfCharacters(std::string_view s, std::size_t count) {
    // Each round takes a lead byte and its continuation bytes: for "aé" (3 bytes) and a count of
    // 2, i goes 0, 1, 3. It stops at the end of the text, so resizing to the result never
    // lengthens a string.
    std::size_t i = 0;
    while (i < s.size() && count > 0) {
        ++i;
        while (i < s.size() && continuation(s[i])) ++i;
        --count;
    }
    return i;
}
}  // namespace

void InputField::setText(std::string value) {
    if (characterLimit > 0) value.resize(bytesOfCharacters(value, std::size_t(characterLimit)));
    text = std::move(value);
    caret = text.size();
}

void InputField::insert(std::string_view typed) {
    std::string clean;
    // The unsigned cast keeps the bytes of multi-byte characters, which would be negative where
    // char is signed and fail the 0x20 test.
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F &&
            refused.find(c) == std::string_view::npos)
            clean += c;
    // A caret set from outside may lie past the end or inside a character; inserting there would
    // split it.
    caret = std::min(caret, text.size());
    while (caret > 0 && caret < text.size() && continuation(text[caret])) --caret;
    if (characterLimit > 0) {
        // Compared before subtracting because the sizes are unsigned: a limit of 5 with 7
        // characters present gives 0, not a huge number.
        std::size_t room = std::size_t(characterLimit) > characters(text)
                               ? std::size_t(characterLimit) - characters(text)
                               : 0;
        clean.resize(bytesOfCharacters(clean, room));
    }
    text.insert(caret, clean);
    caret += clean.size();
}

void InputField::moveLeft() {
    caret = std::min(caret, text.size());
    if (caret == 0) return;
    --caret;
    while (caret > 0 && continuation(text[caret])) --caret;
}

void InputField::moveRight() {
    if (caret >= text.size()) {
        caret = text.size();
        return;
    }
    ++caret;
    while (caret < text.size() && continuation(text[caret])) ++caret;
}

void InputField::backspace() {
    // moveLeft finds where the previous character starts, and the bytes it passed over are erased.
    // At the start of the text that span is empty.
    std::size_t to = std::min(caret, text.size());
    moveLeft();
    text.erase(caret, to - caret);
}

void InputField::deleteForward() {
    // moveRight serves only to find the end of the next character; the caret then goes back to
    // where it was.
    std::size_t from = std::min(caret, text.size());
    moveRight();
    text.erase(from, caret - from);
    caret = from;
}

void InputField::home() { caret = 0; }
void InputField::end() { caret = text.size(); }

std::string InputField::displayText() const {
    return password ? std::string(characters(text), '*') : text;
}

std::size_t InputField::caretCharacters() const {
    return characters(std::string_view(text).substr(0, std::min(caret, text.size())));
}

bool Dropdown::select(int index) {
    // A refused index leaves both the value and the open list as they were.
    if (index < 0 || index >= int(options.size())) return false;
    value = index;
    expanded = false;
    return true;
}

bool Dropdown::choose(int index) {
    if (!select(index)) return false;
    ++choices;
    return true;
}

glm::vec2 Dropdown::optionCentre(int index) const {
    glm::vec2 c = screenPosition();
    // The box itself takes the first row, hence the + 1: centred at y 300 and 40 high, entry 0 is
    // centred at 260.
    return {c.x, c.y - size.y * float(index + 1)};
}

int Dropdown::optionAt(glm::vec2 p) const {
    glm::vec2 c = screenPosition();
    if (std::fabs(p.x - c.x) > size.x * 0.5f || size.y <= 0.0f) return -1;
    // Entry i spans from (c.y - size.y/2 - (i+1) size.y) up to (c.y - size.y/2 - i size.y).
    float below = (c.y - size.y * 0.5f) - p.y;
    // Must come before the cast, which rounds toward zero and would turn a point just above the
    // list into entry 0.
    if (below < 0.0f) return -1;
    // For a box at y 300 and 40 high, the list starts at 280; a point at 230 is 50 below, and 50 /
    // 40 gives entry 1.
    int i = int(below / size.y);
    return i < int(options.size()) ? i : -1;
}

int measureTextHeight(const World& world, const std::string& text, int pixelSize, int wrapWidth) {
    if (Presenter* presenter = world.presenter())
        if (int height = presenter->textHeight(text, pixelSize, wrapWidth); height >= 0)
            return height;
    // About half an em a character, and a line of 1.2 em, for DejaVu Sans.
    double perLine = wrapWidth > 0 ? std::max(1.0, wrapWidth / (0.55 * pixelSize)) : 1e9;
    int lines = 0;
    std::size_t start = 0;
    // Each stretch between newlines wraps by itself and takes at least one line, so blank lines
    // count. At size 20 and width 220 about 20 characters fit, so 45 take 3 lines, 72 pixels high.
    for (;;) {
        std::size_t end = text.find('\n', start);
        std::size_t length = characters(std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        lines += std::max(1, int(std::ceil(double(length) / perLine)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return int(std::ceil(lines * pixelSize * 1.2));
}

float ScrollView::maxScroll() const {
    const Text* label = getComponent<Text>();
    if (!label || label->text.empty()) return 0.0f;
    // Wraps at the label's width, but the visible height below is this element's own, so the two
    // sizes have to agree.
    int height = measureTextHeight(world(), label->text, label->fontSize, int(label->size.x));
    return std::max(0.0f, float(height) - size.y);
}

float ScrollView::scrolledBy(float pixels) const {
    return std::clamp(scroll + pixels, 0.0f, maxScroll());
}

// NaN is caught first because clamp would pass it through.
void Slider::setValue(float v) { value = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void Slider::setFromScreen(glm::vec2 p) {
    if (size.x <= 0.0f) return;
    // Measured from the left edge: centre 400, width 200 and x 350 give 50 / 200 = 0.25.
    setValue((p.x - (screenPosition().x - size.x * 0.5f)) / size.x);
}

namespace {
/// Fast at first, settling into place.
float easeOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Halfway through the time, 1 - 0.5 cubed is already 0.875.
    return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
}
}  // namespace

void Transition::onEnable() {
    shownAt = world().time().unscaledTime;
    shownFrame_ = world().frame();
    // Showing again cancels a fade out still under way.
    hiddenAt = -1.0;
}

void Transition::onDisable() {
    // A panel hidden in the frame it was made (as a scene builds its panels) was
    // never seen, so it has nothing to fade out of.
    hiddenAt = world().frame() == shownFrame_ ? -1.0 : world().time().unscaledTime;
}

float Transition::in(double now, float seconds) const {
    // Without a duration or a showing, the element counts as fully in place.
    if (seconds <= 0.0f || shownAt < 0.0) return 1.0f;
    return easeOut(float((now - shownAt) / double(seconds)));
}

float Transition::out(double now, float seconds) const {
    if (seconds <= 0.0f || hiddenAt < 0.0) return 0.0f;
    return 1.0f - std::clamp(float((now - hiddenAt) / double(seconds)), 0.0f, 1.0f);
}

void CountUp::onEnable() { shownAt = world().time().unscaledTime; }

std::string CountUp::shown(const std::string& text, double now, float seconds) const {
    std::size_t begin = text.find_first_of("0123456789");
    if (begin == std::string::npos || shownAt < 0.0 || seconds <= 0.0f) return text;
    std::size_t end = text.find_first_not_of("0123456789", begin);
    if (end == std::string::npos) end = text.size();
    // Long runs of digits are not a score; they show as they are.
    if (end - begin > 12) return text;
    // At most 12 digits get here, so the double holds the number exactly and the cast below cannot
    // overflow. "Score 250" at half time shows 250 * 0.875 rounded down, "Score 218".
    double whole = std::stod(text.substr(begin, end - begin));
    double part = easeOut(float((now - shownAt) / double(seconds)));
    auto counted = static_cast<long long>(std::floor(whole * part));
    return text.substr(0, begin) + std::to_string(counted) + text.substr(end);
}

}  // namespace engine
