// "Menu": the main menu with its options, credits, leaderboard and sign-out panels.
#include <fmt/format.h>

#include "content/server_command.h"
#include "platform/render/render.h"
#include "scenes/builders.h"
#include "scenes/menu_look.h"
#include "scenes/scenes.h"
#include "state/persistent_object.h"
#include "state/scene_handler.h"
#include "ui/hud.h"
#include "ui/option_marks.h"
#include "ui/scene_remover.h"

namespace game {

namespace {

using Align = engine::Text::Align;
constexpr float kTarget = kTheme.space.target;

// clang-format off
//                                       name                 text           at            size            method                 tone          key
constexpr ButtonLayout kMainButtons[] = {
    {"PlayButton",        "Play",        {400, 294}, {280, 56},      "Retry",               Tone::Accent, Key::Default},
    {"CharactersButton",  "Characters",  {275, 228}, {230, 48},      "CharSel"},
    {"HowToPlayButton",   "How to play", {525, 228}, {230, 48},      "Instruct"},
    {"LeaderboardButton", "Leaderboard", {275, 168}, {230, 48},      "DownloadLeaderboard"},
    {"OptionsButton",     "Options",     {525, 168}, {230, 48},      "OptionsOn"},
    {"InformationButton", "Information", {130, 51},  {160, kTarget}, "Information"},
    {"CreditsButton",     "Credits",     {310, 51},  {160, kTarget}, "CreditsOn"},
    {"SignOutButton",     "Sign out",    {490, 51},  {160, kTarget}, "logOut"},
    {"QuitButton",        "Quit",        {670, 51},  {160, kTarget}, "Quit"},
};
//                                         name          text             at          size        font                      tone
constexpr LabelLayout kTagline          {"Tagline",    "Hold the line.", {400, 350}, {400, 22},  kTheme.type.caption,      Tone::Muted};
// This line and the name below it share centre and width, so their left-aligned texts both begin
// at 114 - 90 = 24.
constexpr LabelLayout kSignedInAs       {"SignedInAs", "Signed in as",   {114, 444}, {180, 20},  kTheme.type.minimum,      Tone::Muted, Align::Left};
constexpr LabelLayout kNameText         {"NameText",   "",               {114, 424}, {180, 24},  kTheme.type.body,         Tone::Plain, Align::Left};
constexpr LabelLayout kBestCaption      {"BestScore Label", "Best score", {137, 308}, {200, 20}, kTheme.type.caption,      Tone::Muted};
constexpr LabelLayout kBestScore        {"BestScore",  "0",              {137, 282}, {200, 32},  kTheme.type.heading,      Tone::Accent};
// clang-format on
constexpr glm::vec2 kLogoAt{400, 404};
constexpr float kLogoScale = 0.72f;

// Paragraphs only: the panels wrap the lines.
constexpr const char* kCredits =
    "VARNHOLT, a side-view arcade shooter for one player, or two on one device.\n\n"
    "Design, code, pictures and sound: the Varnholt team. Every picture and sound "
    "is drawn and played by the game itself, the ninth character's soundtrack too.\n\n"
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

// Fills the part of the menu outside the panels. The controller must exist first, since the
// buttons bind to it, and it receives a pointer to the name label, which starts empty.
void mainScreen(engine::World& w, SceneRemover& c) {
    menu::logo(w, kLogoAt, kLogoScale);
    label(w, kTagline);
    label(w, kSignedInAs);
    c.nameText = &label(w, kNameText);
    label(w, kBestCaption);
    auto& best = label(w, kBestScore);
    // The persistent object or its SceneHandler may be absent, and then the label keeps its "0".
    // The score is copied once as the menu is built, so a later change of highScore does not show
    // through this code.
    if (engine::GameObject* persistent = w.find(kPersistentObjectName))
        if (auto* record = persistent->getComponent<SceneHandler>())
            best.text = std::to_string(record->highScore);
    for (const ButtonLayout& b : kMainButtons) button(w, b, c);
}

/// The options panel: the sound and the music on the left, the game on the right.
constexpr menu::PanelLayout kOptions{"Options", "Options", {728, 420}};
// Two columns 330 px wide around 225 and 575 span 60 to 390 and 410 to 740, with 20 px between
// them.
constexpr float kLeft = 225.0f, kRight = 575.0f, kColumn = 330.0f;
// clang-format off
//                                               name             caption               at            width
constexpr menu::ControlLayout kMusicList       {"MusicPreference", "Music",            {kLeft, 320},  kColumn};
// Moving the centre 37 px left and taking 74 px off the width keeps the left edge at 60 and brings
// the right edge in from 390 to 316. The two numbers belong together: the shift is half the cut.
constexpr menu::ControlLayout kSoundSlider     {"SoundEffects",    "Sound effects",    {kLeft - 37, 250}, kColumn - 74};
constexpr menu::ControlLayout kMusicSlider     {"MusicVolume",     "Music volume",     {kLeft - 37, 180}, kColumn - 74};
constexpr menu::ControlLayout kQualityRow      {"Quality",         "Picture quality",  {kRight, 320}, kColumn};
constexpr menu::ControlLayout kPlayerName      {"PlayerName",      "Name on the board", {kRight, 250}, kColumn};
// Used for its caption alone: the button itself is kControllerSwitch, whose position repeats this
// one, so move both together.
constexpr menu::ControlLayout kControllerRow   {"Controller",      "Game controller",  {kRight, 180}, kColumn};
//                                          name              text                  at            size        font                   tone
constexpr LabelLayout kSoundSection       {"Sound Section",  "Sound and music",    {kLeft, 380}, {kColumn, 24}, kTheme.type.subheading, Tone::Accent, Align::Left};
constexpr LabelLayout kGameSection        {"Game Section",   "Game",               {kRight, 380}, {kColumn, 24}, kTheme.type.subheading, Tone::Accent, Align::Left};
//                                          name                text                   at           size             method        tone          key
constexpr ButtonLayout kControllerSwitch  {"ControllerButton", "Game controller: off", {kRight, 180}, {kColumn, kTarget}, "Controller"};
constexpr ButtonLayout kTermsButton       {"TermsButton",      "Terms of use",         {260, 86},   {220, kTarget},  "Q6"};
// Each panel of this menu has one button with Key::Cancel, and the main screen has none. A second
// one in the same panel would make it unclear which button the key means.
constexpr ButtonLayout kOptionsClose      {"OptionsClose",     "Close",                {540, 86},   {220, kTarget},  "OptionsOff", Tone::Accent, Key::Cancel};
// clang-format on

engine::GameObject& optionsPanel(engine::World& w, SceneRemover& c,
                                 const std::vector<std::string>& musicGroups) {
    // The controls take p as their parent, directly or through the selector, so switching p on or
    // off covers them together. Pointers to those needed later go to the controller or to the
    // OptionMarks component.
    auto& p = menu::panel(w, kOptions);
    label(w, kSoundSection, &p);
    label(w, kGameSection, &p);

    // The dropdown gets a parent of its own, and the controller holds both, so it can switch the
    // selector as a whole or read the dropdown's choice.
    auto& selector = w.createObject("MusicSelector", &p);
    c.musicSelector = &selector;
    // The entries' order matters: an entry's index is the preference number described at
    // menuMusicGroups, so entries may not be sorted or moved.
    c.musicPreference = &menu::dropdown(w, kMusicList, musicGroups, &selector);
    // The sliders' own values, shown until the record's arrive.
    c.soundEf = &menu::slider(w, kSoundSlider, &p);
    c.soundEf->value = 1.0f;
    c.music = &menu::slider(w, kMusicSlider, &p);
    c.music->value = 0.7f;

    menu::caption(w, kQualityRow, &p);
    // The marks live on the panel itself and are filled in stages: the controller and colours
    // here, the four quality buttons in the loop and the controller switch further down.
    auto& marks = p.addComponent<OptionMarks>();
    marks.controller = &c;
    marks.chosenColor = kTheme.colors.accent;
    marks.otherColor = kTheme.colors.plain;
    const char* qualities[] = {"Low", "Medium", "High", "Best"};
    // Four buttons and three gaps fill the column exactly: (330 - 24) / 4 = 76.5 px each.
    constexpr float kGap = 8.0f, kEach = (kColumn - 3 * kGap) / 4;
    for (int k = 0; k < 4; ++k) {
        // One string, "Q1" to "Q4", serves both as the object's name and as the method the button
        // is bound to, so the numbering cannot change without the controller's methods.
        const std::string name = fmt::format("Q{}", k + 1);
        // Starts at the column's left edge, 575 - 165 = 410, and adds half a button to get a
        // centre: 448.25 for the first, then steps of 84.5 up to 701.75, whose right edge is 740.
        const float x = kQualityRow.at.x - kColumn / 2 + kEach / 2 + (kEach + kGap) * float(k);
        marks.quality[std::size_t(k)] = &button(
            w, {name.c_str(), qualities[k], {x, kQualityRow.at.y}, {kEach, kTarget}, name.c_str()},
            c, &p);
    }

    auto& field = menu::field(w, kPlayerName, false, &p);
    field.characterLimit = 10;
    // The board's lists are joined with "*": a name with one would never be sent.
    field.refused = "*";
    field.gameObject().addComponent<userName>();

    menu::caption(w, kControllerRow, &p);
    marks.controllerSwitch = &button(w, kControllerSwitch, c, &p);
    button(w, kTermsButton, c, &p);
    button(w, kOptionsClose, c, &p);
    return p;
}

// The terms open over the options, as large, so that only their own Close shows.
constexpr menu::PanelLayout kTermsPanel{"Terms", "Terms of use", kOptions.size};
constexpr ButtonLayout kTermsClose{"TermsClose", "Close",      {400, 86},  {220, kTarget},
                                   "Q5",         Tone::Accent, Key::Cancel};
constexpr menu::PanelLayout kCreditsPanel{"Credits", "Credits", {680, 420}};
constexpr ButtonLayout kCreditsClose{"CreditsClose", "Close",      {400, 86},  {220, kTarget},
                                     "CreditsOff",   Tone::Accent, Key::Cancel};

/// The centre of the leaderboard's table, between the panel's title and buttons.
constexpr glm::vec2 kLeaderboardTable{400.0f, 252.0f};
constexpr menu::PanelLayout kLeaderboardPanel{"Leaderboard", "Leaderboard", {640, 420}};
// clang-format off
constexpr ButtonLayout kUpload          {"UploadLeaderboard", "Upload last score", {290, 86}, {240, kTarget}, "UploadLeaderboard"};
constexpr ButtonLayout kLeaderboardClose{"LeaderboardClose",  "Close",             {530, 86}, {200, kTarget}, "leaderOff", Tone::Accent, Key::Cancel};
// clang-format on

engine::GameObject& leaderboardPanel(engine::World& w, SceneRemover& c) {
    auto& p = menu::panel(w, kLeaderboardPanel);
    // The header stands at 252 + 95 = 347 and the five rows 36 px apart from 311 down to 167,
    // above the buttons at 86. The returned loader can be dropped here because its labels are
    // already set.
    addLeaderboardTable(w, p, kLeaderboardTable);
    button(w, kUpload, c, &p);
    button(w, kLeaderboardClose, c, &p);
    return p;
}

constexpr menu::PanelLayout kSignOutPanel{"SignOut", "Sign out?", {560, 270}};
// clang-format off
constexpr LabelLayout kSignOutText  {"SignOutText", "This forgets your account on this device and closes the game. "
                                                    "Your best score stays here; sign in again to play online.",
                                                    {400, 256}, {480, 80}, kTheme.type.body};
constexpr ButtonLayout kDeleteData  {"DeleteData",    "Sign out and quit", {290, 166}, {220, kTarget}, "deleteData", Tone::Danger};
// The cancel key goes to Stay, not to the button that signs out; kDeleteData names no key, so it
// has to be chosen on purpose.
constexpr ButtonLayout kSignOutStay {"SignOutCancel", "Stay",              {520, 166}, {180, kTarget}, "logOutCancel", Tone::Accent, Key::Cancel};
// clang-format on

engine::GameObject& signOutPanel(engine::World& w, SceneRemover& c) {
    auto& p = menu::panel(w, kSignOutPanel);
    label(w, kSignOutText, &p);
    button(w, kDeleteData, c, &p);
    button(w, kSignOutStay, c, &p);
    return p;
}

// An advertisement standing on the skyline to the right of Play.
constexpr int kBannerPlace = 1;
// World units, unlike the pixel layouts above: with a width of 4.4 the banner spans x = 3.28 to
// 7.68.
constexpr glm::vec3 kBannerAt{5.48f, 1.04f, 0.5f};
constexpr glm::vec2 kBannerSize{4.4f, 1.1f};

// The controller has to exist before the screen and the panels, because their buttons bind to it;
// the panels' addresses then go back into it so that it can reach each one. Nothing here opens a
// panel.
void buildMenu(engine::World& w) {
    menu::backdrop(w);
    banner(w, "Banner", kBannerPlace, kBannerAt, kBannerSize);
    auto& c = w.createObject("SceneRemover").addComponent<SceneRemover>();
    c.LevelNum = int(Route::Menu);
    mainScreen(w, c);
    c.options = &optionsPanel(w, c, menuMusicGroups());
    // The `panel` member of the result is a reference, so the address taken here is that of the
    // object in the world and outlives the temporary result.
    c.terms = &menu::textPanel(w, kTermsPanel, kTerms, kTermsClose, c).panel;
    c.credits = &menu::textPanel(w, kCreditsPanel, kCredits, kCreditsClose, c).panel;
    c.leaderList = &leaderboardPanel(w, c);
    c.signOut = &signOutPanel(w, c);
    addAccountChecks(w);
}

}  // namespace

// The list is built on the first call and the same one is returned after that, so the reference
// stays good for the rest of the run.
const std::vector<std::string>& menuMusicGroups() {
    // The same indexes as the preference numbers: "0" all tracks, "1" to "4" a group of five.
    static const std::vector<std::string> groups = {"All twenty tracks", "Calm (tracks 1-5)",
                                                    "Drive (tracks 6-10)", "Dusk (tracks 11-15)",
                                                    "Chip (tracks 16-20)"};
    return groups;
}

void registerMenuScene(engine::World& world) {
    world.registerScene("Menu", menu::comingIn(buildMenu));
}

}  // namespace game
