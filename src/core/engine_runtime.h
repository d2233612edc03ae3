// EngineRuntime: the runtime values that every subsystem reads (frame timing,
// input of the frame, game and display geometry, refresh rate). Each field is
// written by the capability that owns it; any code may read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tsuzuri {

struct EngineRuntime {
    std::int32_t frameStartTime = 0;
    std::int32_t frameCounter = 0;
    std::int32_t catchUpSteps = 0;      // extra 16 ms steps, 0 to 20
    std::int32_t mouseButtons = 0;      // 1 left, 2 right, 4 middle
    std::int32_t mouseX = 0;            // game coordinates
    std::int32_t mouseY = 0;
    std::int32_t wheelDelta = 0;        // notches, positive away from the player
    std::int32_t rawMouseX = 0;         // display coordinates
    std::int32_t rawMouseY = 0;
    std::int32_t shiftHeld = 0;
    std::int32_t ctrlHeld = 0;
    std::int32_t gameWidth = 0;         // from the configuration, fixed after start-up
    std::int32_t gameHeight = 0;
    std::int32_t displayWidth = 0;      // the graphics mode in full screen and maximised mode
    std::int32_t displayHeight = 0;
    std::int32_t colorBits = 32;
    std::int32_t letterboxX = 0;        // offset of the game area inside the display
    std::int32_t letterboxY = 0;
    std::int32_t quitRequested = 0;
    std::int32_t namesDiffer = 0;       // the player names differ from the defaults
    double windowExtendRate = 1.0;      // scale of the game screen in the window
    std::int32_t refreshRate = 60;
    std::int32_t pacingClass = 2;
    std::int32_t bgmStreamState = 0;    // 0 stopped, 1 playing, 2 paused
    std::int32_t movieEnded = 0;
    std::int32_t rollStepsScript = 0;
    std::vector<std::string> fontNames;  // installed Japanese fonts (Shift-JIS)
    // The music loop positions are GameConfig::bgmLoopPositions.
};

EngineRuntime& GetEngineRuntime();

}  // namespace tsuzuri
