#include "minigames/cookiecrush.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace cookiecrush {

namespace {

// What the board rules keep for a run.
struct Run {
    int previous_kind = 0;
};

Run& run_state() {
    static Run run;
    return run;
}

// The length of the unbroken run of `kind` from `cell` (not counted) in the direction (dc, dr).
int run_length(const Grid& grid, Cell cell, int kind, int dc, int dr) {
    int n = 0;
    for (Cell c{cell.column + dc, cell.row + dr}; Grid::inside(c) && grid.at(c).kind == kind;
         c = {c.column + dc, c.row + dr})
        ++n;
    return n;
}

bool in_line(const Grid& grid, Cell cell) {
    const int kind = grid.at(cell).kind;
    if (kind == 0) return false;
    return run_length(grid, cell, kind, -1, 0) + run_length(grid, cell, kind, 1, 0) >= 2 ||
           run_length(grid, cell, kind, 0, -1) + run_length(grid, cell, kind, 0, 1) >= 2;
}

}  // namespace

Grid grid_from_rows(const std::array<std::array<int, kColumns>, kRows>& rows_top_first) {
    Grid grid;
    int id = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const int kind = rows_top_first[kRows - row][column - 1];
            if (kind != 0) grid.at({column, row}) = Gem{kind, ++id, false};
        }
    return grid;
}

double column_x(int column, double content_width) {
    return (content_width - 300) / 2 + 25 + kCellSize * (column - 1);
}

double row_y(int row, double y1) {
    return y1 - kCellSize * (row - 1);
}

FrameImage grid_cell_image(Cell cell) {
    const bool left = cell.column == 1, right = cell.column == kColumns;
    const bool bottom = cell.row == 1, top = cell.row == kRows;
    if (left && bottom) return {"cookiecrush_grid_corner.png", 270};
    if (left && top) return {"cookiecrush_grid_corner.png", 0};
    if (right && bottom) return {"cookiecrush_grid_corner.png", 180};
    if (right && top) return {"cookiecrush_grid_corner.png", 90};
    if (left) return {"cookiecrush_grid_out.png", 0};
    if (right) return {"cookiecrush_grid_out.png", 180};
    if (bottom) return {"cookiecrush_grid_out.png", 270};
    if (top) return {"cookiecrush_grid_out.png", 90};
    return {"cookiecrush_grid_in.png", 0};
}

int new_gem_kind(platform::Random& random, int& previous_kind) {
    int kind = random.range(1, kKinds);
    while (kind == previous_kind) kind = random.range(1, kKinds);
    previous_kind = kind;
    return kind;
}

bool neighbours(Cell a, Cell b) {
    return std::abs(a.column - b.column) + std::abs(a.row - b.row) == 1;
}

void swap_gems(Grid& grid, Cell a, Cell b) {
    std::swap(grid.at(a), grid.at(b));
    grid.at(a).swapped = true;
    grid.at(b).swapped = true;
}

std::vector<Cell> find_matches(const Grid& grid) {
    std::vector<Cell> found;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row)
            if (in_line(grid, {column, row})) found.push_back({column, row});
    return found;
}

void remove_gems(Grid& grid, const std::vector<Cell>& cells) {
    for (const Cell& c : cells) grid.at(c) = Gem{};
}

std::vector<Fall> drop_gems(Grid& grid) {
    std::vector<Fall> falls;
    for (int column = 1; column <= kColumns; ++column) {
        int target = 1, moved = 0;
        for (int row = 1; row <= kRows; ++row) {
            if (grid.empty({column, row})) continue;
            if (row > target) {
                falls.push_back({grid.at({column, row}).id, {column, row}, {column, target}, moved++});
                grid.at({column, target}) = grid.at({column, row});
                grid.at({column, row}) = Gem{};
            }
            ++target;
        }
    }
    return falls;
}

std::vector<NewGem> refill_columns(Grid& grid, platform::Random& random, int& previous_kind, int& next_id) {
    std::vector<NewGem> made;
    for (int column = 1; column <= kColumns; ++column) {
        int n = 0;
        for (int row = 1; row <= kRows; ++row)
            if (!grid.empty({column, row})) ++n;
        for (int i = 1; i <= kRows - n; ++i) {
            NewGem g{Gem{new_gem_kind(random, previous_kind), next_id++, false}, {column, n + i}, i};
            grid.at(g.cell) = g.gem;
            made.push_back(g);
        }
    }
    return made;
}

std::vector<Cell> swap_back(Grid& grid) {
    std::vector<Cell> marked;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            Gem& gem = grid.at({column, row});
            if (!gem.swapped) continue;
            gem.swapped = false;
            marked.push_back({column, row});
        }
    if (marked.size() != 2) return {};
    std::swap(grid.at(marked[0]), grid.at(marked[1]));
    return marked;
}

int cascade_sound(int cascade_level) {
    return std::clamp(cascade_level, 1, kLastCascadeSound);
}

std::vector<NewGem> refill_board(Grid& grid, int& next_id) {
    return refill_columns(grid, platform::random(), run_state().previous_kind, next_id);
}

int previous_kind() {
    return run_state().previous_kind;
}

void reset() {
    run_state() = Run{};
}

}  // namespace cookiecrush
