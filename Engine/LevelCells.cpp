/*
 * Holds one borrowed pointer to the current level's cells, null until set.
 */
#include "Engine/LevelCells.h"

namespace {

const LevelCellSource* currentSource = nullptr;

}  // namespace

void SetCurrentLevelCells(const LevelCellSource* source) {
    currentSource = source;
}

const LevelCellSource* CurrentLevelCells() {
    return currentSource;
}
