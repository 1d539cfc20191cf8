// "Menu": the main menu with its options, credits, leaderboard and sign-out panels.
#include <fmt/format.h>

#include "content/server_command.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "ui/hud.h"
#include "ui/option_marks.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using menu::button;
using menu::label;

constexpr glm::vec2 kMainButton{260.0f, 44.0f};
constexpr glm::vec2 kSmallButton{150.0f, 36.0f};
constexpr glm::vec2 kPanelButton{170.0f, 40.0f};

/// The main column, top to bottom: object, label, method.
struct Entry {
    const char* object;
    const char* text;
    const char* method;
};
constexpr Entry kMainColumn[] = {
    {"PlayButton", "Play", "Retry"},
    {"CharactersButton", "Characters", "CharSel"},
    {"HowToPlayButton", "How to play", "Instruct"},
    {"LeaderboardButton", "Leaderboard", "DownloadLeaderboard"},
    {"OptionsButton", "Options", "OptionsOn"},
};
/// The row along the bottom, left to right.
constexpr Entry kBottomRow[] = {
    {"InformationButton", "Information", "Information"},
    {"CreditsButton", "Credits", "CreditsOn"},
    {"SignOutButton", "Sign out", "logOut"},
    {"QuitButton", "Quit", "Quit"},
};

// Paragraphs only: the panels wrap the lines.
constexpr const char* kCredits =
    "VARNHOLT, a side-view arcade shooter for one player, or two on one device.\n\n"
    "Design, code, pictures and sound: the Varnholt team. The ninth character's "
    "soundtrack is played by the game itself.\n\n"
    "Type: DejaVu Sans, with Droid Sans Fallback, Nanum Gothic and Symbola for names. Built on "
    "SDL2, SDL_ttf, Bullet, libcurl, GLM, libmpg123, stb, fmt "
    "and CLI11; the server on Boost.Beast, OpenSSL, SQLite, libpq, libsodium and LAME.\n\n"
    "Thank you for playing. Hold the line!";

constexpr const char* kTerms =
    "Varnholt is free to play. To keep the online leaderboard, the game's server stores "
    "your account name, your e-mail address, your best scores and the character you "
    "played them with.\n\n"
    "Signing out forgets the account on this device; your best score stays here. Scores "
    "that reach the server other than from the game may be removed.";

void mainScreen(engine::World& w, SceneRemover& c) {
    menu::title(w, "VARNHOLT", {400.0f, 415.0f}, 64);
    label(w, "Tagline", "Hold the line.", {400.0f, 368.0f}, 18, {400.0f, 26.0f}, nullptr,
          menu::kMuted);
    label(w, "SignedInAs", "Signed in as", {20.0f + 90.0f, 462.0f}, 14, {180.0f, 20.0f}, nullptr,
          menu::kMuted, engine::Text::Align::Left);
    c.nameText = &label(w, "NameText", "", {20.0f + 90.0f, 442.0f}, 18, {180.0f, 24.0f}, nullptr,
                        menu::kInk, engine::Text::Align::Left);

    float y = 315.0f;
    for (const Entry& e : kMainColumn) {
        bool main = std::string(e.method) == "Retry";
        button(w, e.object, e.text, {400.0f, y}, kMainButton, c, e.method, nullptr,
               main ? menu::kAccent : menu::kPlain)
            .isDefault = main;
        y -= 52.0f;
    }
    float x = 130.0f;
    for (const Entry& e : kBottomRow) {
        button(w, e.object, e.text, {x, 34.0f}, kSmallButton, c, e.method);
        x += 180.0f;
    }
}

engine::GameObject& optionsPanel(engine::World& w, SceneRemover& c,
                                 const std::vector<std::string>& musicGroups) {
    auto& p = menu::panel(w, "Options", "Options", {660.0f, 420.0f});
    // The sliders' own values, shown until the record's arrive.
    c.soundEf = &menu::slider(w, "SoundEffects", "Sound effects", {480.0f, 362.0f}, &p);
    c.soundEf->value = 1.0f;
    c.music = &menu::slider(w, "MusicVolume", "Music volume", {480.0f, 322.0f}, &p);
    c.music->value = 0.7f;

    auto& selector = w.createObject("MusicSelector", &p);
    label(w, "MusicPreference Label", "Music", {240.0f, 280.0f}, 18, {180.0f, 28.0f}, &selector,
          menu::kInk, engine::Text::Align::Right);
    auto& list = w.createObject("MusicPreference", &selector).addComponent<engine::Dropdown>();
    list.options = musicGroups;
    list.size = {280.0f, 30.0f};
    list.setScreenPosition({480.0f, 280.0f});
    c.musicSelector = &selector;
    c.musicPreference = &list;

    label(w, "Quality Label", "Quality", {240.0f, 234.0f}, 18, {180.0f, 28.0f}, &p, menu::kInk,
          engine::Text::Align::Right);
    auto& marks = p.addComponent<OptionMarks>();
    marks.controller = &c;
    const char* qualities[] = {"Low", "Medium", "High", "Best"};
    for (int k = 0; k < 4; ++k)
        marks.quality[std::size_t(k)] =
            &button(w, fmt::format("Q{}", k + 1), qualities[k], {382.0f + 84.0f * float(k), 234.0f},
                    {78.0f, 32.0f}, c, fmt::format("Q{}", k + 1), &p);

    label(w, "PlayerName Label", "Name on the board", {240.0f, 190.0f}, 18, {180.0f, 28.0f}, &p,
          menu::kInk, engine::Text::Align::Right);
    auto& name = w.createObject("PlayerName", &p);
    auto& field = name.addComponent<engine::InputField>();
    field.size = {280.0f, 30.0f};
    field.characterLimit = 10;
    // The board's lists are joined with "*": a name with one would never be sent.
    field.refused = "*";
    field.setScreenPosition({480.0f, 190.0f});
    name.addComponent<userName>();

    marks.controllerSwitch = &button(w, "ControllerButton", "Game controller: off",
                                     {300.0f, 136.0f}, {240.0f, 38.0f}, c, "Controller", &p);
    button(w, "TermsButton", "Terms of use", {540.0f, 136.0f}, {180.0f, 38.0f}, c, "Q6", &p);
    button(w, "OptionsClose", "Close", {400.0f, 70.0f}, kPanelButton, c, "OptionsOff", &p,
           menu::kAccent)
        .isCancel = true;
    return p;
}

engine::GameObject& textPanel(engine::World& w, const std::string& name, const std::string& heading,
                              const std::string& text, glm::vec2 size) {
    auto& p = menu::panel(w, name, heading, size);
    glm::vec2 box{size.x - 60.0f, size.y - 130.0f};
    auto& body = label(w, name + "Text", text, {400.0f, 240.0f + 5.0f}, 16, box, &p, menu::kInk,
                       engine::Text::Align::Left);
    auto& view = body.gameObject().addComponent<engine::ScrollView>();
    view.size = box;
    return p;
}

/// The centre of the leaderboard's table, between the panel's title and buttons.
constexpr glm::vec2 kLeaderboardTable{400.0f, 255.0f};

engine::GameObject& leaderboardPanel(engine::World& w, SceneRemover& c) {
    auto& p = menu::panel(w, "Leaderboard", "Leaderboard", {600.0f, 400.0f});
    addLeaderboardTable(w, p, kLeaderboardTable);
    button(w, "UploadLeaderboard", "Upload last score", {300.0f, 80.0f}, {200.0f, 40.0f}, c,
           "UploadLeaderboard", &p);
    button(w, "LeaderboardClose", "Close", {510.0f, 80.0f}, kPanelButton, c, "leaderOff", &p,
           menu::kAccent)
        .isCancel = true;
    return p;
}

engine::GameObject& signOutPanel(engine::World& w, SceneRemover& c) {
    auto& p = menu::panel(w, "SignOut", "Sign out?", {560.0f, 260.0f});
    label(w, "SignOutText",
          "This forgets your account on this device and closes the game. Your best score stays "
          "here; sign in again to play online.",
          {400.0f, 250.0f}, 17, {480.0f, 80.0f}, &p);
    button(w, "DeleteData", "Sign out and quit", {300.0f, 165.0f}, {200.0f, 40.0f}, c, "deleteData",
           &p);
    button(w, "SignOutCancel", "Stay", {510.0f, 165.0f}, kPanelButton, c, "logOutCancel", &p,
           menu::kAccent)
        .isCancel = true;
    return p;
}

// An advertisement on the rooftops to the right of the main column.
constexpr int kBannerPlace = 1;
constexpr glm::vec3 kBannerAt{5.65f, -2.1f, 0.5f};
constexpr glm::vec2 kBannerSize{4.4f, 1.1f};

void buildMenu(engine::World& w) {
    menu::backdrop(w);
    banner(w, "Banner", kBannerPlace, kBannerAt, kBannerSize);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::Menu);
    mainScreen(w, c);
    c.options = &optionsPanel(w, c, menuMusicGroups());
    auto& terms = textPanel(w, "Terms", "Terms of use", kTerms, {620.0f, 340.0f});
    button(w, "TermsClose", "Close", {400.0f, 100.0f}, kPanelButton, c, "Q5", &terms, menu::kAccent)
        .isCancel = true;
    c.terms = &terms;
    auto& credits = textPanel(w, "Credits", "Credits", kCredits, {640.0f, 400.0f});
    button(w, "CreditsClose", "Close", {400.0f, 70.0f}, kPanelButton, c, "CreditsOff", &credits,
           menu::kAccent)
        .isCancel = true;
    c.credits = &credits;
    c.leaderList = &leaderboardPanel(w, c);
    c.signOut = &signOutPanel(w, c);
    addAccountChecks(w);
}

}  // namespace

const std::vector<std::string>& menuMusicGroups() {
    // The same indexes as the preference numbers: "0" all tracks, "1" to "4" a group of five.
    static const std::vector<std::string> groups = {"All twenty tracks", "Calm (tracks 1-5)",
                                                    "Drive (tracks 6-10)", "Dusk (tracks 11-15)",
                                                    "Chip (tracks 16-20)"};
    return groups;
}

void registerMenuScene(engine::World& world) { world.registerScene("Menu", buildMenu); }

}  // namespace game
