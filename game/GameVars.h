#pragma once

#include <cstdint>

namespace morvane {

// What the game is doing: waiting for "Iniciar", moving a tank across, or about
// to send the next tank.
enum class GamePhase : uint8_t { Idle = 0, Running = 1, NewTank = 2 };

// The game's variables, at their exact widths. GameState and ShellY are single
// bytes (the shell's climb wraps modulo 256); the rest are 32-bit signed.
struct GameVars {
    GamePhase GameState = GamePhase::Idle;
    uint8_t ShellY = 0; // 0: no shell in flight
    int32_t ShellX = 0;
    int32_t ShellSpeed = 0;
    int32_t TankX = 0;
    int32_t TankY = 0;
    int32_t Ammo = 0;
    int32_t TankCount = 0;
    int32_t Kills = 0;
    int32_t ExplosionFrame = 0; // 0 intact, 1..7 next frame to draw, 8 over
};

} // namespace morvane
