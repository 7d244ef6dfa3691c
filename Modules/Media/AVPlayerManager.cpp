/*
 * Starts one player at a time: play and replay first pause the whole registry, then start the
 * player they were given. Both turn back on a null player or a closed gate before touching
 * anything, so players already running keep going. Membership goes by shared pointer identity, and
 * all state sits in the one instance from shareManager.
 */
#include "Media/AVPlayerManager.hpp"

#include <algorithm>

#include "AVFoundation/AVAudioSession.hpp"

AVPlayerManager& AVPlayerManager::shareManager() {
    static AVPlayerManager* manager = new AVPlayerManager();
    return *manager;
}

bool AVPlayerManager::isRegistered(const AVPlayerPtr& player) const {
    return std::find(playerArray.begin(), playerArray.end(), player) != playerArray.end();
}

void AVPlayerManager::play(const AVPlayerPtr& player) {
    if (!player || isPause) return;
    pauseAll();
    if (!isRegistered(player)) playerArray.push_back(player);
    player->play();
}

void AVPlayerManager::pause(const AVPlayerPtr& player) {
    if (player && isRegistered(player)) player->pause();
}

void AVPlayerManager::pauseAll() {
    // A copy: a pause may lead an observer back into the registry.
    const auto players = playerArray;
    for (const auto& player : players) player->pause();
}

void AVPlayerManager::replay(const AVPlayerPtr& player) {
    if (!player || isPause) return;
    pauseAll();
    if (isRegistered(player))
        player->seekToTime(kCMTimeZero);
    else
        playerArray.push_back(player);
    // Pauses the registry once more and finds the player registered by now, so it is not entered
    // twice.
    play(player);
}

void AVPlayerManager::removeAllPlayers() {
    playerArray.clear();
}

void AVPlayerManager::avplayerAppearOrDis(bool appear) {
    isPause = !appear;
}

void AVPlayerManager::setAudioMode() {
    auto& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryPlayback);
    session.setActive(true);
}
