// ZAnimePlayer: the player of one cell's animation script. The cell control
// holds one per cell (null until the cell gets an animation).
#pragma once

class ZAnimePlayer {
public:
    virtual ~ZAnimePlayer() = default;
};
