#include <beamio/scanmech/description.hpp>

#include <beamio/scanmech/distortion.hpp>
#include <beamio/scanmech/gimbalmountmirror.hpp>

#include <istream>
#include <iterator>

namespace beamio {
namespace {

// The keys of each object, in order. `key` is a reader or a writer.

#define KEY(member) key(#member, object.member)

void keys(auto key, facet_plane& object) { KEY(normal), KEY(dist); }

void keys(auto key, rotation_node& object) { KEY(t_rot_angle), KEY(s_rot_angle); }

void keys(auto key, scanmech& object) { KEY(range_unit), KEY(line_circle_count), KEY(frame_circle_count); }

void keys(auto key, mirrorwheel& object) {
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(mirror_axis_origin), KEY(mirror_axis_direction);
    KEY(line_angle_0), KEY(facets);
}

void keys(auto key, wedge& object) {
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(wedge_axis_origin), KEY(wedge_axis_direction);
    KEY(facet1_direction), KEY(facet2_direction), KEY(facet_distance), KEY(refraction_index);
}

void keys(auto key, gimbalmountmirror& object) {
    keys(key, static_cast<scanmech&>(object));
    KEY(laser_origin), KEY(laser_direction), KEY(line_mirror_axis_origin), KEY(line_mirror_axis_direction);
    KEY(frame_mirror_axis_origin), KEY(frame_mirror_axis_direction), KEY(facet_direction), KEY(facet_distance);
}

void keys(auto key, mirrorwheel_exitpane& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(exit_pane_thickness), KEY(exit_pane_index), KEY(exit_pane_direction);
}

void keys(auto key, mirrorwheel_deflection& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(deflection_mirror_origin), KEY(deflection_mirror_direction);
}

void keys(auto key, mirrorwheel_biaxial& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(aperture_direction), KEY(biaxial_shift);
}

void keys(auto key, mirrorwheel_nodding& object) {
    keys(key, static_cast<mirrorwheel&>(object));
    KEY(nodding_axis_origin), KEY(nodding_axis_direction), KEY(nodding_facet);
}

void keys(auto key, window_correction& object) {
    KEY(t_axis), KEY(s_axis), KEY(angle_sin_min), KEY(angle_sin_inc), KEY(nodes);
}

void keys(auto key, cone_correction& object) { KEY(cone_axis_direction), KEY(beam_direction_0), KEY(nodes); }

template <class Model, class Correction, int TypeCode>
void keys(auto key, distorted<Model, Correction, TypeCode>& object) {
    keys(key, static_cast<Model&>(object));
    keys(key, static_cast<Correction&>(object));
}

#undef KEY

// The values that are short arrays of numbers.

auto numbers_of(vec3& v) { return std::array{&v.x, &v.y, &v.z}; }
auto numbers_of(shift_point& point) { return std::array{&point.range, &point.shift}; }

template <class T>
void write_value(ptree& tree, T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
        tree.put_value(value);
    } else if constexpr (requires { numbers_of(value); }) {
        for (const auto* number : numbers_of(value))
            add_element(tree).put_value(*number);
    } else if constexpr (requires { value.begin(); }) {
        for (auto& element : value)
            write_value(add_element(tree), element);
    } else {
        keys([&](const char* name, auto& member) { write_value(tree.add_child(name, {}), member); }, value);
    }
}

template <class T>
void read_value(const ptree& tree, T& value) {
    if constexpr (std::is_arithmetic_v<T>) {
        value = tree.get_value<T>();
    } else if constexpr (requires { numbers_of(value); }) {
        if (tree.size() < numbers_of(value).size())
            throw boost::property_tree::ptree_bad_data("conversion of data failed: too few elements", tree.data());
        auto element = tree.begin();
        for (auto* number : numbers_of(value))
            read_value(element++->second, *number);
    } else if constexpr (requires { value.begin(); }) {
        value.clear();
        for (const auto& element : tree)
            read_value(element.second, value.emplace_back());
    } else {
        const auto read_key = [&](const char* name, auto& member) {
            const bool is_optional = std::string_view(name) == "nodes";
            read_value(is_optional ? tree.get_child(name, empty_ptree) : tree.get_child(name), member);
        };
        keys(read_key, value);
    }
}

/// Calls `use` with the name of the model's class and a copy of the model as that class.
void with_copy(const scanmech& model, auto use) {
#define CLASS(code, name)                                                                                              \
    case code: return use(#name, static_cast<const name&>(model))
    switch (model.type_code()) {
    case 0:
        return use("unknown", model);
        CLASS(1, mirrorwheel);
        CLASS(2, wedge);
        CLASS(3, mirrorwheel_exitpane);
        CLASS(4, mirrorwheel_deflection);
        CLASS(5, mirrorwheel_biaxial);
        CLASS(7, mirrorwheel_nodding);
        CLASS(8, gimbalmountmirror);
        CLASS(9, mirrorwheel_deflection_windowdistortion);
        CLASS(10, mirrorwheel_windowdistortion);
        CLASS(11, wedge_scanconedistortion);
        CLASS(12, mirrorwheel_scanconedistortion);
    }
#undef CLASS
}

} // namespace

ptree description_of(const scanmech& model) {
    ptree description;
    with_copy(model, [&](const char* name, auto copy) { write_value(description.add_child(name, {}), copy); });
    return description;
}

void read_description(const ptree& description, scanmech& model) {
    with_copy(model, [&]<class Model>(const char* name, Model copy) {
        read_value(description.get_child(name), copy);
        copy.precompute();
        static_cast<Model&>(model) = std::move(copy);
    });
}

std::ostream& operator<<(std::ostream& out, const scanmech& model) {
    print_json(out, description_of(model), true);
    return out;
}

std::istream& operator>>(std::istream& in, scanmech& model) {
    read_description(parse_json({std::istreambuf_iterator<char>(in), {}}), model);
    return in;
}

} // namespace beamio
