// The receiver's dynamic trigger makes weak false echoes near a strong one. They stay in the shot, without a range.

#include "impl.hpp"

#include <algorithm>

namespace beamio {
namespace {

bool is_artefact_before(const pointcloud::dyntrig_row& row, double amplitude, double distance) {
    return row.thra2 != 0 && amplitude <= row.thra2 && amplitude <= (row.del2 + distance) * row.dec2 + row.thra2;
}

bool is_artefact_after(const pointcloud::dyntrig_row& row, double amplitude, double distance) {
    return row.thra1 != 0 && amplitude <= row.thra1 && amplitude <= row.thra1 - (distance - row.del1) * row.dec1;
}

} // namespace

void pointcloud::on_dyntrig(const dyntrig& packet) {
    dyntrig_offset = packet.dyntrig_offset();
    dyntrig_scale = packet.dyntrig_scale();
    dyntrig_table.clear();
    for (const auto& row : packet.rows())
        dyntrig_table.push_back({row.thra1(), row.del1(), row.dec1(), row.thra2(), row.del2(), row.dec2()});
    dyntrig_on = true;
}

void pointcloud::suppress_artefacts() {
    if (dyntrig_table.empty())
        return;
    // Marked first and changed later, since an artefact can cause artefacts of its own.
    std::vector<bool>& suppressed = state->suppressed;
    suppressed.assign(target_count, false);
    const auto last_row = static_cast<double>(dyntrig_table.size() - 1);
    for (size_t i = 0; i < target_count; ++i) {
        const double position = (targets[i].amplitude - dyntrig_offset) / dyntrig_scale + 0.5;
        const auto k = table_index(std::clamp(position, 0.0, last_row), dyntrig_table.size());
        for (size_t j = 0; k && j < target_count; ++j) {
            const auto is_artefact = j < i ? is_artefact_before : is_artefact_after;
            if (j != i && is_artefact(dyntrig_table[*k], targets[j].amplitude, targets[j].range - targets[i].range))
                suppressed[j] = true;
        }
    }
    for (size_t i = 0; i < target_count; ++i)
        if (suppressed[i])
            targets[i].range = targets[i].x = targets[i].y = targets[i].z = not_a_number;
}

} // namespace beamio
