#pragma once

#include <algorithm>
#include <cstddef>

// Adds `count` rows, in the order they came, to a newest-first list that holds `held` rows and is
// emptied when it holds `full` rows and another one comes. The rows go in as runs, each in one
// insertion: clear() empties the list where a row would find it full, and insert(first, n) puts
// rows first to first + n - 1 at the top, the last of them topmost. The list ends as it would
// after taking the rows one by one, with one insertion (and one layout of its view) per run
// instead of one per row.
template <typename Clear, typename Insert>
void AddNewestFirstRows(std::size_t held, std::size_t full, std::size_t count, Clear clear, Insert insert) {
    std::size_t first = 0;
    while (first < count) {
        if (held >= full) {
            clear();
            held = 0;
        }
        const std::size_t n = std::min(count - first, full - held);
        insert(first, n);
        held += n;
        first += n;
    }
}
