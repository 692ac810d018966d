#pragma once
// What the engine asks of the current level: its collision cells and its list of water
// cells. The level grid installs itself as the source when a level becomes current;
// without a source every cell reads as the all-zero cell and no cell holds water.
#include <cstdint>
#include <span>

// One 16 x 16 pixel cell of a level's 50 x 35 collision grid.
struct LevelCell {
    std::uint8_t flags = 0;   // kCellSolid, kCellLadder, kCellLadderVariant
    std::uint8_t water = 0;   // 0 none, otherwise the water kind
    std::int16_t hazard = 0;  // damage of touching the cell, 0 none
};

inline constexpr std::uint8_t kCellSolid = 0x1;
inline constexpr std::uint8_t kCellLadder = 0x2;
inline constexpr std::uint8_t kCellLadderVariant = 0x4;

inline constexpr int kGridColumns = 50;
inline constexpr int kGridRows = 35;

// One entry of a level's list of cells whose water is not 0, in row-major order.
struct WaterCell {
    std::uint16_t cellIndex = 0;  // row x 50 + column
    std::uint16_t water = 0;
};

class LevelCellSource {
public:
    virtual ~LevelCellSource() = default;
    // The cell at (row, column); the all-zero cell outside the 35 x 50 grid.
    virtual LevelCell GetCell(int row, int column) const = 0;
    // The water cells of this level's own grid.
    virtual std::span<const WaterCell> WaterCells() const = 0;
};

// The current level's cells; none clears the source. The source must outlive its use.
void SetCurrentLevelCells(const LevelCellSource* source);
const LevelCellSource* CurrentLevelCells();
