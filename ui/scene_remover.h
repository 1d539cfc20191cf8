#pragma once
/// The scene controller of the menus and the level: the target of their buttons,
/// sliders and lists. Each frame it keeps the state record in step with the
/// scene: the next scene's number, the quality choice, the characters (shown as
/// models and named by a label), the volumes and the music preference. In the
/// level its `currentName` label names player one's character for the
/// leaderboard, and it plays the coin sound when a pickup pays.

#include <memory>

#include "platform/audio/audio.h"
#include "state/scene_handler.h"
#include "state/scene_remover_base.h"

namespace game {

class SceneRemover : public SceneRemoverBase {
    VARNHOLT_COMPONENT(SceneRemover, SceneRemoverBase)
    using Object = engine::Weak<engine::GameObject>;
    using Label = engine::Weak<engine::Text>;

    /// `qualityNum` of a scene that sets no choice of its own: the first frame
    /// takes the record's.
    static constexpr int kQualityFromRecord = -1;

    /// The `Route` that "Loading" takes next; handed to the record every frame.
    int LevelNum = int(Route::Menu);
    int charNum = 1;   ///< player one's character, 1 to 9
    int char2Num = 0;  ///< player two's character, 0 (none) to 9
    /// The quality choice 0 to 3 handed to the record every frame.
    int qualityNum = kQualityFromRecord;
    /// Set where the characters are chosen: the choice goes to the record;
    /// clear elsewhere: the record's choice comes here.
    bool on = false;
    Object char1, char2, char3, char4, char5, char6, char7, char8, char9;
    Object char21, char22, char23, char24, char25, char26, char27, char28, char29;
    Object credits;
    Object options;
    Object terms;
    Object leaderList;
    Object signOut;
    Object musicSelector;  ///< hidden in offline mode
    // `currentName`, the name label of player one's character, stands here in
    // the inspector; the player controllers read it through the base.
    Label char1n, char2n, char3n, char4n, char5n, char6n, char7n, char8n, char9n;
    Label nameText;  ///< the signed-in user's name
    engine::Weak<engine::Dropdown> musicPreference;
    engine::Weak<engine::Slider> soundEf;
    engine::Weak<engine::Slider> music;
    std::shared_ptr<engine::AudioClip> clip;  ///< the coin sound
    Object SceneHandler;                      ///< the persistent object

    static void describe(engine::Describer<SceneRemover>& d);

    /// The first-frame steps: the controls take the record's values.
    void start() override;
    /// The per-frame hand-over between scene and record.
    void update() override;

    /// Saves, routes to "Menu" through "Loading" with time running again.
    void MainMenu();
    /// Saves, routes to "City" through "Loading" with time running again, and
    /// fetches the leaderboard lists afresh.
    void Retry();
    void CharSel();   ///< routes to "Character Selection"
    void Instruct();  ///< routes to "HowToPlay"
    /// Back to the start of the road, saving first.
    void StartingApp();
    void signIn();
    void JoinUs();
    void ForgotPass();
    void Information();
    /// Offline for the rest of the run, by way of the "NoConnection" notice.
    void Offline();
    /// Offline for the rest of the run, here and now.
    void OfflineStatus();
    void Quit();
    void logOut();
    void logOutCancel();
    /// Forgets the account, saves and quits.
    void deleteData();
    void Char1() { charNum = 1; }
    void Char2() { charNum = 2; }
    void Char3() { charNum = 3; }
    void Char4() { charNum = 4; }
    void Char5() { charNum = 5; }
    void Char6() { charNum = 6; }
    void Char7() { charNum = 7; }
    void Char8() { charNum = 8; }
    /// The ninth character, who brings the special soundtrack (once per run).
    void Char9();
    /// Opens the credits; the sixth opening of a run unlocks the hidden extras.
    void CreditsOn();
    void CreditsOff();
    void OptionsOn();
    /// Saves and closes the options.
    void OptionsOff();
    void Q1() { chooseQuality(0); }
    void Q2() { chooseQuality(1); }
    void Q3() { chooseQuality(2); }
    void Q4() { chooseQuality(3); }
    void Q5();  ///< hides the terms
    void Q6();  ///< shows the terms
    /// Switches the game-controller mode on or off.
    void Controller();
    void DownloadLeaderboard();
    void leaderOff();
    /// Hands the last game's score to the leaderboard.
    void UploadLeaderboard();
    /// Plays the coin sound once, over whatever plays, at the sound-effect volume.
    void CoinGet() override;

    /// `char1` … `char9`, `char21` … `char29` and `char1n` … `char9n` by
    /// number (1 to 9), for the scenes that fill them.
    Object& model(int number);
    Object& model2(int number);
    Label& nameLabel(int number);
    engine::Text* characterLabel(int number) override;

private:
    /// The record on the persistent object, found by name while the first
    /// frame has not stored it; null once the object is gone.
    game::SceneHandler* record();
    /// The persistent object, for the buttons: throws MissingReference (which
    /// the callback guard logs) when it is gone.
    engine::GameObject& persistent();
    template <class T>
    T& onPersistent();
    void route(Route route);
    void chooseQuality(int choice);
    static void show(const Object& object, bool shown);

    /// Whether a control's value may go to the record: it holds the record's
    /// value (the first frame put it there) or one the player set since. A scene
    /// default the first frame never replaced stays out of the record, until
    /// the player chooses it.
    struct Copy {
        bool fromRecord = false;
        float seen = 0.0f;   ///< the control's value after the first frame
        unsigned picks = 0;  ///< a list's choices after the first frame
        bool mayWrite(float value, unsigned choices = 0) {
            fromRecord = fromRecord || value != seen || choices != picks;
            return fromRecord;
        }
    };
    Copy soundCopy_, musicCopy_, preferenceCopy_;
};

}  // namespace game
