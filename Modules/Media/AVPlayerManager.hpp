#pragma once
// The process-wide registry of the live detail screen's players: playing one pauses every other
// registered player first, and a gate keeps every player still while the detail screen is hidden or
// covered by a splash ad. Main thread only.

#include <vector>

#include "AVFoundation/AVPlayer.hpp"

class AVPlayerManager {
public:
    static AVPlayerManager& shareManager();

    // Registered players, no duplicates, in order of registration; held strongly until removeAllPlayers.
    std::vector<AVPlayerPtr> playerArray;
    // The gate: while true, play and replay do nothing.
    bool isPause = false;

    void play(const AVPlayerPtr& player);
    // Pauses the player only when it is registered.
    void pause(const AVPlayerPtr& player);
    // Pauses every registered player, whatever the gate says.
    void pauseAll();
    // A registered player restarts from zero, an unregistered one is registered and plays from where it
    // stands.
    void replay(const AVPlayerPtr& player);
    // Empties the registry without pausing anyone.
    void removeAllPlayers();
    // YES (appear) opens the gate, NO closes it.
    void avplayerAppearOrDis(bool appear);
    // Sets the shared audio session's category to "playback" and activates it. The session keeps both
    // for whoever asks; players sound the same whatever the category.
    static void setAudioMode();

private:
    bool isRegistered(const AVPlayerPtr& player) const;
};
