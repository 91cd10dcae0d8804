// All game sound goes through here: background music, one-shot effects,
// looping effects kept by file name (one loop per name), and pausing when the
// app goes to the background. Names are content file names compared exactly.
//
// One instance, made on first use, never destroyed. Main thread only.
#pragma once

#include <string>
#include <vector>

class GameSoundManager {
public:
    static GameSoundManager* getInstance();

    virtual bool getIsPauseSound() { return isPauseSound_; }
    virtual void setIsPauseSound(bool pause) { isPauseSound_ = pause; }

    void playEffect(const char* name);
    void playBgSound(const char* name);
    // Starts `name` looping unless it is already listed.
    void playLoopEffect(const char* name);
    // Stops the listed loop `name` (paused or not); nothing when unlisted.
    void stopLoopEffect(const char* name);
    // Empties the loop lists and stops every effect; music goes on.
    void stopAllEffect();

    void DidEnterBackground();
    void WillEnterForeground();

    // The listed loops, in start order (names and ids stay paired by index).
    const std::vector<std::string>& getLoopNames() const { return loopNames_; }
    const std::vector<unsigned>& getLoopIds() const { return loopIds_; }

private:
    GameSoundManager() = default;
    ~GameSoundManager() = default;

    bool isPauseSound_ = false;
    std::vector<std::string> loopNames_;
    std::vector<unsigned> loopIds_;
};
