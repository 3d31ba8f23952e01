// A geometry packet adds a model or refines the last one. Either is complete before `models` changes.

#include "impl.hpp"

#include <beamio/scanmech/distortion.hpp>
#include <beamio/scanmech/gimbalmountmirror.hpp>

namespace beamio {
namespace {

// Turns geometry packets into scan mechanism models. The handlers of a base geometry fill a new
// model from the packet and append it; those for an exit pane, a biaxial shift, a window or a cone
// copy the last model into a richer type and put that in its place. A refinement therefore has to
// follow its base, and fails when the last model is of a type it can't extend. Either way the
// model goes through finished before it is stored.
vec3 vector_of(const array_view<float, 32, 3>& field) { return {field[0], field[1], field[2]}; }

// Runs precompute once all fields are set, so a field changed afterwards would not be reflected in
// what it derived. The object is made as a `Model`, not as a plain scanmech, which is what lets
// last_as recognise it later.
template <class Model>
std::shared_ptr<scanmech> finished(Model model) {
    model.precompute();
    return std::make_shared<Model>(std::move(model));
}

/// The part of the last model that is a `Model`; null when it has none.
template <class Model>
const Model* last_as(const std::vector<std::shared_ptr<scanmech>>& models) {
    // The pointer refers to the object owned by `models`, so it has to be used before that entry
    // is replaced. The cast also accepts classes derived from `Model`.
    return models.empty() ? nullptr : dynamic_cast<const Model*>(models.back().get());
}

// Fills the part that the packets of a plain, a deflection and a nodding wheel have in common. The
// caller still has to pass the result through finished, after adding its own fields.
template <class View>
mirrorwheel wheel_of(const scanmech& units_model, const View& packet) {
    mirrorwheel model(units_model);
    model.laser_origin = vector_of(packet.laser_origin());
    model.laser_direction = vector_of(packet.laser_direction());
    model.mirror_axis_origin = vector_of(packet.mirror_axis_origin());
    model.mirror_axis_direction = vector_of(packet.mirror_axis_direction());
    // Decided at compile time by the packet type; without the field, the model keeps the angle it
    // was constructed with.
    if constexpr (requires { packet.line_angle_0(); })
        model.line_angle_0 = packet.line_angle_0();
    // Only the packet's facets may remain, whatever the constructor put there.
    model.facets.clear();
    for (const auto& facet : packet.facets())
        model.facets.push_back({{facet.normal_x(), facet.normal_y(), facet.normal_z()}, facet.dist()});
    return model;
}

// Keeps the packet's order, in which a node has no angle of its own beyond the pair stored here.
template <class View>
std::vector<rotation_node> nodes_of(const View& packet) {
    std::vector<rotation_node> nodes;
    for (const auto& node : packet.nodes())
        nodes.push_back({node.t_rot_angle(), node.s_rot_angle()});
    return nodes;
}

// Expects a copy of the last model already converted to its window type, adds the window's axes,
// sine grid and nodes, and finishes it. As the copy is passed by value, the entry in `models`
// stays as it is until the caller assigns the result.
template <class Model>
std::shared_ptr<scanmech> with_window(Model model, const device_geometry_6& packet) {
    model.t_axis = vector_of(packet.t_axis());
    model.s_axis = vector_of(packet.s_axis());
    model.angle_sin_min = packet.angle_sin_min();
    model.angle_sin_inc = packet.angle_sin_inc();
    model.nodes = nodes_of(packet);
    return finished(std::move(model));
}

// The counterpart of with_window for a cone: the base geometry is already in `model`, and only the
// cone's axis, start direction and nodes are added.
template <class Model>
std::shared_ptr<scanmech> with_cone(Model model, const device_geometry_7& packet) {
    model.cone_axis_direction = vector_of(packet.cone_axis_direction());
    model.beam_direction_0 = vector_of(packet.beam_direction_0());
    model.nodes = nodes_of(packet);
    return finished(std::move(model));
}

} // namespace

/// Shows the new model's beam at the last counts, unless that would overwrite the beam of a shot.
void pointcloud::preview_beam() {
    // Needs at least one model, which the callers ensure by appending theirs first.
    if (!shot_open)
        models.back()->beam_at_counts(line_count, frame_count, 0);
}

void pointcloud::on_device_geometry(const device_geometry& packet) {
    // The model is built before push_back runs, so an exception on the way leaves the list as it
    // was.
    models.push_back(finished(wheel_of(units_model, packet)));
    preview_beam();
}

// A wedge is a base of its own, which on_device_geometry_7 can later extend with a cone. No beam
// is previewed here.
void pointcloud::on_device_geometry_2(const device_geometry_2& packet) {
    wedge model(units_model);
    model.laser_origin = vector_of(packet.laser_origin());
    model.laser_direction = vector_of(packet.laser_direction());
    model.wedge_axis_origin = vector_of(packet.wedge_axis_origin());
    model.wedge_axis_direction = vector_of(packet.wedge_axis_direction());
    model.facet1_direction = vector_of(packet.facet1_direction());
    model.facet2_direction = vector_of(packet.facet2_direction());
    model.facet_distance = packet.facet_distance();
    model.refraction_index = packet.refraction_index();
    models.push_back(finished(model));
}

void pointcloud::on_device_geometry_3(const device_geometry_3& packet) {
    // The common wheel is built first and then extended, and precompute runs only on the extended
    // model.
    mirrorwheel_deflection model(wheel_of(units_model, packet));
    model.deflection_mirror_origin = vector_of(packet.deflection_mirror_origin());
    model.deflection_mirror_direction = vector_of(packet.deflection_mirror_direction());
    models.push_back(finished(model));
}

void pointcloud::on_device_geometry_4(const device_geometry_4& packet) {
    mirrorwheel_nodding model(wheel_of(units_model, packet));
    model.nodding_axis_origin = vector_of(packet.nodding_axis_origin());
    model.nodding_axis_direction = vector_of(packet.nodding_axis_direction());
    model.nodding_facet = {
        {packet.nodding_facet_normal_x(), packet.nodding_facet_normal_y(), packet.nodding_facet_normal_z()},
        packet.nodding_facet_dist()};
    models.push_back(finished(model));
}

void pointcloud::on_device_geometry_5(const device_geometry_5& packet) {
    gimbalmountmirror model(units_model);
    model.laser_origin = vector_of(packet.laser_origin());
    model.laser_direction = vector_of(packet.laser_direction());
    model.line_mirror_axis_origin = vector_of(packet.line_mirror_axis_origin());
    model.line_mirror_axis_direction = vector_of(packet.line_mirror_axis_direction());
    model.frame_mirror_axis_origin = vector_of(packet.frame_mirror_axis_origin());
    model.frame_mirror_axis_direction = vector_of(packet.frame_mirror_axis_direction());
    model.facet_direction = vector_of(packet.facet_direction());
    model.facet_distance = packet.facet_distance();
    models.push_back(finished(model));
    preview_beam();
}

void pointcloud::on_device_geometry_1(const device_geometry_1& packet) {
    // Only the last model can be refined; a wheel further back in the list is not looked for.
    const auto* wheel = last_as<mirrorwheel>(models);
    if (!wheel)
        fail("on_device_geometry_1: device_geometry missing?", 793);
    // Copies the wheel's geometry, so the new model no longer depends on the entry that is
    // replaced below.
    mirrorwheel_exitpane model(*wheel);
    model.exit_pane_thickness = packet.exit_pane_thickness();
    model.exit_pane_index = packet.exit_pane_index();
    model.exit_pane_direction = vector_of(packet.exit_pane_direction());
    // Replaces instead of appending, so the number of models stays the same. The list lets go of
    // the old model here, and `wheel` must not be used after this.
    models.back() = finished(model);
}

void pointcloud::on_biaxial_geometry(const biaxial_geometry& packet) {
    const auto* wheel = last_as<mirrorwheel>(models);
    if (!wheel)
        fail("on_biaxial_geometry: device_geometry missing?", 1033);
    mirrorwheel_biaxial model(*wheel);
    model.aperture_direction = vector_of(packet.aperture_direction());
    // The pairs keep the packet's order and are added to whatever list the new model starts with.
    for (const auto& entry : packet.biaxial_shift())
        model.biaxial_shift.push_back({entry.range(), entry.shift()});
    models.back() = finished(model);
}

void pointcloud::on_device_geometry_6(const device_geometry_6& packet) {
    // The deflection type is tried before the plain wheel, because a match as a plain wheel would
    // copy only the wheel and lose the deflection mirror.
    if (const auto* deflection = last_as<mirrorwheel_deflection>(models))
        models.back() = with_window(mirrorwheel_deflection_windowdistortion(*deflection), packet);
    else if (const auto* wheel = last_as<mirrorwheel>(models))
        models.back() = with_window(mirrorwheel_windowdistortion(*wheel), packet);
    else
        fail("on_device_geometry_6: device_geometry or device_geometry_3 missing?", 952);
}

void pointcloud::on_device_geometry_7(const device_geometry_7& packet) {
    // Both bases get the same cone fields and differ only in the type that carries them. With
    // neither, fail throws and the list is unchanged.
    if (const auto* wheel = last_as<mirrorwheel>(models))
        models.back() = with_cone(mirrorwheel_scanconedistortion(*wheel), packet);
    else if (const auto* glass = last_as<wedge>(models))
        models.back() = with_cone(wedge_scanconedistortion(*glass), packet);
    else
        fail("on_device_geometry_7: device_geometry or device_geometry_2 missing?", 999);
}

} // namespace beamio
